// The media people have, played through the registered DLL as a host plays them: compressed AVI,
// MP4, Matroska, MP3 and WAVE files made by ffmpeg, and an uncompressed AVI of the tests' own,
// each opened in a window of a single-threaded host thread that never pumps its messages, played
// to the end with its events, and rewound.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "GeneratedMedia.h"
#include "MediaFiles.h"
#include "PlayerHostSupport.h"

using namespace hosttest;

namespace {

class PlayerMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(0u, Regsvr32(L"/s"));
        s_media = new generatedmedia::MediaSet();
        s_media->MakeAll();
    }
    static void TearDownTestSuite()
    {
        delete s_media;
        s_media = nullptr;
        Regsvr32(L"/u /s");
    }
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }

    // Opens the file, checks what is known before playing, plays it to the end and closes it.
    static void PlayToTheEnd(const std::wstring& path, double seconds, bool video)
    {
        HostWindow window;
        PlayerSession player;
        ASSERT_TRUE(player.Valid());
        ASSERT_EQ(S_OK, player.Open(window.Handle(), path));
        EXPECT_EQ(3, player.State());
        EXPECT_TRUE(player.Sink().Calls().empty()) << "opening fires nothing";
        const double duration = player.Duration();
        EXPECT_NEAR(seconds, duration, 0.15);

        long size = 0, width = 0, height = 0, aspectX = 0, aspectY = 0, bits = -1;
        const HRESULT image = player->GetCurrentImageInfo(&size, &width, &height, &aspectX, &aspectY, &bits);
        if (video) {
            EXPECT_EQ(S_OK, image) << std::hex << image;
            EXPECT_GT(width, 0);
            EXPECT_GT(height, 0);
            EXPECT_GT(size, width * height);
        } else {
            EXPECT_TRUE(FAILED(image)) << "a sound has no picture";
        }

        ASSERT_EQ(S_OK, player->Play());
        EXPECT_EQ(2, player.State());
        ASSERT_TRUE(player.WaitFor(L"OnStop", 1, 20000)) << "the end of the medium is reported";
        EXPECT_EQ(3, player.State());
        EXPECT_NEAR(0.0, player.Position(), 0.01) << "the medium is rewound";
        ExpectPlayedToTheEnd(player.Sink().Calls(), duration);

        EXPECT_EQ(S_OK, player->Close());
        EXPECT_EQ(0, player.State());
    }

    static generatedmedia::MediaSet* s_media;
};

generatedmedia::MediaSet* PlayerMedia::s_media = nullptr;

}  // namespace

TEST_F(PlayerMedia, EveryGeneratedFilePlaysToTheEnd)
{
    // One host thread of its own per file, all at once: each player plays its medium by itself.
    std::vector<std::wstring> paths;
    for (const generatedmedia::Medium& medium : generatedmedia::AllMedia()) {
        paths.push_back(s_media->Path(medium.kind));
        ASSERT_FALSE(paths.back().empty()) << s_media->Error();
    }
    std::vector<HANDLE> hosts;
    for (size_t i = 0; i < paths.size(); ++i) {
        const generatedmedia::Medium& medium = generatedmedia::AllMedia()[i];
        const std::wstring path = paths[i];
        hosts.push_back(StartThread(COINIT_APARTMENTTHREADED, [medium, path] {
            SCOPED_TRACE(medium.name);
            PlayToTheEnd(path, medium.seconds, medium.video);
        }));
        ASSERT_NE(nullptr, hosts.back());
    }
    for (HANDLE host : hosts) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(host, 120000)) << "a host thread did not end";
        CloseHandle(host);
    }
}

TEST_F(PlayerMedia, UncompressedAviPlaysToTheEnd)
{
    struct Case {
        bool audio;
        int bitsPerPixel;
    };
    for (const Case& c : {Case{true, 24}, Case{false, 32}}) {
        SCOPED_TRACE(testing::Message() << "audio " << c.audio << " bits " << c.bitsPerPixel);
        mediafiles::AviSpec spec;
        spec.frames = 50;
        spec.audio = c.audio;
        spec.bitsPerPixel = c.bitsPerPixel;
        auto file = mediafiles::WriteAvi(spec);
        ASSERT_TRUE(file->Valid());
        PlayToTheEnd(file->Path(), 2.0, true);
    }
}

TEST_F(PlayerMedia, TwoAudioStreamsCanBeSelected)
{
    const std::wstring path = s_media->Path(generatedmedia::Kind::TwoAudioStreams);
    ASSERT_FALSE(path.empty()) << s_media->Error();
    HostWindow window;
    PlayerSession player;
    ASSERT_TRUE(player.Valid());
    ASSERT_EQ(S_OK, player.Open(window.Handle(), path));

    long count = 0;
    ASSERT_EQ(S_OK, player->GetAudioStreamCount(&count));
    ASSERT_EQ(2, count);
    // The streams as the graph reports them: a mono and a stereo AAC stream, in the order the
    // splitter offers them (Wine's parser offers them in either order).
    long channels[2] = {};
    for (long index = 0; index < 2; ++index) {
        long id = -1, language = -1, type = -1, reserved = -1;
        ASSERT_EQ(S_OK, player->GetAudioStreamInfo(index, &id, &language, &type, &channels[index], &reserved));
        EXPECT_EQ(1000 + index, id);
    }
    EXPECT_EQ(3, channels[0] + channels[1]);
    EXPECT_EQ(2, channels[0] * channels[1]);
    long id = 0, language = 0, type = 0, channel = 0, reserved = 0;
    EXPECT_EQ(E_INVALIDARG, player->GetAudioStreamInfo(2, &id, &language, &type, &channel, &reserved));

    // Selecting while playing stops the engine, switches and plays on.
    ASSERT_EQ(S_OK, player->Play());
    ASSERT_TRUE(player.WaitFor(L"OnProgress", 1));
    EXPECT_EQ(S_OK, player->SelectAudioStream(1001));
    EXPECT_EQ(2, player.State());
    EXPECT_EQ(S_OK, player->SelectAudioStream(1001)) << "the stream already playing";
    EXPECT_EQ(E_INVALIDARG, player->SelectAudioStream(1002));
    EXPECT_EQ(E_INVALIDARG, player->SelectAudioStream(-1));
    EXPECT_EQ(2, player.State()) << "a refused selection leaves the medium playing";
    EXPECT_EQ(S_OK, player->SelectAudioStream(1000));
    ASSERT_TRUE(player.WaitFor(L"OnStop", 1, 20000));
    EXPECT_EQ(3, player.State());
}
