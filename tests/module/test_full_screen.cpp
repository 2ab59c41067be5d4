// Full screen through the registered DLL, for a media file (the playback engine) and a job
// document (the preview player): a host learns what the video renderer answered.
#include <gtest/gtest.h>

#include "MediaFiles.h"
#include "PlayerHostSupport.h"
#include "PreviewJobSupport.h"

using namespace hosttest;

namespace {

class FullScreenHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0u, Regsvr32(L"/s")); }
    static void TearDownTestSuite() { Regsvr32(L"/u /s"); }
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(FullScreenHost, BothEnginesReportWhatTheRendererAnswered)
{
    mediafiles::AviSpec spec;
    spec.frames = 50;
    auto input = mediafiles::WriteAvi(spec);
    ASSERT_TRUE(input->Valid());
    previewjob::JobSpec job;
    job.input = input->Path();
    job.audio = false;

    struct Case {
        const char* what;
        std::wstring opened;
    };
    const Case cases[] = {
        {"media file", input->Path()},
        {"job document", previewjob::JobText(job)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostWindow window;
        PlayerSession player;
        ASSERT_TRUE(player.Valid());
        ASSERT_EQ(S_OK, player.Open(window.Handle(), c.opened));
        ASSERT_EQ(S_OK, player->Pause());
        ASSERT_TRUE(player.WaitFor(L"OnPause", 1));

        // Entering full screen needs the VMR-9's monitor configuration, which Wine's VMR-9 does
        // not have: the renderer's E_NOINTERFACE reaches the host, with or without a message drain,
        // and the video stays in its window.
        VARIANT_BOOL full = VARIANT_TRUE;
        EXPECT_EQ(E_NOINTERFACE, player->SetFullScreen(TRUE, window.Handle()));
        EXPECT_EQ(E_NOINTERFACE, player->SetFullScreen(TRUE, nullptr));
        EXPECT_EQ(S_OK, player->GetFullScreen(&full));
        EXPECT_EQ(VARIANT_FALSE, full);
        // Leaving it puts the video window back into the host's window, which works.
        EXPECT_EQ(S_OK, player->SetFullScreen(FALSE, nullptr));
        EXPECT_EQ(S_OK, player->GetFullScreen(&full));
        EXPECT_EQ(VARIANT_FALSE, full);
        EXPECT_EQ(1, player.State());
        EXPECT_EQ(S_OK, player->Close());
    }
}

}  // namespace
