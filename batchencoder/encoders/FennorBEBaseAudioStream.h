#pragma once
// The audio half of a writer's encoding: one object per audio destination stream of a job,
// owned by the writer that created it (a child of the writer, working on graph 0 of the batch
// encoder). It keeps its own copy of the stream's audio codec chooser, decides from the class of
// the active codec which sibling encoder filter serves the stream, and hands the writer the pin
// that it connects to its muxer.
//
// The writers drive a stream in this order: SetSettings and ChooseEncoder when the stream is
// created; IsDirectStream; when the stream is not direct ConnectInput, Configure, GetOutputPin.
// A direct stream is connected by the writer itself.
//
// Windows Media Audio and PCM need no encoder filter: the stream hands the source pin on (the
// Windows Media writer's or the audio writer's filter takes it as it is). Every other codec needs
// its sibling encoder filter ("ZUVO Audio Encoder" on graph 0), created by ConnectInput and set
// up through its private interface (FennorBEEncoderInterfaces.h) from the codec settings.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include "batchencoder/encoders/FennorBEEncoderStream.h"
#include "batchencoder/job/ZUVOStreamSelector.h"
#include "settings/FennorBECmFileFormatSettings.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/audio/FennorBECmAudioSettings.h"

// The active codec object as the one view of its class (all null without a choice). The views
// point into the stream's chooser and are never owned.
struct FennorBEAudioCodecViews {
    CFennorBECmAudioSettingsLameEncoder* mp3 = nullptr;
    CFennorBECmAudioSettingsAMREncoder* amr = nullptr;
    CFennorBECmAudioSettingsOGGEncoder* ogg = nullptr;
    CFennorBECmAudioSettingsAACEncoder* aac = nullptr;
    CFennorBECmAudioSettingsG726Encoder* g726 = nullptr;
    CFennorBECmAudioSettingsWMAEncoder* wma = nullptr;
    CFennorBECmAudioSettingsIMAADPCMEncoder* imaAdpcm = nullptr;
    CFennorBECmAudioSettingsPCMEncoder* pcm = nullptr;
    CFennorBECmAudioSettingsMpegLayer2Encoder* mpegLayer2 = nullptr;
    CFennorBECmAudioSettingsFLAC* flac = nullptr;
};

class CFennorBEBaseAudioStream
    : public CFennorBEEncoderStream<CFennorBEBaseAudioStream, CFennorBECmAudioSettings, FennorBEAudioCodecViews> {
public:
    using Views = FennorBEAudioCodecViews;

    CFennorBEBaseAudioStream(CZUVODSBaseObject* parent, HRESULT* result);
    ~CFennorBEBaseAudioStream() override;

    // SetSettings takes an audio codec chooser ("CFennorBECmAudioSettings"). ChooseEncoder
    // chooses for the chosen codec, else for the default one: always 0x2E for MP3; for MPEG
    // layer II, AAC, Vorbis, AMR, G.726, IMA ADPCM and FLAC the codec's guidEncoder when the
    // component loader knows it, else the class's own encoder (0x2E, 0x1C, 0x12, 0x16, 0x1E,
    // 0x1E, 0x34); for Windows Media Audio likewise with the Windows Media Audio subtype (no
    // filter is created for it); GUID_NULL for PCM.

    // Deletes the chooser, clears the views, forgets the kept pins and the input connection and
    // removes the encoder from graph 0.
    void Reset();
    // The chooser's bDirectStream; false without a chooser.
    bool IsDirectStream();

    // Connects the source pin to the encoder's input (once: S_FALSE afterwards). E_POINTER for a
    // null pin or without a chooser. Windows Media Audio (E_INVALIDARG with an external encoder)
    // and PCM keep the pin. The other codecs create their encoder filter once (the ADPCM
    // encoder gets its format tag, 0x11 IMA ADPCM or 0x45 G.726, the MPEG audio encoder layer 3
    // for MP3) and connect the pin to its input pin 0; MP3 tries the MPEG versions 1, 2 and 3 in
    // turn until the input takes the source's audio.
    virtual HRESULT ConnectInput(IPin** source, const AM_MEDIA_TYPE* preferred);
    // Configures the encoder from the codec settings. E_POINTER for null format settings,
    // E_INVALIDARG without a view. AMR, G.726, Windows Media Audio, IMA ADPCM, PCM and FLAC set
    // nothing (S_OK); MP3, MPEG layer II, AAC and Vorbis need the encoder filter (E_INVALIDARG
    // without it) and set it up from the codec: MPEG version (MP3: by sample rate, E_INVALIDARG
    // for a rate of no version), bit rate (tried with the other version when refused), channel
    // mode and bit rate mode; AAC's bit rate or quality (1 to 100) by its mode; Vorbis's bit
    // rates or quality by its mode. A bit rate or sample rate list without a value gives
    // E_INVALIDARG (Vorbis takes 128 kbit/s).
    virtual HRESULT Configure(CFennorBECmFileFormatSettings* format);
    // The pin the writer connects to its muxer, with a reference: the encoder's output pin 0; the
    // kept pin for Windows Media Audio and PCM (E_POINTER before ConnectInput kept one); E_FAIL
    // for an encoded stream without its encoder.
    virtual HRESULT GetOutputPin(IPin** pin);

    // The selector of the stream's request, from its destination stream: the writer feeds the
    // stream from the connection entry the source stamped with it. Index 0 until it is set.
    void SetSelector(const StreamSelector& selector) { m_selector = selector; }
    const StreamSelector& GetSelector() const { return m_selector; }

protected:
    Microsoft::WRL::ComPtr<IPin> m_pWmaPin;
    Microsoft::WRL::ComPtr<IPin> m_pPcmPin;
    StreamSelector m_selector;

public:
    // 1 for 44100, 48000 and 32000 Hz; 2 for 22050, 24000 and 16000; 3 for 11025, 12000 and 8000;
    // E_INVALIDARG for any other rate.
    static long GetMpegVersionForSampleRate(long rate);
    // The Vorbis encoder's quality (up to 1000) for the codec's quality (10 to 100).
    static long VorbisQuality(long quality);

private:
    HRESULT Pick(const CDSCFennorBECmLongVector& list, const char* what, long* value);
    HRESULT ConfigureMpegAudio();
    HRESULT ConfigureAac();
    HRESULT ConfigureVorbis();
    static long ChannelMode(CFennorBECmAudioBitrateControlSettings& codec);
    static long MpegBitrateMode(CFennorBECmAudioBitrateControlSettings& codec);

    friend class CFennorBEEncoderStream<CFennorBEBaseAudioStream, CFennorBECmAudioSettings, FennorBEAudioCodecViews>;
    CPSDOM* ActiveCodec() { return ChosenCodec(true); }
    HRESULT ChooseFor(CPSDOM* codec, GUID* encoderId);
};
