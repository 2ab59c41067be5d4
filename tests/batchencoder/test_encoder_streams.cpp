// The settings-and-choice half of the encoder streams: which encoder a codec class chooses, who
// owns a chooser handed over, the direct-stream flag, and the streams that pass the source pin on
// without an encoder filter.
#include <functional>

#include "WriterTestSupport.h"

namespace writertest {
namespace {

// {9C0A7B11-3D5E-4F60-8172-A3B4C5D6E7F8}: an ID the component loader does not know.
const GUID kUnknownId = {0x9c0a7b11, 0x3d5e, 0x4f60, {0x81, 0x72, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0xf8}};
// The expected result of the Windows Media Audio row below. It is written out as a GUID because
// that row's value does not come from ZUVOFilterAliasId, as the other non-null expectations do.
const GUID kWmaSubtype = {0x00000161, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

GUID Alias(unsigned long nn)
{
    return ZUVOFilterAliasId(nn);
}

// A codec object of class Codec whose guidEncoder is id (GUID_NULL: the class's default).
template <class Codec>
std::function<CPSDOM*()> CodecWithId(const GUID& id = GUID_NULL)
{
    // The ID is captured by value, so the factory stays usable after the argument, often a
    // temporary returned by Alias, is gone.
    return [id]() -> CPSDOM* {
        auto* codec = new Codec;
        // GUID_NULL doubles as "leave the constructor's value alone", so this helper cannot build
        // a codec whose guidEncoder was explicitly set to null.
        if (!IsEqualGUID(id, GUID_NULL))
            codec->guidEncoder = id;
        return codec;
    };
}

// Does not touch guidEncoder, so it also compiles for a codec class without such a member.
template <class Codec>
std::function<CPSDOM*()> PlainCodec()
{
    return [] () -> CPSDOM* { return new Codec; };
}

// The positions of the views that are set.
std::vector<int> SetViews(const CFennorBEBaseVideoStream::Views& v)
{
    // The order here defines the numbers in ChoiceCase::view: mpeg4 is 0, h264 is 2, mpeg2 is 6.
    // Reordering or inserting an entry means renumbering the table in VideoEncoderByCodecClass and
    // adjusting the loop bound.
    const void* all[] = {v.mpeg4, v.wmv, v.h264, v.mjpeg, v.flv, v.mpeg1, v.mpeg2};
    std::vector<int> set;
    for (int i = 0; i < 7; ++i) {
        if (all[i])
            set.push_back(i);
    }
    // Returning the whole list lets a caller check two things at once: {2} says that h264 is set
    // and that the other six are null, and an empty list says that no view is set.
    return set;
}

// The audio counterpart, with its own numbering: mp3 is 0, wma is 5, flac is 9. The same position
// can mean different codecs in the two overloads, so a view number makes sense only together with
// its stream type.
std::vector<int> SetViews(const CFennorBEBaseAudioStream::Views& v)
{
    const void* all[] = {v.mp3, v.amr, v.ogg, v.aac, v.g726, v.wma, v.imaAdpcm, v.pcm, v.mpegLayer2, v.flac};
    std::vector<int> set;
    for (int i = 0; i < 10; ++i) {
        if (all[i])
            set.push_back(i);
    }
    return set;
}

// A codec class, the encoder it must choose and the view it must set.
struct ChoiceCase {
    const char* name;
    // A factory and not an object, so a codec comes into being only when its row runs and can be
    // handed straight to that row's chooser.
    std::function<CPSDOM*()> codec;
    // GUID_NULL here means that ChooseEncoder succeeds but names no encoder.
    GUID encoder;
    int view;  // position in the stream's Views
};

// Builds streams under one writer per test. The fixture owns that writer, while the streams belong
// to the tests as locals, which are destroyed before TearDown runs.
class EncoderStreamTest : public WriterTest {
protected:
    // Each case's codec as the chosen one of a chooser of Chooser, handed to a new Stream.
    template <class Stream, class Chooser>
    void CheckChoices(const std::vector<ChoiceCase>& cases)
    {
        // Fresh stream and chooser per row, so a view left set by one codec cannot satisfy the
        // next row. A failed ASSERT leaves this helper and skips the remaining rows.
        for (const auto& c : cases) {
            auto stream = NewStream<Stream>();
            auto chooser = MakeChooser<Chooser>({c.codec()});
            ASSERT_EQ(S_OK, stream->SetSettings(chooser.get())) << c.name;
            // Ownership is given up only after SetSettings has returned S_OK. Had it failed, the
            // ASSERT would have returned with the local pointer still in charge of deleting the
            // chooser.
            chooser.release();
            // Starts as a non-null value, so the rows that expect GUID_NULL pass only if
            // ChooseEncoder really writes its result.
            GUID encoder = {0x1};
            ASSERT_EQ(S_OK, stream->ChooseEncoder(&encoder)) << c.name;
            EXPECT_TRUE(IsEqualGUID(c.encoder, encoder)) << c.name;
            // Compares with a one-element list, so an extra view fails the row as surely as a
            // missing one. For Motion JPEG the list must be exactly {3}.
            EXPECT_EQ(std::vector<int>{c.view}, SetViews(stream->GetViews())) << c.name;
        }
    }

    template <class Stream>
    std::unique_ptr<Stream> NewStream()
    {
        // Preset to a failure, so a constructor that forgets to report its result is noticed
        // below.
        HRESULT hr = E_FAIL;
        auto stream = std::make_unique<Stream>(Root(), &hr);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(S_OK, hr);
        return stream;
    }
    CZUVODSBaseObject* Root()
    {
        // Made on first use, then shared by the streams of the test. Callers get a plain pointer
        // and must not delete it.
        if (!m_writer)
            m_writer = NewWriter();
        return m_writer.get();
    }
    void TearDown() override
    {
        // The writer goes before the base class's own TearDown, and after the test's local
        // streams, which were constructed with a pointer to it.
        m_writer.reset();
        WriterTest::TearDown();
    }

private:
    std::unique_ptr<TestWriter> m_writer;
};

// ---- The encoder choice

TEST_F(EncoderStreamTest, VideoEncoderByCodecClass)
{
    using namespace ZUVOFilterAlias;
    // The rows separate three treatments of guidEncoder. An unknown ID falls back to the class's
    // default encoder. A known one is kept even if it belongs to another codec: MPEG-4 settings
    // naming Mpeg2VideoEncoder get that encoder. Windows Media yields GUID_NULL although a known
    // ID is set. The view follows the codec class and not the encoder, so the MPEG-4 row with the
    // MPEG-2 encoder still expects view 0, and MPEG-1 expects view 5 although it shares its
    // encoder with MPEG-2.
    CheckChoices<CFennorBEBaseVideoStream, CFennorBECmVideoSettings>({
        {"MPEG-4", CodecWithId<CFennorBECmVideoSettingZUVO>(), Alias(Mpeg4VideoEncoder), 0},
        {"MPEG-4, unknown ID", CodecWithId<CFennorBECmVideoSettingZUVO>(kUnknownId), Alias(Mpeg4VideoEncoder), 0},
        {"MPEG-4, known ID", CodecWithId<CFennorBECmVideoSettingZUVO>(Alias(Mpeg2VideoEncoder)), Alias(Mpeg2VideoEncoder), 0},
        {"Windows Media", CodecWithId<CFennorBECmVideoSettingWMV>(Alias(MjpegVideoEncoder)), GUID_NULL, 1},
        {"H.264", PlainCodec<ZUVOx2PropertyAVCProfile>(), Alias(H264VideoEncoder), 2},
        {"Motion JPEG", CodecWithId<CFennorBECmVideoSettingMJPEG>(), Alias(MjpegVideoEncoder), 3},
        {"Motion JPEG, unknown ID", CodecWithId<CFennorBECmVideoSettingMJPEG>(kUnknownId), Alias(MjpegVideoEncoder), 3},
        {"Flash video", CodecWithId<CFennorBECmVideoSettingFLV>(kUnknownId), Alias(H263VideoEncoder), 4},
        {"MPEG-1", CodecWithId<CFennorBECmVideoSettingMPEG1>(kUnknownId), Alias(Mpeg2VideoEncoder), 5},
        {"MPEG-2, unknown ID", CodecWithId<CFennorBECmVideoSettingMPEG2>(kUnknownId), Alias(Mpeg2VideoEncoder), 6},
        {"MPEG-2, known ID", CodecWithId<CFennorBECmVideoSettingMPEG2>(Alias(Mpeg4VideoEncoder)), Alias(Mpeg4VideoEncoder), 6},
    });
}

TEST_F(EncoderStreamTest, AudioEncoderByCodecClass)
{
    using namespace ZUVOFilterAlias;
    // As with video, AMR and Vorbis keep a known ID and replace an unknown one. G.726 and IMA
    // ADPCM share an encoder, so only their views, 4 and 6, tell them apart. PCM succeeds with
    // GUID_NULL, and Windows Media Audio returns a subtype instead of an alias ID.
    CheckChoices<CFennorBEBaseAudioStream, CFennorBECmAudioSettings>({
        // MP3 always takes the family's MPEG audio encoder, whatever encoder the settings name.
        {"MP3", CodecWithId<CFennorBECmAudioSettingsLameEncoder>(), Alias(MpegAudioEncoder), 0},
        {"MP3, Lame named", CodecWithId<CFennorBECmAudioSettingsLameEncoder>(Alias(LameMp3Encoder)), Alias(MpegAudioEncoder), 0},
        {"AMR", CodecWithId<CFennorBECmAudioSettingsAMREncoder>(), Alias(AmrAudioEncoder), 1},
        {"AMR, unknown ID", CodecWithId<CFennorBECmAudioSettingsAMREncoder>(kUnknownId), Alias(AmrAudioEncoder), 1},
        {"AMR, known ID", CodecWithId<CFennorBECmAudioSettingsAMREncoder>(Alias(AcmMp3Encoder)), Alias(AcmMp3Encoder), 1},
        {"Vorbis", CodecWithId<CFennorBECmAudioSettingsOGGEncoder>(kUnknownId), Alias(VorbisAudioEncoder), 2},
        {"Vorbis, known ID", CodecWithId<CFennorBECmAudioSettingsOGGEncoder>(Alias(OggVorbisEncoder)), Alias(OggVorbisEncoder), 2},
        {"AAC", CodecWithId<CFennorBECmAudioSettingsAACEncoder>(kUnknownId), Alias(AacAudioEncoder), 3},
        {"G.726", CodecWithId<CFennorBECmAudioSettingsG726Encoder>(kUnknownId), Alias(G726AudioCodec), 4},
        {"Windows Media Audio", CodecWithId<CFennorBECmAudioSettingsWMAEncoder>(), kWmaSubtype, 5},
        {"IMA ADPCM", CodecWithId<CFennorBECmAudioSettingsIMAADPCMEncoder>(kUnknownId), Alias(G726AudioCodec), 6},
        {"PCM", PlainCodec<CFennorBECmAudioSettingsPCMEncoder>(), GUID_NULL, 7},
        {"MPEG layer II", CodecWithId<CFennorBECmAudioSettingsMpegLayer2Encoder>(kUnknownId), Alias(MpegAudioEncoder), 8},
        {"FLAC", CodecWithId<CFennorBECmAudioSettingsFLAC>(kUnknownId), Alias(FlacAudioEncoder), 9},
    });
}

TEST_F(EncoderStreamTest, AnAudioChooserWithoutChoiceUsesItsDefaultCodec)
{
    auto stream = NewStream<CFennorBEBaseAudioStream>();
    auto chooser = MakeChooser<CFennorBECmAudioSettings>(
        {new CFennorBECmAudioSettingsPCMEncoder, new CFennorBECmAudioSettingsAACEncoder}, -1);
    // With no choice made, the default index has to decide. Index 1 is the AAC codec; had the
    // stream taken index 0, PCM, the encoder would be GUID_NULL and the aac view null, so both
    // checks below would fail.
    chooser->vEncoders.m_lChoice = -1;
    chooser->vEncoders.m_lDefChoice = 1;
    ASSERT_EQ(S_OK, stream->SetSettings(chooser.get()));
    // The stream has accepted the chooser and now owns it, so the local pointer must let go to
    // avoid a second delete.
    chooser.release();
    GUID encoder = GUID_NULL;
    ASSERT_EQ(S_OK, stream->ChooseEncoder(&encoder));
    EXPECT_TRUE(IsEqualGUID(Alias(ZUVOFilterAlias::AacAudioEncoder), encoder));
    EXPECT_NE(nullptr, stream->GetViews().aac);
}

TEST_F(EncoderStreamTest, ChoiceRefusals)
{
    auto video = NewStream<CFennorBEBaseVideoStream>();
    auto audio = NewStream<CFennorBEBaseAudioStream>();
    // Seeded with a non-null ID, and again before the audio call, to show that a failing
    // ChooseEncoder still clears its output.
    GUID encoder = kUnknownId;
    EXPECT_EQ(E_POINTER, video->ChooseEncoder(&encoder)) << "no chooser";
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, encoder));
    encoder = kUnknownId;
    EXPECT_EQ(E_POINTER, audio->ChooseEncoder(&encoder)) << "no chooser";
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, encoder));

    // The two error codes mean different things: E_POINTER when the chooser has no chosen codec,
    // E_INVALIDARG when there is one but the codec or the chooser is of the wrong kind for the
    // stream.
    const struct {
        const char* name;
        std::function<CPSDOM*()> chooser;
        // Selects which of the two streams above gets the chooser.
        bool videoStream;
        HRESULT result;
    } cases[] = {
        {"video, nothing chosen",
         [] { return MakeChooser<CFennorBECmVideoSettings>({new CFennorBECmVideoSettingMPEG2}, -1).release(); }, true,
         E_POINTER},
        {"video, no codec", [] { return MakeChooser<CFennorBECmVideoSettings>({}, -1).release(); }, true, E_POINTER},
        {"video, an audio codec",
         [] { return MakeChooser<CFennorBECmVideoSettings>({new CFennorBECmAudioSettingsPCMEncoder}).release(); }, true,
         E_INVALIDARG},
        {"audio, no codec", [] { return MakeChooser<CFennorBECmAudioSettings>({}, -1).release(); }, false, E_POINTER},
        {"audio, a video codec",
         [] { return MakeChooser<CFennorBECmAudioSettings>({new CFennorBECmVideoSettingWMV}).release(); }, false,
         E_INVALIDARG},
        {"video stream, audio chooser",
         [] { return MakeChooser<CFennorBECmAudioSettings>({new CFennorBECmAudioSettingsPCMEncoder}).release(); },
         true, E_INVALIDARG},
        {"audio stream, video chooser",
         [] { return MakeChooser<CFennorBECmVideoSettings>({new CFennorBECmVideoSettingWMV}).release(); }, false,
         E_INVALIDARG},
    };
    // The same two streams serve the whole table, so a refusal that left something behind would
    // also disturb the rows after it.
    for (const auto& c : cases) {
        // Owns the chooser for this round. If a stream kept the pointer despite refusing, it would
        // dangle once the round ends, which is why GetSettings is checked while the chooser is
        // still alive.
        std::unique_ptr<CPSDOM> chooser(c.chooser());
        const HRESULT hr = c.videoStream ? video->SetSettings(chooser.get()) : audio->SetSettings(chooser.get());
        EXPECT_EQ(c.result, hr) << c.name;
        // The caller keeps a refused chooser (and deletes it here).
        EXPECT_EQ(nullptr, video->GetSettings()) << c.name;
        // Both streams are checked in each round, although only one of them was handed the
        // chooser.
        EXPECT_EQ(nullptr, audio->GetSettings()) << c.name;
        // A refusal must not leave a view set, since the codec goes away with its chooser.
        EXPECT_TRUE(SetViews(video->GetViews()).empty()) << c.name;
        EXPECT_TRUE(SetViews(audio->GetViews()).empty()) << c.name;
    }
    EXPECT_EQ(E_POINTER, video->SetSettings(nullptr));
    EXPECT_EQ(E_POINTER, audio->SetSettings(nullptr));
}

// ---- Who owns a chooser

template <class Chooser>
class CountedChooser : public Chooser {
public:
    // The counter is the caller's and must outlive the chooser, because the destructor writes to
    // it.
    explicit CountedChooser(int* destroyed) : m_destroyed(destroyed) {}
    // Counts deletions made through a base pointer too, which is how a stream that took the
    // chooser would delete it.
    ~CountedChooser() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

// Both codecs are handed over as raw pointers and added to choosers here. goodCodec suits the
// stream; foreignCodec is of the other media kind.
template <class Stream, class Chooser>
void CheckOwnership(Stream& stream, CPSDOM* goodCodec, CPSDOM* foreignCodec)
{
    // Follows one count through the function: 0 while the first chooser is refused, 1 once its
    // owner deletes it, still 1 while the stream holds the second, 2 when the stream drops that
    // one. The last chooser is deleted on return, before this variable goes.
    int destroyed = 0;
    // Refused (no codec chosen, a foreign codec): the caller keeps the chooser.
    {
        auto refused = std::make_unique<CountedChooser<Chooser>>(&destroyed);
        // Nothing has been added yet, so the refusal is E_POINTER. The same object is then given a
        // foreign codec and refused with E_INVALIDARG, which also shows that a refused chooser
        // stays usable.
        EXPECT_EQ(E_POINTER, stream.SetSettings(refused.get()));
        EXPECT_EQ(0, destroyed);
        EXPECT_EQ(S_OK, refused->AddItem(foreignCodec));
        EXPECT_EQ(S_OK, refused->SetChoice(0));
        EXPECT_EQ(E_INVALIDARG, stream.SetSettings(refused.get()));
        EXPECT_EQ(0, destroyed);
        EXPECT_EQ(nullptr, stream.GetSettings());
    }
    EXPECT_EQ(1, destroyed) << "deleted once, by its owner";

    // Taken: the stream owns it; handing it in again keeps it; another one replaces it.
    auto* taken = new CountedChooser<Chooser>(&destroyed);
    EXPECT_EQ(S_OK, taken->AddItem(goodCodec));
    EXPECT_EQ(S_OK, taken->SetChoice(0));
    ASSERT_EQ(S_OK, stream.SetSettings(taken));
    EXPECT_EQ(taken, stream.GetSettings());
    // Handing in the held chooser again must not run the usual replacement: deleting the old one
    // first would destroy the very object being set. The count staying at 1 shows that this does
    // not happen.
    ASSERT_EQ(S_OK, stream.SetSettings(taken));
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(taken, stream.GetSettings());
    auto refused = std::make_unique<CountedChooser<Chooser>>(&destroyed);
    // This call fails, yet the chooser held before is gone: the rise from 1 to 2 is the stream
    // deleting taken, as refused is still alive. A caller cannot count on the old settings
    // surviving a failed SetSettings.
    EXPECT_EQ(E_POINTER, stream.SetSettings(refused.get()));
    EXPECT_EQ(2, destroyed) << "a new SetSettings resets the stream first";
    EXPECT_EQ(nullptr, stream.GetSettings());
}

TEST_F(EncoderStreamTest, ACallerKeepsEveryChooserAStreamRefused)
{
    auto video = NewStream<CFennorBEBaseVideoStream>();
    // The codec that is good for one stream kind is the foreign one for the other, so the two
    // calls mirror each other.
    CheckOwnership<CFennorBEBaseVideoStream, CFennorBECmVideoSettings>(*video, new CFennorBECmVideoSettingWMV,
                                                                       new CFennorBECmAudioSettingsPCMEncoder);
    auto audio = NewStream<CFennorBEBaseAudioStream>();
    CheckOwnership<CFennorBEBaseAudioStream, CFennorBECmAudioSettings>(*audio, new CFennorBECmAudioSettingsPCMEncoder,
                                                                       new CFennorBECmVideoSettingWMV);
}

TEST_F(EncoderStreamTest, AStreamDeletesTheChooserItTook)
{
    int destroyed = 0;
    {
        auto stream = NewStream<CFennorBEBaseAudioStream>();
        auto* chooser = new CountedChooser<CFennorBECmAudioSettings>(&destroyed);
        EXPECT_EQ(S_OK, chooser->AddItem(new CFennorBECmAudioSettingsFLAC));
        EXPECT_EQ(S_OK, chooser->SetChoice(0));
        // Set before the handover; the stream's IsDirectStream must then report it.
        chooser->bDirectStream.value = true;
        ASSERT_EQ(S_OK, stream->SetSettings(chooser));
        EXPECT_TRUE(stream->IsDirectStream());
    }
    // The inner scope has ended the stream, and its destructor must have deleted the chooser
    // exactly once.
    EXPECT_EQ(1, destroyed);
    EXPECT_FALSE(NewStream<CFennorBEBaseAudioStream>()->IsDirectStream()) << "no chooser";
}

// ---- Streams without an encoder filter

TEST_F(EncoderStreamTest, PassThroughStreamsHandOnTheSourcePin)
{
    Upstream upstream(Graph(), 1);
    // On this source, pin 0 serves the video streams and pin 1 the audio streams.
    ComPtr<IPin> videoPin = upstream.Pin(0);
    ComPtr<IPin> audioPin = upstream.Pin(1);

    auto video = NewStream<CFennorBEBaseVideoStream>();
    auto wmv = VideoChooser(new CFennorBECmVideoSettingWMV);
    ASSERT_EQ(S_OK, video->SetSettings(wmv.release()));
    ComPtr<IPin> out;
    // Settings alone give no output. ConnectInput has to come first, because a pass-through stream
    // can only return the pin it was given there.
    EXPECT_EQ(E_POINTER, video->GetOutputPin(&out)) << "no pin kept yet";
    EXPECT_EQ(E_POINTER, video->ConnectInput(nullptr, nullptr));
    const CTQMediaType videoType = VideoType();
    ASSERT_EQ(S_OK, video->ConnectInput(videoPin.GetAddressOf(), &videoType));
    ASSERT_EQ(S_OK, video->GetOutputPin(&out));
    // The very same pin object comes back, so nothing was inserted between source and output.
    EXPECT_EQ(videoPin.Get(), out.Get());

    // PCM on the first round, Windows Media Audio on the second; both must behave alike.
    for (bool wma : {false, true}) {
        auto audio = NewStream<CFennorBEBaseAudioStream>();
        auto chooser = wma ? AudioChooser(new CFennorBECmAudioSettingsWMAEncoder)
                           : AudioChooser(new CFennorBECmAudioSettingsPCMEncoder);
        ASSERT_EQ(S_OK, audio->SetSettings(chooser.release()));
        EXPECT_EQ(E_POINTER, audio->GetOutputPin(&out)) << wma;
        // No media type is passed here, and the audio stream accepts that.
        ASSERT_EQ(S_OK, audio->ConnectInput(audioPin.GetAddressOf(), nullptr)) << wma;
        ASSERT_EQ(S_OK, audio->GetOutputPin(&out)) << wma;
        EXPECT_EQ(audioPin.Get(), out.Get()) << wma;

        // New settings forget the pin the old ones kept.
        auto again = AudioChooser(new CFennorBECmAudioSettingsPCMEncoder);
        // Even settings of a working codec reset the connection, so ConnectInput has to be called
        // again after a SetSettings.
        ASSERT_EQ(S_OK, audio->SetSettings(again.release()));
        EXPECT_EQ(E_POINTER, audio->GetOutputPin(&out)) << wma;
        // The pin from the successful call above must not linger in the output after the failure.
        EXPECT_EQ(nullptr, out.Get());
    }
}

TEST_F(EncoderStreamTest, ExternalWindowsMediaEncodersAreRefused)
{
    Upstream upstream(Graph(), 1);
    auto format = betest::MakeFormat();

    auto* wmv = new CFennorBECmVideoSettingWMV;
    // SetSettings still accepts such a codec; the refusal comes later, when the stream is
    // connected or configured.
    wmv->bUseExternalEncoder = true;
    auto video = NewStream<CFennorBEBaseVideoStream>();
    ASSERT_EQ(S_OK, video->SetSettings(VideoChooser(wmv).release()));
    EXPECT_EQ(E_INVALIDARG, video->ConnectInput(upstream.Pin(0).GetAddressOf(), nullptr));
    // The same call without the external flag, pass 0 and no media type, returns S_OK in the
    // Configure table further down, so the flag alone causes this error.
    EXPECT_EQ(E_INVALIDARG, video->Configure(format.get(), 0, nullptr));

    auto* wma = new CFennorBECmAudioSettingsWMAEncoder;
    wma->bUseExternalEncoder = true;
    auto audio = NewStream<CFennorBEBaseAudioStream>();
    ASSERT_EQ(S_OK, audio->SetSettings(AudioChooser(wma).release()));
    EXPECT_EQ(E_INVALIDARG, audio->ConnectInput(upstream.Pin(1).GetAddressOf(), nullptr));
}

// Without the encoder's module (none on the loader's paths here) an encoded stream fails with
// the loader's error and keeps nothing.
TEST_F(EncoderStreamTest, EncodedStreamsWaitForTheirEncoderFilter)
{
    Upstream upstream(Graph(), 1);
    auto video = NewStream<CFennorBEBaseVideoStream>();
    ASSERT_EQ(S_OK, video->SetSettings(VideoChooser(new CFennorBECmVideoSettingMPEG2).release()));
    ComPtr<IPin> out;
    // A stream that needs an encoder filter answers E_FAIL here, unlike the E_POINTER of a
    // pass-through stream without a pin.
    EXPECT_EQ(E_FAIL, video->GetOutputPin(&out));
    // Cleared so that the entry looked for below can only come from the ConnectInput call that
    // follows.
    m_errors.Clear();
    EXPECT_EQ(REGDB_E_CLASSNOTREG, video->ConnectInput(upstream.Pin(0).GetAddressOf(), nullptr));
    EXPECT_TRUE(m_errors.Has(REGDB_E_CLASSNOTREG, L"Can't create the encoder filter"));
    // The failed connection must leave the stream as it was, with the same answer as before the
    // attempt.
    EXPECT_EQ(E_FAIL, video->GetOutputPin(&out));

    auto audio = NewStream<CFennorBEBaseAudioStream>();
    ASSERT_EQ(S_OK, audio->SetSettings(AudioChooser(new CFennorBECmAudioSettingsLameEncoder).release()));
    EXPECT_EQ(E_FAIL, audio->GetOutputPin(&out));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, audio->ConnectInput(upstream.Pin(1).GetAddressOf(), nullptr));
    EXPECT_TRUE(m_errors.Has(REGDB_E_CLASSNOTREG, L"CFennorBEBaseAudioStream"));
}

TEST_F(EncoderStreamTest, VideoConfigureRefusesWhatTheCodecCannotDo)
{
    auto format = betest::MakeFormat();
    CTQMediaType type = VideoType();
    // The rows also pin down the order of the checks. Motion JPEG with pass 1, or without a type,
    // fails with E_INVALIDARG although its filter is missing too, so codec limits are tested
    // before the filter. With acceptable arguments the missing filter shows up as E_POINTER.
    // MPEG-4 reaches that point without a media type.
    const struct {
        const char* name;
        std::function<CPSDOM*()> codec;
        long pass;
        // Whether the row passes a media type or null.
        bool mediaType;
        HRESULT result;
    } cases[] = {
        {"Windows Media, pass 0", PlainCodec<CFennorBECmVideoSettingWMV>(), 0, false, S_OK},
        {"Windows Media, pass 1", PlainCodec<CFennorBECmVideoSettingWMV>(), 1, false, E_INVALIDARG},
        {"Windows Media, pass 2", PlainCodec<CFennorBECmVideoSettingWMV>(), 2, true, E_INVALIDARG},
        {"Motion JPEG, pass 1", PlainCodec<CFennorBECmVideoSettingMJPEG>(), 1, true, E_INVALIDARG},
        {"Motion JPEG without a type", PlainCodec<CFennorBECmVideoSettingMJPEG>(), 0, false, E_INVALIDARG},
        {"Motion JPEG without its filter", PlainCodec<CFennorBECmVideoSettingMJPEG>(), 0, true, E_POINTER},
        {"MPEG-1, pass 2", PlainCodec<CFennorBECmVideoSettingMPEG1>(), 2, false, E_INVALIDARG},
        {"MPEG-2 without its filter", PlainCodec<CFennorBECmVideoSettingMPEG2>(), 0, true, E_POINTER},
        {"MPEG-4 without its filter", PlainCodec<CFennorBECmVideoSettingZUVO>(), 1, false, E_POINTER},
        {"H.264 without its filter", PlainCodec<ZUVOx2PropertyAVCProfile>(), 0, true, E_POINTER},
        {"Flash video without its filter", PlainCodec<CFennorBECmVideoSettingFLV>(), 2, false, E_POINTER},
    };
    for (const auto& c : cases) {
        auto stream = NewStream<CFennorBEBaseVideoStream>();
        ASSERT_EQ(S_OK, stream->SetSettings(VideoChooser(c.codec()).release())) << c.name;
        EXPECT_EQ(c.result, stream->Configure(format.get(), c.pass, c.mediaType ? &type : nullptr)) << c.name;
        // A null format is refused for each codec, including Windows Media, whose pass 0 otherwise
        // succeeds without a filter.
        EXPECT_EQ(E_POINTER, stream->Configure(nullptr, 0, &type)) << c.name;
    }
    // Without settings the answer is E_INVALIDARG, so it differs from the E_POINTER of a codec
    // whose filter is missing.
    EXPECT_EQ(E_INVALIDARG, NewStream<CFennorBEBaseVideoStream>()->Configure(format.get(), 0, &type)) << "no codec";
}

TEST_F(EncoderStreamTest, AudioConfigureSetsNothingForCodecsWithoutParameters)
{
    auto format = betest::MakeFormat();
    // No stream here is ever connected. Codecs that have nothing to set on a filter therefore
    // return S_OK, while the four that need one fail. Audio reports the missing filter as
    // E_INVALIDARG, where the video table expects E_POINTER.
    const struct {
        const char* name;
        std::function<CPSDOM*()> codec;
        HRESULT result;
    } cases[] = {
        {"AMR", PlainCodec<CFennorBECmAudioSettingsAMREncoder>(), S_OK},
        {"G.726", PlainCodec<CFennorBECmAudioSettingsG726Encoder>(), S_OK},
        {"Windows Media Audio", PlainCodec<CFennorBECmAudioSettingsWMAEncoder>(), S_OK},
        {"IMA ADPCM", PlainCodec<CFennorBECmAudioSettingsIMAADPCMEncoder>(), S_OK},
        {"PCM", PlainCodec<CFennorBECmAudioSettingsPCMEncoder>(), S_OK},
        {"FLAC", PlainCodec<CFennorBECmAudioSettingsFLAC>(), S_OK},
        {"MP3 without its filter", PlainCodec<CFennorBECmAudioSettingsLameEncoder>(), E_INVALIDARG},
        {"MPEG layer II without its filter", PlainCodec<CFennorBECmAudioSettingsMpegLayer2Encoder>(), E_INVALIDARG},
        {"AAC without its filter", PlainCodec<CFennorBECmAudioSettingsAACEncoder>(), E_INVALIDARG},
        {"Vorbis without its filter", PlainCodec<CFennorBECmAudioSettingsOGGEncoder>(), E_INVALIDARG},
    };
    for (const auto& c : cases) {
        auto stream = NewStream<CFennorBEBaseAudioStream>();
        ASSERT_EQ(S_OK, stream->SetSettings(AudioChooser(c.codec()).release())) << c.name;
        EXPECT_EQ(c.result, stream->Configure(format.get())) << c.name;
        // The format is required even where the codec would set nothing: AMR succeeds above with a
        // format and fails here without one.
        EXPECT_EQ(E_POINTER, stream->Configure(nullptr)) << c.name;
    }
    EXPECT_EQ(E_INVALIDARG, NewStream<CFennorBEBaseAudioStream>()->Configure(format.get())) << "no codec";
}

}  // namespace
}  // namespace writertest
