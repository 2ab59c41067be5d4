// The FLAC writer on the base writer's algorithm: the sample rate of the FLAC stream that reaches
// its sink, and the sink's positions, counted in samples, as 100-ns units.
#include "WriterTestSupport.h"

#include "batchencoder/writers/FennorBEAudioWriter.h"
#include "batchencoder/writers/FennorBEMuxerInterfaces.h"

namespace writertest {
namespace {

// An audio type whose format block holds the sample rate as its third 32-bit value.
CTQMediaType FlacType(DWORD rate, const GUID& formatType = ZUVO_FORMAT_FLAC)
{
    const DWORD block[4] = {2, 16, rate, 0};
    return CTQMediaType(MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, formatType, block, sizeof(block)));
}

TEST_F(WriterTest, TheFlacWriterScalesTheSinksSamplePositions)
{
    struct Case {
        const char* name;
        CTQMediaType type;
        HRESULT connected;
        double factor;
        LONGLONG position;  // reported for a sink position of 32,000
    };
    const Case cases[] = {
        {"32 kHz", FlacType(32000), S_OK, 312.5, 10000000},
        {"44.1 kHz", FlacType(44100), S_OK, 10000000.0 / 44100, 7256235},
        {"a rate of 96", FlacType(96), S_FALSE, -1.0, 32000},
        {"another format type", FlacType(32000, FORMAT_WaveFormatEx), S_FALSE, -1.0, 32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HRESULT hr = E_FAIL;
        CFennorBEAudioWriterFLAC writer(RootObject(), &hr);
        ASSERT_EQ(S_OK, hr);
        auto format = betest::MakeFormat(FennorBEContainer::AudioFLAC);
        ASSERT_EQ(S_OK, writer.SetFileFormatSettings(format.get()));
        ASSERT_NE(nullptr, lastRenderer);
        auto audio = AudioChooser(new CFennorBECmAudioSettingsPCMEncoder, true);
        ASSERT_EQ(S_OK, AddStream(writer, *audio));
        EXPECT_EQ(S_OK, writer.Validate());

        ComPtr<IBaseFilter> upstream = TestFilter::Make(L"FLAC encoder", {Output({c.type})});
        ASSERT_EQ(S_OK, Filters()->AddFilter(upstream.Get(), L"FLAC encoder"));
        CZUVOConnectonImpl connection;
        ComPtr<IPin> pin = graphtest::PinAt(upstream.Get(), 0);
        StreamSelector selector;
        selector.SetIndex(0);
        ASSERT_EQ(S_OK, connection.Add(pin.GetAddressOf(), &selector, &MEDIATYPE_Audio, &c.type));
        EXPECT_EQ(c.connected, writer.Connect(&connection, 0));
        EXPECT_DOUBLE_EQ(c.factor, writer.GetPositionFactor());
        lastRenderer->position = 32000;
        LONGLONG position = 0;
        EXPECT_EQ(S_OK, writer.GetProgress(&position, nullptr));
        EXPECT_EQ(c.position, position);
        EXPECT_EQ(-1, writer.GetOutputSize());
        Filters()->RemoveFilter(upstream.Get());
        lastRenderer = nullptr;
    }
}

}  // namespace
}  // namespace writertest
