// The encoder streams with the family's encoders: the stand-in modules of the siblings folder,
// created by alias on a Wine graph behind a kit source, and the calls each configuration makes
// on the encoder's private interface, read from the stand-ins' call log. And the MPEG-4 encoder
// record, byte by byte.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>

#include "SiblingModules.h"
#include "StandInCalls.h"
#include "WriterTestSupport.h"
#include "TempFolder.h"
#include "ThreadLocale.h"
#include "base/ScopedHandle.h"
#include "batchencoder/encoders/FennorBEMpeg4Record.h"
#include "batchencoder/writers/FennorBEMuxerInterfaces.h"

using namespace writertest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text)
        narrow += (c > 0 && c < 0x80) ? static_cast<char>(c) : '?';
    return narrow;
}

// ---- The MPEG-4 encoder record

long Word(const FennorBEMpeg4Record& record, size_t offset)
{
    // The copy reads four bytes at any offset without a cast to a long pointer, so alignment does
    // not matter. It relies on a 4-byte long, as on Windows, and the caller has to keep offset + 4
    // within the record's 420 bytes.
    long value = 0;
    std::memcpy(&value, record.data() + offset, 4);
    return value;
}

float Float(const FennorBEMpeg4Record& record, size_t offset)
{
    // The same four bytes as Word reads, taken as the bits of a float: the quantizer at 36 and the
    // deviation at 392 are stored this way and would look like large integers through Word.
    float value = 0;
    std::memcpy(&value, record.data() + offset, 4);
    return value;
}

// The offsets of the non-zero bytes' words.
std::vector<size_t> NonZeroWords(const FennorBEMpeg4Record& record)
{
    // The 420 bytes are 105 words, the last at offset 416, so the step of 4 ends exactly at the
    // record's end. An offset is listed when at least one of its four bytes is set. Comparing the
    // whole list therefore also proves that the words not listed are zero.
    std::vector<size_t> offsets;
    for (size_t at = 0; at < record.size(); at += 4)
        if (Word(record, at) != 0)
            offsets.push_back(at);
    return offsets;
}

TEST(Mpeg4Record, FieldsOfASinglePassAndTheFirstPass)
{
    // The checks below name fields by literal byte offsets, so a change of the record's size stops
    // the build here instead of shifting fields unnoticed.
    static_assert(sizeof(FennorBEMpeg4Record) == 420, "the encoder's record is 420 bytes");
    CFennorBECmVideoSettingZUVO codec;
    codec.bBFrames.value = true;
    codec.iNumBFrames.value = 2;
    codec.bUseQuant.value = true;
    codec.iBitrate.value = 1234;
    codec.dwQuant.value = 90;
    codec.iKFInterval.value = 250;
    codec.bQuarterpel.value = true;
    codec.dRCDeviation.value = 0.5;
    FennorBEMpeg4Record record{};
    // Pass 0 is the single pass: word 24 stays 0, and the path given here must leave no trace, as
    // the check of byte 40 shows.
    ASSERT_EQ(S_OK, FennorBEMpeg4::BuildRecord(codec, 0, "ignored in a single pass", &record));
    EXPECT_EQ(5, Word(record, 0));
    EXPECT_EQ(1, Word(record, 16));
    EXPECT_EQ(2, Word(record, 20));
    EXPECT_EQ(0, Word(record, 24));
    EXPECT_EQ(1, Word(record, 28));
    EXPECT_EQ(1234, Word(record, 32));
    // Derived from dwQuant 90: 1 + 0.3 * (100 - 90) = 4. The setting rises with quality while the
    // stored quantizer falls.
    EXPECT_FLOAT_EQ(4.0f, Float(record, 36));
    // The path field starts at byte 40, so a zero there is an empty C string.
    EXPECT_EQ(0, record[40]);
    EXPECT_EQ(250, Word(record, 304));
    // This 127 comes from none of the fields set above; neither does the 5 in word 0.
    EXPECT_EQ(127, Word(record, 308));
    EXPECT_EQ(1, Word(record, 320));
    EXPECT_FLOAT_EQ(0.5f, Float(record, 392));
    // These two words are the flags that the second pass carries as well, whatever the other
    // settings are.
    EXPECT_EQ(1, Word(record, 400));
    EXPECT_EQ(1, Word(record, 404));
    // The enumerations' values as their entries give them (or the fallbacks without one).
    EXPECT_EQ(codec.profile.GetValue(), Word(record, 4));
    EXPECT_EQ(codec.quality.GetValue(), Word(record, 300));
    EXPECT_EQ(codec.fourcc.GetValue(), Word(record, 384));

    // The record of the single pass is filled again for the first pass. Now word 24 is 1, and the
    // path is written from byte 40 on with its terminating zero, which the string comparison
    // needs.
    ASSERT_EQ(S_OK, FennorBEMpeg4::BuildRecord(codec, 1, "C:\\work\\video.log", &record));
    EXPECT_EQ(1, Word(record, 24));
    EXPECT_STREQ("C:\\work\\video.log", reinterpret_cast<const char*>(record.data() + 40));
}

TEST(Mpeg4Record, QuantizerTable)
{
    const struct {
        unsigned long quant;
        float quantizer;
    } cases[] = {{90, 4.0f}, {0, 30.7f}, {1, 30.7f}, {100, 1.0f}, {250, 1.0f}, {50, 16.0f}};
    // 30.7 has no exact float value, hence the tolerance instead of equality.
    for (const auto& c : cases)
        EXPECT_NEAR(c.quantizer, FennorBEMpeg4::Quantizer(c.quant), 1e-5) << c.quant;
}

TEST(Mpeg4Record, TheSecondPassCarriesOnlyVersionPassAndTheTwoFlags)
{
    CFennorBECmVideoSettingZUVO codec;
    codec.iBitrate.value = 900;
    FennorBEMpeg4Record record{};
    // A bit rate and a path are both supplied, yet neither word 32 nor the path at 40 may be set:
    // the second pass leaves them out.
    ASSERT_EQ(S_OK, FennorBEMpeg4::BuildRecord(codec, 2, "C:\\work\\video.log", &record));
    EXPECT_EQ((std::vector<size_t>{0, 24, 400, 404}), NonZeroWords(record));
    EXPECT_EQ(2, Word(record, 24));
    // The empty record is not all zero: word 0 keeps its value, and it is the only word that does.
    EXPECT_EQ((std::vector<size_t>{0}), NonZeroWords(FennorBEMpeg4::EmptyRecord()));
}

TEST(Mpeg4Record, AStatisticsPathThatDoesNotFitIsRefused)
{
    CFennorBECmVideoSettingZUVO codec;
    FennorBEMpeg4Record record{};
    // The path field runs from byte 40 up to the quality word at 300, which is 260 bytes. 259
    // characters and the terminating zero just fill it; with 260 characters the terminator would
    // fall on the next field, so the builder refuses instead of cutting the path.
    EXPECT_EQ(S_OK, FennorBEMpeg4::BuildRecord(codec, 1, std::string(259, 'a'), &record));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), FennorBEMpeg4::BuildRecord(codec, 1, std::string(260, 'a'), &record));
}

// A record from the hexadecimal text the MPEG-4 encoder's stand-in recorded.
FennorBEMpeg4Record Bytes(const std::string& hex)
{
    // Two digits make one byte, so a full record is 840 digits. The bound 2 * i + 1 stops before a
    // half pair, and bytes without digits stay zero. A text cut short therefore looks like a
    // record with zeros at its end; tests that read the result check the fields they expect to be
    // set.
    FennorBEMpeg4Record record{};
    for (size_t i = 0; i < record.size() && 2 * i + 1 < hex.size(); ++i)
        record[i] = static_cast<BYTE>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return record;
}

// ---- Streams on the stand-in encoders

// The writer tests' root and graph, with the stand-ins' folder on the loader's paths.
class EncoderConfiguration : public WriterTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first and the siblings' folder second; TearDown undoes them in
        // the opposite order.
        WriterTest::SetUp();
        UseSiblings(true);
    }
    void TearDown() override
    {
        // The fixture's references to its source and sink filters go before the base class tears
        // down the root and the graph they were added to.
        m_sources.clear();
        UseSiblings(false);
        WriterTest::TearDown();
    }

    template <class Stream>
    std::unique_ptr<Stream> NewStream(CPSDOM* chooser)
    {
        // Starting from E_FAIL makes the check fail if the constructor does not report a result.
        // The checks are EXPECT and not ASSERT because ASSERT returns without a value, which a
        // function that returns a stream cannot do.
        HRESULT hr = E_FAIL;
        auto stream = std::make_unique<Stream>(RootObject(), &hr);
        EXPECT_EQ(S_OK, hr);
        // Callers release their chooser from its unique_ptr for this call, so nothing on the
        // test's side frees it afterwards.
        EXPECT_EQ(S_OK, stream->SetSettings(chooser));
        return stream;
    }

    // A kit source in graph 0 with one output pin of the type.
    ComPtr<IPin> Source(const CTQMediaType& type)
    {
        m_sources.push_back(graphtest::TestFilter::Make(L"Source", {graphtest::Output({type})}));
        // SUCCEEDED and not S_OK: several tests add a second filter named "Source" to the same
        // graph, and a filter graph answers a name already taken with the success code
        // VFW_S_DUPLICATE_NAME after changing it.
        EXPECT_TRUE(SUCCEEDED(Filters()->AddFilter(m_sources.back().Get(), L"Source")));
        return graphtest::PinAt(m_sources.back().Get(), 0);
    }

    // The video stream for the codec, connected to a source and configured for the pass.
    std::unique_ptr<CFennorBEBaseVideoStream> ConfiguredVideo(CPSDOM* codec, long pass, HRESULT expected = S_OK)
    {
        // The order matters: settings choose the encoder, connecting creates it, and only then can
        // Configure reach it. The statistics file has to be named before a first pass is
        // configured, since its path goes into what the encoder is told. To test pass 2, callers
        // configure the returned stream again, so both passes share one file name.
        auto stream = NewStream<CFennorBEBaseVideoStream>(VideoChooser(codec).release());
        ComPtr<IPin> source = Source(VideoType(64, 48));
        EXPECT_EQ(S_OK, stream->ConnectInput(source.GetAddressOf(), nullptr));
        if (pass == 1) {
            EXPECT_EQ(S_OK, stream->CreateTwoPassFileName(m_folder.Path().c_str()));
        }
        CTQMediaType empty;
        // Only a single pass hands over a media type, here an empty one. A refusal is tested by
        // passing the expected code, and the stream comes back even then so that its calls can be
        // read.
        EXPECT_EQ(expected, stream->Configure(m_format.get(), pass, pass == 0 ? &empty : nullptr));
        return stream;
    }

    // The audio stream for the codec, connected to a PCM source of the rate and configured.
    std::unique_ptr<CFennorBEBaseAudioStream> ConfiguredAudio(CPSDOM* codec, DWORD rate, HRESULT expected = S_OK)
    {
        auto stream = NewStream<CFennorBEBaseAudioStream>(AudioChooser(codec).release());
        ComPtr<IPin> source = Source(AudioType(rate));
        // Connecting already talks to some encoders: the MPEG audio one is given a layer and a
        // version here so that its input accepts the source's rate. Call lists of audio tests
        // therefore start with the calls of this step, followed by those of Configure.
        EXPECT_EQ(S_OK, stream->ConnectInput(source.GetAddressOf(), nullptr));
        EXPECT_EQ(expected, stream->Configure(m_format.get()));
        return stream;
    }

    std::unique_ptr<CFennorBECmFileFormatSettings> m_format = betest::MakeFormat();
    // Holds a reference to each source and sink until TearDown, so the pins the tests compare stay
    // valid after a stream has been reset.
    std::vector<ComPtr<IBaseFilter>> m_sources;
    TempFolder m_folder;
};

// The calls of one interface, with the stream gone (and its encoder with it).
template <class Stream>
std::vector<std::string> CallsOf(const StandInCalls& module, const char* face, std::unique_ptr<Stream>& stream)
{
    // The stream goes first so that calls made while it closes are in the list too. The caller's
    // pointer is empty afterwards: whatever a test needs from the stream, such as its file name,
    // has to be read before this call.
    stream.reset();
    return module.Texts(face);
}

TEST_F(EncoderConfiguration, AnEncodedVideoStreamCreatesItsEncoderOnceAndConnectsIt)
{
    StandInCalls mpeg4(L"ZUVOMpeg4Codec.ax");
    auto stream = NewStream<CFennorBEBaseVideoStream>(VideoChooser(new CFennorBECmVideoSettingZUVO).release());
    ComPtr<IPin> source = Source(VideoType(64, 48));
    ASSERT_EQ(S_OK, stream->ConnectInput(source.GetAddressOf(), nullptr));
    // A repeated connection is no error but changes nothing, which S_FALSE tells apart from the
    // first call's S_OK.
    EXPECT_EQ(S_FALSE, stream->ConnectInput(source.GetAddressOf(), nullptr));
    ComPtr<IBaseFilter> encoder;
    ASSERT_EQ(S_OK, Filters()->FindFilterByName(L"ZUVO Video Encoder", &encoder));
    ComPtr<IPin> output;
    ASSERT_EQ(S_OK, stream->GetOutputPin(&output));
    EXPECT_EQ(S_OK, ::GetOutputPin(encoder.Get(), 0, output.ReleaseAndGetAddressOf()));
    EXPECT_NE(nullptr, PeerOf(source.Get()));
    // A video stream's encoder leaves the graph with the stream.
    encoder.Reset();
    // The test's own reference was dropped just before, so the search by name that follows asks
    // only whether the graph still holds the encoder.
    stream.reset();
    EXPECT_EQ(VFW_E_NOT_FOUND, Filters()->FindFilterByName(L"ZUVO Video Encoder", &encoder));
    (void)mpeg4;
}

TEST_F(EncoderConfiguration, VideoCallSequencesPerCodec)
{
    StandInCalls mpeg(L"ZUVOMpeg2Codec.ax");
    StandInCalls mjpeg(L"ZUVOMJPEGCodec.ax");
    struct Case {
        const char* name;
        // A factory and not an object, because each stream takes over the settings it is given;
        // the loop makes a fresh one when its case runs.
        std::function<CPSDOM*()> codec;
        const StandInCalls* module;
        const char* face;
        std::vector<std::string> calls;
    };
    auto mpeg1 = [](int bitrate) {
        auto* codec = new CFennorBECmVideoSettingMPEG1;
        codec->iBitrate.value = bitrate;
        return codec;
    };
    auto mpeg2 = [](long mode) {
        auto* codec = new CFennorBECmVideoSettingMPEG2;
        codec->iBitrate.value = 6000;
        EXPECT_EQ(S_OK, codec->eBRCMode.SelectByValue(mode));
        return codec;
    };
    // The calls shared by the four MPEG-2 cases. The cases differ only in the final SetRateMode:
    // setting 2 gives 2, 1 gives 3, and both 0 and 3 give 1.
    const std::vector<std::string> mpeg2Start = {"SetStandard(2)", "SetOption5(4)", "SetOption7(8)", "SetBitrate(6000)",
                                                 "SetGopSize(15)", "SetIPFrameDistance(3)"};
    // Takes the list by value, so appending the last call leaves the shared start as it was for
    // the next case.
    auto with = [](std::vector<std::string> calls, const std::string& last) {
        calls.push_back(last);
        return calls;
    };
    const Case cases[] = {
        {"MPEG-1 at 1150 kbit/s", [&] { return mpeg1(1150); }, &mpeg, "IFennorMpegEncoderSetup",
         {"SetStandard(1)", "SetBitrate(1150)", "SetGopSize(15)", "SetIPFrameDistance(3)", "SetRateMode(1)"}},
        {"MPEG-2 variable", [&] { return mpeg2(2); }, &mpeg, "IFennorMpegEncoderSetup", with(mpeg2Start, "SetRateMode(2)")},
        {"MPEG-2 average", [&] { return mpeg2(1); }, &mpeg, "IFennorMpegEncoderSetup", with(mpeg2Start, "SetRateMode(3)")},
        {"MPEG-2 constant", [&] { return mpeg2(0); }, &mpeg, "IFennorMpegEncoderSetup", with(mpeg2Start, "SetRateMode(1)")},
        {"MPEG-2 quality-based", [&] { return mpeg2(3); }, &mpeg, "IFennorMpegEncoderSetup", with(mpeg2Start, "SetRateMode(1)")},
        {"Motion JPEG",
         [] {
             auto* codec = new CFennorBECmVideoSettingMJPEG;
             codec->iBitrate.value = 8000;
             return codec;
         },
         &mjpeg, "IFennorMjpegEncoderSetup", {"SetOption5(1)", "SetBitrate(8000)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the stream exists, so that calls made while connecting would count as
        // well. The lists are compared whole: an extra call or another order fails the case.
        c.module->Clear();
        auto stream = ConfiguredVideo(c.codec(), 0);
        EXPECT_EQ(c.calls, CallsOf(*c.module, c.face, stream));
    }
    // The codecs of a single pass refuse the first pass before any call.
    mpeg.Clear();
    // The empty list shows two things: the refusal comes before the first setting, and connecting
    // alone sends nothing through this interface.
    auto twoPass = ConfiguredVideo(mpeg1(1150), 1, E_INVALIDARG);
    EXPECT_TRUE(CallsOf(mpeg, "IFennorMpegEncoderSetup", twoPass).empty());
}

// A configuration that changes the encoder's output format reaches the filter that the output
// already feeds: the stream connects it again.
TEST_F(EncoderConfiguration, AConfigurationReachesTheFilterBehindTheEncoder)
{
    StandInCalls mjpeg(L"ZUVOMJPEGCodec.ax");
    auto* codec = new CFennorBECmVideoSettingMJPEG;
    codec->iBitrate.value = 8000;
    auto stream = NewStream<CFennorBEBaseVideoStream>(VideoChooser(codec).release());
    ComPtr<IPin> source = Source(VideoType(64, 48));
    ASSERT_EQ(S_OK, stream->ConnectInput(source.GetAddressOf(), nullptr));
    ComPtr<IPin> output;
    ASSERT_EQ(S_OK, stream->GetOutputPin(&output));
    m_sources.push_back(graphtest::TestFilter::Make(L"Sink", {graphtest::Input()}));
    ASSERT_TRUE(SUCCEEDED(Filters()->AddFilter(m_sources.back().Get(), L"Sink")));
    ComPtr<IPin> sinkInput = graphtest::PinAt(m_sources.back().Get(), 0);
    // The sink is connected before Configure, while the encoder still offers its unconfigured
    // format. This is the state in which a changed format would stay unknown to the filter
    // downstream unless the pins are connected again.
    ASSERT_EQ(S_OK, Filters()->ConnectDirect(output.Get(), sinkInput.Get(), nullptr));
    // Reads the bit rate from the type agreed on at the sink's input, not from what the encoder
    // offers. 0xFFFFFFFF means not connected and 0xFFFFFFFE connected with another format, so
    // neither can pass for the expected 0 or 8000000.
    auto bitRate = [&] {
        AM_MEDIA_TYPE connected{};
        if (sinkInput->ConnectionMediaType(&connected) != S_OK)
            return DWORD(0xFFFFFFFF);
        const DWORD bits = IsEqualGUID(connected.formattype, FORMAT_VideoInfo) && connected.pbFormat
                               ? reinterpret_cast<const VIDEOINFOHEADER*>(connected.pbFormat)->dwBitRate
                               : DWORD(0xFFFFFFFE);
        // ConnectionMediaType gives the caller its own format block, which has to be freed on this
        // path; the early return above got none.
        FreeMediaType(connected);
        return bits;
    };
    EXPECT_EQ(0u, bitRate());

    CTQMediaType empty;
    ASSERT_EQ(S_OK, stream->Configure(m_format.get(), 0, &empty));
    // 8000 kbit/s times 1000. Seeing it at the sink proves that the connection was made anew with
    // the configured format.
    EXPECT_EQ(8000000u, bitRate());
    // Connecting the output again must not cost the encoder its input: the source is still its
    // peer.
    EXPECT_EQ(source.Get(), PeerOf(graphtest::PinAt(graphtest::FilterNamed(Filters(), L"ZUVO Video Encoder").Get(), 0).Get()).Get());
    stream.reset();
    (void)mjpeg;
}

TEST_F(EncoderConfiguration, Mpeg4RecordsForEachPass)
{
    StandInCalls module(L"ZUVOMpeg4Codec.ax");
    auto* codec = new CFennorBECmVideoSettingZUVO;
    codec->iBitrate.value = 777;
    module.Clear();
    auto stream = ConfiguredVideo(codec, 1);
    // The first pass: the empty record, then the filled one twice.
    const std::vector<StandInCall> first = module.Calls("IFennorMpeg4EncoderSetup");
    // ASSERT, because the next lines index the three entries and would read past the end of a
    // shorter list.
    ASSERT_EQ(3u, first.size());
    EXPECT_EQ("3", first[0].arguments[0]);
    EXPECT_EQ("5", first[1].arguments[0]);
    EXPECT_EQ("3", first[2].arguments[0]);
    EXPECT_EQ((std::vector<size_t>{0}), NonZeroWords(Bytes(first[0].arguments[1])));
    const FennorBEMpeg4Record filled = Bytes(first[1].arguments[1]);
    EXPECT_EQ(1, Word(filled, 24));
    EXPECT_EQ(777, Word(filled, 32));
    // The two filled records are compared as hexadecimal text, so all their bytes have to agree.
    EXPECT_EQ(first[1].arguments[1], first[2].arguments[1]);
    const std::wstring statistics = stream->GetTwoPassFileName();
    EXPECT_EQ(Narrow(statistics), std::string(reinterpret_cast<const char*>(filled.data() + 40)));
    // The second pass needs the statistics the first one wrote (the graph did not run here).
    EXPECT_EQ(E_FAIL, stream->Configure(m_format.get(), 2, nullptr));
    // The folder helper takes a bare file name, so the part after the last backslash is cut from
    // the full path. The file stands in for the statistics of a first pass that was not run, and
    // its existence is what turns E_FAIL into S_OK below.
    m_folder.Write(statistics.substr(statistics.find_last_of(L'\\') + 1).c_str(), "frames 0");
    // Drops the calls of the first pass and of the failed attempt, so the four entries counted
    // below belong to the successful second pass alone.
    module.Clear();
    ASSERT_EQ(S_OK, stream->Configure(m_format.get(), 2, nullptr));
    std::vector<StandInCall> second = module.Calls("IFennorMpeg4EncoderSetup");
    stream.reset();
    ASSERT_EQ(4u, second.size());
    EXPECT_EQ("StatisticsRead", second[2].operation);
    EXPECT_EQ((std::vector<size_t>{0, 24, 400, 404}), NonZeroWords(Bytes(second[1].arguments[1])));
}

TEST_F(EncoderConfiguration, Mpeg4StatisticsPathBeyondTheCodePage)
{
    StandInCalls module(L"ZUVOMpeg4Codec.ax");
    // A work folder named in Cyrillic, which the ANSI code page of the test's locale lacks.
    const std::wstring cyrillic = L"\u0412\u0438\u0434\u0435\u043e \u0440\u0430\u0431\u043e\u0442\u0430";
    const std::wstring existing = m_folder.Path() + cyrillic + L"\\";
    ASSERT_TRUE(CreateDirectoryW(existing.c_str(), nullptr));
    BOOL lost = FALSE;
    char probe[MAX_PATH * 2] = {};
    // Without WC_NO_BEST_FIT_CHARS the conversion could put in similar letters and leave the flag
    // unset. With it, each letter that has no exact counterpart sets lost, and the -1 converts up
    // to and including the terminator.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, existing.c_str(), -1, probe, sizeof(probe), nullptr, &lost);
    ASSERT_TRUE(lost) << "the code page has the folder's letters: nothing to show";

    // The folder's short form names the file; the encoder opens it by that name.
    {
        module.Clear();
        auto stream = NewStream<CFennorBEBaseVideoStream>(VideoChooser(new CFennorBECmVideoSettingZUVO).release());
        ComPtr<IPin> source = Source(VideoType(64, 48));
        ASSERT_EQ(S_OK, stream->ConnectInput(source.GetAddressOf(), nullptr));
        ASSERT_EQ(S_OK, stream->CreateTwoPassFileName(existing.c_str()));
        ASSERT_EQ(S_OK, stream->Configure(m_format.get(), 1, nullptr));
        const std::vector<StandInCall> calls = module.Calls("IFennorMpeg4EncoderSetup");
        ASSERT_EQ(3u, calls.size());
        const FennorBEMpeg4Record record = Bytes(calls[1].arguments[1]);
        const std::string path(reinterpret_cast<const char*>(record.data() + 40));
        // '?' is what the conversion writes for a letter the code page lacks, and no Windows file
        // name may contain it. Finding one would mean that the long name was converted with loss.
        EXPECT_EQ(std::string::npos, path.find('?')) << path;
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file) << path;
        std::fclose(file);
        // The file was made through the narrow path and is looked up by the stream's wide name.
        // Both succeed only if the short and the long form name the same file.
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(stream->GetTwoPassFileName().c_str()));
    }
    // A folder without a short form (it does not exist): the first pass fails and says why.
    {
        module.Clear();
        m_errors.Clear();
        auto stream = NewStream<CFennorBEBaseVideoStream>(VideoChooser(new CFennorBECmVideoSettingZUVO).release());
        ComPtr<IPin> source = Source(VideoType(64, 48));
        ASSERT_EQ(S_OK, stream->ConnectInput(source.GetAddressOf(), nullptr));
        // The inner folder is not created, and a short name exists only for something on the disk,
        // so there is nothing to fall back on.
        ASSERT_EQ(S_OK, stream->CreateTwoPassFileName((existing + cyrillic + L"\\").c_str()));
        const HRESULT untranslatable = HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
        EXPECT_EQ(untranslatable, stream->Configure(m_format.get(), 1, nullptr));
        EXPECT_TRUE(m_errors.Has(untranslatable, L"has characters outside the ANSI code page and no short name"))
            << Narrow(m_errors.Text());
        // The call with "5" is the first one that carries a filled record. The loop also holds
        // when the log is empty: what counts is that no such call was made before the failure.
        for (const StandInCall& call : module.Calls("IFennorMpeg4EncoderSetup"))
            EXPECT_NE("5", call.arguments[0]) << "no record with a path is sent";
    }
}

TEST_F(EncoderConfiguration, Mpeg4StatisticsPathInTheSystemCodePageWhateverTheThreadLocale)
{
    // The encoder opens its statistics file with the narrow file functions, which read the name in
    // the system's code page (CP_ACP), not in that of the user's formats (CP_THREAD_ACP).
    StandInCalls module(L"ZUVOMpeg4Codec.ax");
    ForeignThreadLocale locale;
    ASSERT_TRUE(locale.Active()) << "no locale with another ANSI code page than " << GetACP();
    const wchar_t systemOnly = locale.SystemOnlyLetter();
    const wchar_t threadOnly = locale.ThreadOnlyLetter();
    ASSERT_NE(L'\0', systemOnly);
    ASSERT_NE(L'\0', threadOnly);
    struct Case {
        const char* name;
        std::wstring folder;  // under the test's folder
        bool exists;
        bool fullPath;  // the encoder is given the path itself, else its folder's short form
        HRESULT expected;
    };
    // Each row picks one branch. A letter the system's code page has converts directly, so the
    // full path is sent. One that only the thread's code page has needs the short form, which
    // exists because the folder does. The last row has such a letter but no folder, so Configure
    // fails.
    const Case cases[] = {
        // Only the thread's code page would need the short form.
        {"a letter of the system's code page", std::wstring(L"Stat ") + systemOnly, true, true, S_OK},
        // Converted in the thread's code page the name would read as another folder's.
        {"a letter of the thread's code page only", std::wstring(L"Stat ") + threadOnly, true, false, S_OK},
        {"no short form of a folder beyond the system's code page", std::wstring(L"Gone ") + threadOnly, false,
         false, HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = m_folder.Path() + c.folder + L"\\";
        if (c.exists) {
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        }
        module.Clear();
        m_errors.Clear();
        auto stream = NewStream<CFennorBEBaseVideoStream>(VideoChooser(new CFennorBECmVideoSettingZUVO).release());
        ComPtr<IPin> source = Source(VideoType(64, 48));
        ASSERT_EQ(S_OK, stream->ConnectInput(source.GetAddressOf(), nullptr));
        ASSERT_EQ(S_OK, stream->CreateTwoPassFileName(folder.c_str()));
        const std::wstring statistics = stream->GetTwoPassFileName();
        EXPECT_EQ(c.expected, stream->Configure(m_format.get(), 1, nullptr));
        const std::vector<StandInCall> calls = module.Calls("IFennorMpeg4EncoderSetup");
        if (FAILED(c.expected)) {
            EXPECT_TRUE(m_errors.Has(c.expected, L"has characters outside the ANSI code page and no short name"))
                << Narrow(m_errors.Text());
            for (const StandInCall& call : calls)
                EXPECT_NE("5", call.arguments[0]) << "no record with a path is sent";
            continue;
        }
        ASSERT_EQ(3u, calls.size());
        const FennorBEMpeg4Record record = Bytes(calls[1].arguments[1]);
        const std::string path(reinterpret_cast<const char*>(record.data() + 40));
        // A full path must equal the exact conversion in CP_ACP; a conversion in the thread's code
        // page would give other bytes. For the short form only the '~' of a generated name is
        // checked, since its digits depend on the folder's contents.
        if (c.fullPath)
            EXPECT_EQ(InCodePage(CP_ACP, statistics), path);
        else
            EXPECT_NE(std::string::npos, path.find('~')) << path;
        // The encoder's own narrow file functions make the file the stream names.
        {
            // CREATE_NEW fails on an existing file, so success shows that this call made it. The
            // block closes the handle before the wide lookup and before the stream, which deletes
            // its statistics file, goes at the end of the round.
            CScopedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
            EXPECT_TRUE(file.IsValid()) << path;
        }
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(statistics.c_str()));
    }
}

TEST_F(EncoderConfiguration, H264SettingsTextPerPass)
{
    StandInCalls module(L"ZUVOh264Codec.ax");
    auto stream = NewStream<CFennorBEBaseVideoStream>(VideoChooser(new ZUVOx2PropertyAVCProfile).release());
    ComPtr<IPin> source = Source(VideoType(64, 48));
    ASSERT_EQ(S_OK, stream->ConnectInput(source.GetAddressOf(), nullptr));
    // A folder with a letter beyond ASCII: the text reaches the encoder as it is.
    ASSERT_EQ(S_OK, stream->CreateTwoPassFileName(L"C:\\Vid\u00e9os\\"));
    // The folder is not created by the test and the pass is still accepted: here the path is only
    // text inside the settings, and no short form is looked for.
    ASSERT_EQ(S_OK, stream->Configure(m_format.get(), 1, nullptr));
    std::vector<std::string> calls = module.Texts("IFennorH264EncoderSetup");
    ASSERT_EQ(1u, calls.size());
    EXPECT_THAT(calls[0], HasSubstr("300"));
    // The log keeps text as UTF-8, where U+00E9 is the two bytes C3 A9. A conversion through an
    // ANSI code page would show one byte or a '?'.
    EXPECT_THAT(calls[0], HasSubstr("C:\\Vid\xc3\xa9os\\video"));
    // Points into the stream's own copy of the settings, so it is valid only until CallsOf resets
    // the stream at the end of the test. Configure writes to this copy: mode 300 and the file name
    // for the first pass, 400 for the second.
    auto* h264 = stream->GetViews().h264;
    ASSERT_NE(nullptr, h264);
    EXPECT_EQ(300, h264->eRateControlMode.lValue);
    EXPECT_EQ(stream->GetTwoPassFileName(), h264->wsIntermeiateFile.GetValue());
    // A single pass afterwards: the stream's copy still holds the first pass's mode.
    CTQMediaType empty;
    // The 300 left by the first pass is not a mode a single pass accepts. The refusal leaves the
    // stream usable, as the second pass right after it shows.
    EXPECT_EQ(E_INVALIDARG, stream->Configure(m_format.get(), 0, &empty));
    EXPECT_EQ(S_OK, stream->Configure(m_format.get(), 2, nullptr));
    EXPECT_EQ(400, h264->eRateControlMode.lValue);
    // Two texts for three further and earlier Configure calls: passes 1 and 2 sent one each, and
    // the refused single pass sent none.
    EXPECT_EQ(2u, CallsOf(module, "IFennorH264EncoderSetup", stream).size());
}

TEST_F(EncoderConfiguration, FlvDocumentPerPass)
{
    StandInCalls module(L"ZUVOH263Decoder.ax");
    auto* codec = new CFennorBECmVideoSettingFLV;
    codec->iBitrate.value = 640;
    auto stream = ConfiguredVideo(codec, 1);
    ASSERT_EQ(S_OK, stream->Configure(m_format.get(), 2, nullptr));
    // Read before CallsOf, which destroys the stream and its name with it.
    const std::string path = Narrow(stream->GetTwoPassFileName());
    std::vector<std::string> calls = CallsOf(module, "IFennorFlvEncoderSetup", stream);
    ASSERT_EQ(2u, calls.size());
    EXPECT_THAT(calls[0], HasSubstr("twopass_abr_first_pass"));
    EXPECT_THAT(calls[1], HasSubstr("twopass_abr_second_pass"));
    // Both documents have to name the same file, since the second pass reads what the first one
    // writes; the bit rate is repeated in both.
    for (const std::string& call : calls) {
        EXPECT_THAT(call, HasSubstr(path));
        EXPECT_THAT(call, HasSubstr("640"));
        EXPECT_THAT(call, HasSubstr("normal"));
    }
    module.Clear();
    auto single = ConfiguredVideo(new CFennorBECmVideoSettingFLV, 0);
    EXPECT_THAT(CallsOf(module, "IFennorFlvEncoderSetup", single), ElementsAre(HasSubstr("onepass_abr")));
}

TEST_F(EncoderConfiguration, TwoPassStatisticsFileNames)
{
    HRESULT hr = E_FAIL;
    wchar_t temp[MAX_PATH + 1] = {};
    // GetTempPathW returns the length without the terminator and fills the buffer before the
    // string is built from it. The result ends in a backslash, as the folders in the table do.
    const std::wstring tempFolder(temp, GetTempPathW(MAX_PATH + 1, temp));
    const struct {
        const char* name;
        // The second folder has 3 + 246 + 1 = 250 characters. With the 45 characters of the file
        // name the path would reach 295, beyond MAX_PATH, so the temporary folder takes its place
        // and S_FALSE reports the change.
        std::wstring folder;
        HRESULT result;
        std::wstring expectedFolder;
    } cases[] = {
        {"a 20-character folder", L"C:\\abcdefghijklmnop\\", S_OK, L"C:\\abcdefghijklmnop\\"},
        {"a folder too long for the path", L"C:\\" + std::wstring(246, 'a') + L"\\", S_FALSE, tempFolder},
        {"no folder", L"", S_FALSE, tempFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFennorBEBaseVideoStream stream(RootObject(), &hr);
        EXPECT_EQ(c.result, stream.CreateTwoPassFileName(c.folder.c_str()));
        const std::wstring path = stream.GetTwoPassFileName();
        // "video", 36 characters and ".log" make 45, so the 20-character folder gives a path of
        // 65.
        EXPECT_EQ(c.expectedFolder.size() + 5 + 36 + 4, path.size());
        EXPECT_EQ(0u, path.find(c.expectedFolder + L"video"));
        EXPECT_EQ(L".log", path.substr(path.size() - 4));
        // Here S_FALSE has a second meaning: the stream has a name already and keeps it, whatever
        // folder is asked for. A name that changed between the passes would part the second pass
        // from its statistics.
        EXPECT_EQ(S_FALSE, stream.CreateTwoPassFileName(L"C:\\other\\"));
        EXPECT_EQ(path, stream.GetTwoPassFileName());
    }
    // The stream deletes its statistics file when it goes; a single-pass stream deletes nothing.
    std::wstring path;
    {
        CFennorBEBaseVideoStream stream(RootObject(), &hr);
        ASSERT_EQ(S_OK, stream.CreateTwoPassFileName(m_folder.Path().c_str()));
        path = stream.GetTwoPassFileName();
        // The stream only names the file; the test has to create it, or the check after the block
        // would hold without a deletion.
        m_folder.Write(path.substr(path.find_last_of(L'\\') + 1).c_str(), "frames 50");
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

// ---- Audio

TEST_F(EncoderConfiguration, Mp3VersionsByRateChannelModesAndBitrateModes)
{
    StandInCalls module(L"ZUVOMpegAudioCodec.ax");
    auto mp3 = [](long rate, long kilobits, long stereo, long bitrateMode) {
        auto* codec = new CFennorBECmAudioSettingsLameEncoder;
        EXPECT_EQ(S_OK, codec->eBitrateMode.SelectByValue(bitrateMode));
        EXPECT_EQ(S_OK, codec->eStereoMode.SelectByValue(stereo));
        // A list of one value with choice 0 selects exactly that value, so a case can also ask for
        // a rate such as 7350 that belongs to no MPEG version.
        codec->vSampletrate.vlValues = {rate};
        codec->vSampletrate.lUserChoice = 0;
        codec->vBitrate.vlValues = {kilobits};
        codec->vBitrate.lUserChoice = 0;
        return codec;
    };
    // Each list starts with the connection, which tries versions 1, 2 and 3 until the source's
    // rate fits: 22050 stops at 2, 11025 at 3. The second SetLayer(3) begins Configure, which
    // takes the version straight from the codec's rate. The last case connects at 44100 but asks
    // for 7350, so Configure stops after SetLayer. Channel modes pass unchanged; bit rate modes 0,
    // 1, 2 and 3 become 1, 2, 3 and 3.
    const struct {
        const char* name;
        DWORD sourceRate;
        long rate, kilobits, stereo, bitrateMode;
        HRESULT result;
        std::vector<std::string> calls;
    } cases[] = {
        {"48000 Hz, stereo, constant", 48000, 48000, 192, 0, 0, S_OK,
         {"SetLayer(3)", "SetMpegVersion(1)", "SetLayer(3)", "SetMpegVersion(1)", "SetBitrate(192)", "SetChannelMode(0)",
          "SetBitrateMode(1)"}},
        // The source's rate is not in MPEG-1: its input takes the second version.
        {"22050 Hz, joint stereo, average", 22050, 22050, 64, 1, 1, S_OK,
         {"SetLayer(3)", "SetMpegVersion(1)", "SetMpegVersion(2)", "SetLayer(3)", "SetMpegVersion(2)", "SetBitrate(64)",
          "SetChannelMode(1)", "SetBitrateMode(2)"}},
        {"11025 Hz, mono, variable", 11025, 11025, 32, 3, 2, S_OK,
         {"SetLayer(3)", "SetMpegVersion(1)", "SetMpegVersion(2)", "SetMpegVersion(3)", "SetLayer(3)",
          "SetMpegVersion(3)", "SetBitrate(32)", "SetChannelMode(3)", "SetBitrateMode(3)"}},
        // A bit rate MPEG-1 does not have: the second version.
        {"44100 Hz at 8 kbit/s, dual channel, quality", 44100, 44100, 8, 2, 3, S_OK,
         {"SetLayer(3)", "SetMpegVersion(1)", "SetLayer(3)", "SetMpegVersion(1)", "SetBitrate(8)", "SetMpegVersion(2)",
          "SetBitrate(8)", "SetChannelMode(2)", "SetBitrateMode(3)"}},
        {"a rate of no MPEG version", 44100, 7350, 128, 0, 0, E_INVALIDARG,
         {"SetLayer(3)", "SetMpegVersion(1)", "SetLayer(3)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module.Clear();
        auto stream = ConfiguredAudio(mp3(c.rate, c.kilobits, c.stereo, c.bitrateMode), c.sourceRate, c.result);
        EXPECT_EQ(c.calls, CallsOf(module, "IFennorMpegAudioEncoder", stream));
    }
    // The return value carries either a version from 1 to 3 or E_INVALIDARG, which is negative as
    // a long, so the two cannot be confused.
    const struct {
        long rate;
        long version;
    } versions[] = {{44100, 1}, {48000, 1}, {32000, 1}, {22050, 2}, {24000, 2}, {16000, 2},
                    {11025, 3}, {12000, 3}, {8000, 3},  {7350, E_INVALIDARG}, {0, E_INVALIDARG}};
    for (const auto& v : versions)
        EXPECT_EQ(v.version, CFennorBEBaseAudioStream::GetMpegVersionForSampleRate(v.rate)) << v.rate;
}

TEST_F(EncoderConfiguration, MpegLayer2TakesTheSecondVersionFirst)
{
    StandInCalls module(L"ZUVOMpegAudioCodec.ax");
    auto* codec = new CFennorBECmAudioSettingsMpegLayer2Encoder;
    codec->vBitrate.vlValues = {256};
    codec->vBitrate.lUserChoice = 0;
    ASSERT_EQ(S_OK, codec->eStereoMode.SelectByValue(3));
    // Layer 2 tries the versions in the opposite order to MP3, 2 before 1, and SetLayer appears
    // once instead of twice. The bit rate is sent again after the change of version, because the
    // first attempt was refused.
    auto stream = ConfiguredAudio(codec, 48000);
    // 256 kbit/s is beyond the second version: the first one.
    EXPECT_EQ((std::vector<std::string>{"SetLayer(2)", "SetMpegVersion(2)", "SetBitrate(256)", "SetMpegVersion(1)",
                                        "SetBitrate(256)", "SetChannelMode(3)", "SetBitrateMode(1)"}),
              CallsOf(module, "IFennorMpegAudioEncoder", stream));
}

TEST_F(EncoderConfiguration, AacAndVorbisByBitrateMode)
{
    StandInCalls aac(L"ZUVOAACEncoder.ax");
    StandInCalls vorbis(L"ZUVOOggVorbisEncoder.ax");
    auto quality = [](auto* codec, long mode, std::vector<long> kilobits, int nQuality) {
        EXPECT_EQ(S_OK, codec->eBitrateMode.SelectByValue(mode));
        codec->vBitrate.vlValues = kilobits;
        // An empty list goes with choice -1, meaning nothing is selected. AAC constant answers
        // this with E_INVALIDARG before any call, while Vorbis constant falls back to 128000.
        codec->vBitrate.lUserChoice = kilobits.empty() ? -1 : 0;
        codec->nQuality.value = nQuality;
        return codec;
    };
    // AAC takes bits per second, so 128 becomes 128000, and the average mode adds SetOption18(-1).
    // The variable mode sends quality 100 although nQuality is 50; only mode 3 uses nQuality, held
    // to 1..100, so 0 becomes 1 and 250 becomes 100. Vorbis average spreads 128 to half and one
    // and a half times, 64000 and 192000. Its quality is ten times the setting, 50 giving 500, the
    // variable mode sends 1000, and -1 marks a value that is not set.
    const struct {
        const char* name;
        std::function<CPSDOM*()> codec;
        const StandInCalls* module;
        const char* face;
        HRESULT result;
        std::vector<std::string> calls;
    } cases[] = {
        {"AAC constant", [&] { return quality(new CFennorBECmAudioSettingsAACEncoder, 0, {128}, 50); }, &aac,
         "IFennorAacEncoder", S_OK, {"SetBitrate(128000)"}},
        {"AAC average", [&] { return quality(new CFennorBECmAudioSettingsAACEncoder, 1, {96}, 50); }, &aac,
         "IFennorAacEncoder", S_OK, {"SetBitrate(96000)", "SetOption18(-1)"}},
        {"AAC variable", [&] { return quality(new CFennorBECmAudioSettingsAACEncoder, 2, {96}, 50); }, &aac,
         "IFennorAacEncoder", S_OK, {"SetQuality(100)"}},
        {"AAC quality 0 from a document", [&] { return quality(new CFennorBECmAudioSettingsAACEncoder, 3, {96}, 0); },
         &aac, "IFennorAacEncoder", S_OK, {"SetQuality(1)"}},
        {"AAC quality 250", [&] { return quality(new CFennorBECmAudioSettingsAACEncoder, 3, {96}, 250); }, &aac,
         "IFennorAacEncoder", S_OK, {"SetQuality(100)"}},
        // No bit rate to pick: refused rather than the list's no-value marker sent on.
        {"AAC constant without a bit rate", [&] { return quality(new CFennorBECmAudioSettingsAACEncoder, 0, {}, 50); },
         &aac, "IFennorAacEncoder", E_INVALIDARG, {}},
        {"Vorbis average at 128", [&] { return quality(new CFennorBECmAudioSettingsOGGEncoder, 1, {128}, 50); }, &vorbis,
         "IFennorVorbisEncoder", S_OK, {"GetEncodingParameters()", "SetEncodingParameters(64000, 128000, 192000, -1)"}},
        {"Vorbis constant without a bit rate", [&] { return quality(new CFennorBECmAudioSettingsOGGEncoder, 0, {}, 50); },
         &vorbis, "IFennorVorbisEncoder", S_OK, {"GetEncodingParameters()", "SetEncodingParameters(-1, 128000, -1, -1)"}},
        {"Vorbis variable", [&] { return quality(new CFennorBECmAudioSettingsOGGEncoder, 2, {128}, 50); }, &vorbis,
         "IFennorVorbisEncoder", S_OK, {"GetEncodingParameters()", "SetEncodingParameters(-1, -1, -1, 1000)"}},
        {"Vorbis quality 50", [&] { return quality(new CFennorBECmAudioSettingsOGGEncoder, 3, {128}, 50); }, &vorbis,
         "IFennorVorbisEncoder", S_OK, {"GetEncodingParameters()", "SetEncodingParameters(-1, -1, -1, 500)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.module->Clear();
        auto stream = ConfiguredAudio(c.codec(), 44100, c.result);
        EXPECT_EQ(c.calls, CallsOf(*c.module, c.face, stream));
    }
}

TEST_F(EncoderConfiguration, AdpcmFormatTagsAndEncodersWithoutSetup)
{
    StandInCalls adpcm(L"ZUVOADPCMCodec.ax");
    StandInCalls amr(L"ZUVOAMREncoder.ax");
    // Lambdas without captures convert to plain function pointers, which lets both pairs share one
    // type in the list. The two codecs go through the same interface and differ only in the format
    // tag.
    for (const auto& c : {std::make_pair<CPSDOM* (*)(), const char*>([]() -> CPSDOM* { return new CFennorBECmAudioSettingsIMAADPCMEncoder; }, "SetFormatTag(17)"),
                          std::make_pair<CPSDOM* (*)(), const char*>([]() -> CPSDOM* { return new CFennorBECmAudioSettingsG726Encoder; }, "SetFormatTag(69)")}) {
        adpcm.Clear();
        auto stream = ConfiguredAudio(c.first(), 8000);
        EXPECT_THAT(CallsOf(adpcm, "IFennorAdpcmCodec", stream), ElementsAre(c.second));
    }
    // AMR and FLAC: created, connected, nothing set.
    amr.Clear();
    auto stream = ConfiguredAudio(new CFennorBECmAudioSettingsAMREncoder, 8000);
    ComPtr<IBaseFilter> encoder;
    EXPECT_EQ(S_OK, Filters()->FindFilterByName(L"ZUVO Audio Encoder", &encoder));
    encoder.Reset();
    // The AMR stream goes before the FLAC stream is made, so the two are not alive in the graph
    // together.
    stream.reset();
    auto flac = ConfiguredAudio(new CFennorBECmAudioSettingsFLAC, 44100);
    ComPtr<IPin> output;
    ASSERT_EQ(S_OK, flac->GetOutputPin(&output));
    AM_MEDIA_TYPE* offered = nullptr;
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, output->EnumMediaTypes(&types));
    // Next allocates the media type for the caller, hence the DeleteMediaType at the end. The
    // ASSERT also guards the pointer: it is still null if no type was offered.
    ASSERT_EQ(S_OK, types->Next(1, &offered, nullptr));
    EXPECT_TRUE(IsEqualGUID(ZUVO_FORMAT_FLAC, offered->formattype));
    DeleteMediaType(offered);
}

}  // namespace
