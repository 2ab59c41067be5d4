// The preview writer on a kit upstream stage in graph 0 and the platform's renderers behind the
// player's renderer wrappers: what reaches which renderer, the streams it skips, and the failures
// it reports.
#include "WriterTestSupport.h"
#include "batchencoder/writers/ZUVOBE1WriterPreview.h"
#include "dshow/ZUVODSBCBaseAudioRenderer.h"
#include "dshow/ZUVODSBCEnhancedVideoRenderer.h"
#include "dshow/ZUVODSBCUtils.h"

using namespace writertest;

namespace {

class PreviewWriterTest : public WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        HRESULT hr = S_OK;
        m_audio = std::make_unique<CZUVODSBCBaseAudioRenderer>(L"Audio", RootObject(), &hr);
        ASSERT_EQ(S_OK, hr);
        m_video = std::make_unique<CZUVODSBCEnhancedVideoRenderer>(L"Video", RootObject(), &hr);
        ASSERT_EQ(S_OK, hr);
        if (ZUVOIsWinePlatform())
            m_video->SetRendererPreference({CLSID_ZUVOOldVideoRenderer});
    }
    void TearDown() override
    {
        m_audio->ReleaseRenderer(false);
        m_video->ReleaseRenderer(false);
        m_audio.reset();
        m_video.reset();
        WriterTest::TearDown();
    }

    std::unique_ptr<CZUVOBE1WriterPreview> Preview(bool audio = true, bool video = true)
    {
        HRESULT hr = E_FAIL;
        auto writer = std::make_unique<CZUVOBE1WriterPreview>(RootObject(), &hr, audio ? m_audio.get() : nullptr,
                                                              video ? m_video.get() : nullptr);
        EXPECT_EQ(S_OK, hr);
        return writer;
    }
    // Hands the writer a destination stream with a copy of settings (none for null).
    static void Take(CZUVOBE1WriterPreview& writer, const CPSDOM* settings)
    {
        auto dest = betest::MakeDest(0, settings);
        EXPECT_EQ(S_OK, writer.CreateStream(dest.get()));
    }

    std::unique_ptr<CZUVODSBCBaseAudioRenderer> m_audio;
    std::unique_ptr<CZUVODSBCEnhancedVideoRenderer> m_video;
};

IBaseFilter* PeerFilter(IPin* pin)
{
    ComPtr<IPin> peer = PeerOf(pin);
    if (!peer)
        return nullptr;
    PIN_INFO info{};
    peer->QueryPinInfo(&info);
    if (info.pFilter)
        info.pFilter->Release();
    return info.pFilter;
}

}  // namespace

TEST_F(PreviewWriterTest, VideoAndTheAudioStreamsThatAreNotDirectReachTheRenderers)
{
    auto writer = Preview();
    auto video = VideoChooser(new CFennorBECmVideoSettingMJPEG);
    auto direct = AudioChooser(new CFennorBECmAudioSettingsPCMEncoder, true);
    auto pcm = AudioChooser(new CFennorBECmAudioSettingsPCMEncoder);
    Take(*writer, video.get());
    Take(*writer, direct.get());
    Take(*writer, pcm.get());
    // The constant slots of a writer without a file.
    EXPECT_EQ(S_OK, writer->SetFileFormatSettings(nullptr));
    EXPECT_EQ(S_OK, writer->SetOutputFile(L"C:\\x.avi", 0));
    EXPECT_EQ(S_OK, writer->Validate());
    EXPECT_EQ(S_FALSE, writer->NotifyMuxer());
    EXPECT_EQ(0, writer->GetOutputSize());

    Upstream upstream(Graph(), 2);
    ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, 0));
    EXPECT_EQ(m_video->GetRendererFilter(), PeerFilter(upstream.Pin(0).Get()));
    EXPECT_EQ(nullptr, PeerFilter(upstream.Pin(1).Get())) << "the direct stream is not rendered";
    EXPECT_EQ(m_audio->GetRendererFilter(), PeerFilter(upstream.Pin(2).Get())) << "the next one, by its own index";
    EXPECT_EQ(S_FALSE, writer->Connect(&upstream.connection, 0));
    EXPECT_EQ(E_POINTER, writer->Connect(nullptr, 0));
}

TEST_F(PreviewWriterTest, StreamsWithoutSettingsArePassedThroughAndPlayed)
{
    auto writer = Preview();
    Take(*writer, nullptr);  // the video destination stream
    Take(*writer, nullptr);  // the audio destination stream
    EXPECT_EQ(0u, writer->GetVideoStreamCount());
    Upstream upstream(Graph(), 1);
    ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, 0));
    EXPECT_EQ(m_video->GetRendererFilter(), PeerFilter(upstream.Pin(0).Get()));
    EXPECT_EQ(m_audio->GetRendererFilter(), PeerFilter(upstream.Pin(1).Get()));
}

TEST_F(PreviewWriterTest, WhatIsLeftUnconnectedAndWhatIsRefused)
{
    auto video = VideoChooser(new CFennorBECmVideoSettingMJPEG);
    auto directVideo = VideoChooser(new CFennorBECmVideoSettingMJPEG, true);
    auto pcm = AudioChooser(new CFennorBECmAudioSettingsPCMEncoder);
    {
        // No video renderer: the video stays unconnected, the audio plays.
        auto writer = Preview(true, false);
        Take(*writer, video.get());
        Take(*writer, pcm.get());
        Upstream upstream(Graph(), 1);
        ASSERT_EQ(S_OK, writer->Connect(&upstream.connection, 0));
        EXPECT_EQ(nullptr, PeerFilter(upstream.Pin(0).Get()));
        EXPECT_NE(nullptr, PeerFilter(upstream.Pin(1).Get()));
        EXPECT_EQ(S_OK, Filters()->RemoveFilter(upstream.filter.Get()));
        m_audio->ReleaseRenderer(false);
    }
    {
        // A direct video stream previews in a single pass only.
        auto writer = Preview();
        Take(*writer, directVideo.get());
        Upstream upstream(Graph(), 0);
        EXPECT_EQ(E_INVALIDARG, writer->Connect(&upstream.connection, 1));
        EXPECT_FALSE(writer->IsConnected());
        EXPECT_EQ(S_OK, writer->Connect(&upstream.connection, 0));
        EXPECT_EQ(S_OK, Filters()->RemoveFilter(upstream.filter.Get()));
        m_video->ReleaseRenderer(false);
    }
    {
        // An audio stream the renderer cannot take fails the preview with an error line; the
        // input lacking an audio stream does not.
        betest::ErrorLines log;
        auto writer = Preview();
        Take(*writer, pcm.get());
        Take(*writer, pcm.get());
        Upstream picture(Graph(), 0);
        CZUVOConnectonImpl connection;
        ComPtr<IPin> pin = picture.Pin(0);
        StreamSelector selector;
        selector.SetIndex(0);
        CTQMediaType type = AudioType();  // what the entry claims; the pin offers a picture
        ASSERT_EQ(S_OK, connection.Add(pin.GetAddressOf(), &selector, &MEDIATYPE_Audio, &type));
        const HRESULT hr = writer->Connect(&connection, 0);
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        EXPECT_FALSE(writer->IsConnected());
        EXPECT_TRUE(log.Has(hr, L"Can't connect audio stream 0 to the preview's audio renderer")) << log.Text();
        EXPECT_EQ(S_OK, Filters()->RemoveFilter(picture.filter.Get()));
    }
}
