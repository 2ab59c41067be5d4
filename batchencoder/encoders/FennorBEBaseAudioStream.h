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
// its sibling encoder filter. This build has no encoder filters: creating, connecting and
// configuring one answer E_NOTIMPL with an error line (see ConnectInput and Configure).
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include "batchencoder/encoders/FennorBEEncoderStream.h"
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
    // and PCM keep the pin. The other codecs need the encoder filter: E_NOTIMPL in this build.
    virtual HRESULT ConnectInput(IPin** source, const AM_MEDIA_TYPE* preferred);
    // Configures the encoder from the codec settings. E_POINTER for null format settings,
    // E_INVALIDARG without a view. AMR, G.726, Windows Media Audio, IMA ADPCM, PCM and FLAC set
    // nothing (S_OK); MP3, MPEG layer II, AAC and Vorbis need the encoder filter (E_INVALIDARG
    // without it) and answer E_NOTIMPL in this build.
    virtual HRESULT Configure(CFennorBECmFileFormatSettings* format);
    // The pin the writer connects to its muxer, with a reference: the encoder's output pin 0; the
    // kept pin for Windows Media Audio and PCM (E_POINTER before ConnectInput kept one); E_FAIL
    // for an encoded stream without its encoder.
    virtual HRESULT GetOutputPin(IPin** pin);

protected:
    Microsoft::WRL::ComPtr<IPin> m_pWmaPin;
    Microsoft::WRL::ComPtr<IPin> m_pPcmPin;

private:
    friend class CFennorBEEncoderStream<CFennorBEBaseAudioStream, CFennorBECmAudioSettings, FennorBEAudioCodecViews>;
    CPSDOM* ActiveCodec() { return ChosenCodec(true); }
    HRESULT ChooseFor(CPSDOM* codec, GUID* encoderId);
};
