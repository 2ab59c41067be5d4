// Audio CD tracks and DVD titles in the playback engine, with the stand-ins of the disc source
// modules: the range checks of track and title, the title, chapter and apply calls on the disc's
// selection interface, and the reconnection of the CD source's output after the selection.
#include "EngineTestSupport.h"

#include <string>

#include "SiblingModules.h"
#include "TempFolder.h"

#include "dshow/SiblingInterfaces.h"
#include "com/ZUVOMCLManager.h"

namespace {

using namespace enginetest;

class EngineDiscs : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseSiblings(true);
    }
    void TearDown() override { CZUVOMCLManager::Instance().RestoreDefaultSearchPaths(); }

    // The title and chapter the disc source applied, read from its selection interface.
    static std::pair<long, long> Applied(IBaseFilter* disc)
    {
        ComPtr<IFennorDiscOpen> open;
        EXPECT_TRUE(disc && SUCCEEDED(disc->QueryInterface(IID_IFennorDiscOpen,
                                                           reinterpret_cast<void**>(open.GetAddressOf()))));
        long title = -2;
        long chapter = -2;
        if (open) {
            EXPECT_EQ(S_OK, open->GetSelection(&title, &chapter));
        }
        return {title, chapter};
    }

    ComScope m_com;
    HostWindow m_host;
};

}  // namespace

TEST_F(EngineDiscs, AudioCdTrackSelectsItsChapterAndReconnects)
{
    TempFolder disc;
    mediafiles::WaveSpec spec;
    spec.milliseconds = 1000;
    const std::wstring track = disc.AddFile(L"Track03.cda", mediafiles::BuildWave(spec));

    struct Case {
        const char* what;
        long track;  // -2: opened as a file, the name picks the track
        HRESULT expected;
        long chapter;
    };
    const Case cases[] = {
        {"track 2", 2, S_OK, 2},
        {"the track of the file name", -2, S_OK, 2},
        {"no chapter", -1, S_OK, -1},
        {"the last track", 4, S_OK, 4},
        {"a track beyond the disc", 5, E_INVALIDARG, -1},
        {"far beyond", 70, E_INVALIDARG, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnginePtr engine = MakeEngine();
        ASSERT_EQ(S_OK, engine->SetPreviewOptions(m_host.Handle(), 0, 0, 0, 320, 240));
        const HRESULT hr = c.track == -2 ? engine->OpenFile(track.c_str()) : engine->OpenAudioCD(track.c_str(), c.track);
        EXPECT_EQ(c.expected, hr);
        ASSERT_NE(nullptr, engine->GetSourceFilter()) << "the CD source reads the track";
        EXPECT_EQ(c.expected == S_OK ? 0 : -1, Applied(engine->GetSourceFilter()).first);
        EXPECT_EQ(c.chapter, Applied(engine->GetSourceFilter()).second);
        if (c.expected == S_OK) {
            // The source's output was reconnected after the selection and plays into the renderer.
            EXPECT_TRUE(engine->AudioRenderer().IsConnected());
            LONGLONG length = -1;
            if (c.chapter >= 0) {
                ASSERT_EQ(S_OK, engine->GetDuration(&length));
                EXPECT_EQ(c.chapter * 10000000LL, length) << "the track's length comes from the disc";
            }
        }
        engine->Stop();
        engine->Close();
    }
}

TEST_F(EngineDiscs, DvdTitleIsCheckedSelectedAndApplied)
{
    TempFolder disc;
    const std::wstring ifo = disc.AddFile(L"VIDEO_TS\\VIDEO_TS.IFO", std::vector<uint8_t>(2048, 0));
    struct Case {
        long title;
        bool inRange;
    };
    for (const Case& c : {Case{-1, false}, Case{3, false}, Case{1, true}, Case{0, true}}) {
        SCOPED_TRACE(testing::Message() << "title " << c.title);
        EnginePtr engine = MakeEngine();
        ASSERT_EQ(S_OK, engine->SetPreviewOptions(m_host.Handle(), 0, 0, 0, 320, 240));
        const HRESULT hr = engine->OpenDVD(ifo.c_str(), c.title);
        ASSERT_NE(nullptr, engine->GetSplitterFilter()) << "the DVD source reads the disc";
        if (!c.inRange) {
            // A title outside the disc never reaches the disc source.
            EXPECT_EQ(E_INVALIDARG, hr);
            EXPECT_EQ(-1, Applied(engine->GetSplitterFilter()).first);
        } else {
            // The stand-in's MPEG-2 video has no decoder here, so the open may end without a
            // stream; the selection was made and applied before that.
            EXPECT_TRUE(hr == S_OK || hr == E_INVALIDARG) << std::hex << hr;
            EXPECT_EQ(c.title, Applied(engine->GetSplitterFilter()).first);
            EXPECT_EQ(-1, Applied(engine->GetSplitterFilter()).second) << "a DVD selects no chapter";
        }
        engine->Stop();
        engine->Close();
    }
}
