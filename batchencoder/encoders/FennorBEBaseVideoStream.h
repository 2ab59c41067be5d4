#pragma once
// The video half of a writer's encoding: one object per video destination stream of a job,
// owned by the writer that created it (a child of the writer, working on graph 0 of the batch
// encoder). It keeps its own copy of the stream's video codec chooser, decides from the class of
// the active codec which sibling encoder filter serves the stream, and hands the writer the pin
// that it connects downstream.
//
// The writers drive a stream in this order: SetSettings and ChooseEncoder when the stream is
// created; then per pass
//     pass 0 (single pass)    ConnectInput, Configure(format, 0, an empty type), GetOutputPin
//     pass 1 (first of two)   ConnectInput, CreateTwoPassFileName(work folder), Configure(format, 1,
//                             null), GetOutputPin (the output goes to a test renderer)
//     pass 2 (second of two)  GetOutputPin, Configure(format, 2, null)
// A stream whose chooser has bDirectStream or bAnalysisPass is connected by the writer itself.
//
// Windows Media video needs no encoder filter: the stream hands the decoded video on unchanged
// (the pass-through pin) and the Windows Media writer's own filter encodes it. Every other codec
// needs its sibling encoder filter. This build has no encoder filters: creating, connecting and
// configuring one, and naming the two-pass statistics file, answer E_NOTIMPL with an error line
// (see ConnectInput, Configure and CreateTwoPassFileName).
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <string>

#include "batchencoder/encoders/FennorBEEncoderStream.h"
#include "settings/FennorBECmFileFormatSettings.h"
#include "settings/video/FennorBECmVideoCodecSettings.h"
#include "settings/video/FennorBECmVideoSettings.h"
#include "settings/video/ZUVOx2PropertyAVCProfile.h"

// The active codec object as the one view of its class (all null without a choice). The views
// point into the stream's chooser and are never owned.
struct FennorBEVideoCodecViews {
    CFennorBECmVideoSettingZUVO* mpeg4 = nullptr;
    CFennorBECmVideoSettingWMV* wmv = nullptr;
    ZUVOx2PropertyAVCProfile* h264 = nullptr;
    CFennorBECmVideoSettingMJPEG* mjpeg = nullptr;
    CFennorBECmVideoSettingFLV* flv = nullptr;
    CFennorBECmVideoSettingMPEG1* mpeg1 = nullptr;
    CFennorBECmVideoSettingMPEG2* mpeg2 = nullptr;
};

class CFennorBEBaseVideoStream
    : public CFennorBEEncoderStream<CFennorBEBaseVideoStream, CFennorBECmVideoSettings, FennorBEVideoCodecViews> {
public:
    using Views = FennorBEVideoCodecViews;

    CFennorBEBaseVideoStream(CZUVODSBaseObject* parent, HRESULT* result);
    // Deletes the two-pass statistics file when one was named, then as Reset.
    ~CFennorBEBaseVideoStream() override;

    // SetSettings takes a video codec chooser ("CFennorBECmVideoSettings"). ChooseEncoder
    // chooses for the chosen codec: the codec's guidEncoder when the component loader knows it,
    // else the class's own encoder (MPEG-4 0x0C, Motion JPEG 0x2B, Flash video 0x2A, MPEG-1 and
    // MPEG-2 0x30); H.264 always 0x26; Windows Media video GUID_NULL (no encoder filter).

    // Drops the pass-through pin and what the input connection recorded, removes the encoder
    // from graph 0, deletes the chooser and clears the views.
    void Reset();

    // Connects the upstream output pin to the encoder's input (once: S_FALSE afterwards).
    // E_POINTER for a null pin or without a chooser. Windows Media video keeps the pin as the
    // pass-through pin (E_INVALIDARG when the codec asks for an external encoder). The other
    // codecs need the encoder filter: E_NOTIMPL in this build.
    virtual HRESULT ConnectInput(IPin** upstream, const AM_MEDIA_TYPE* preferred);
    // Names the two-pass statistics file in folder: E_NOTIMPL in this build.
    virtual HRESULT CreateTwoPassFileName(const wchar_t* folder);
    // Configures the encoder for pass 0, 1 or 2. E_POINTER for null format settings,
    // E_INVALIDARG without a view. Windows Media video only checks: pass 0 and no external
    // encoder, else E_INVALIDARG. The other codecs refuse what they cannot do without their
    // encoder filter (MJPEG and MPEG: E_INVALIDARG outside pass 0 or without a media type; then,
    // like MPEG-4, H.264 and Flash video, E_POINTER without the filter); configuring the filter
    // itself answers E_NOTIMPL in this build.
    virtual HRESULT Configure(CFennorBECmFileFormatSettings* format, long pass, const AM_MEDIA_TYPE* mediaType);
    // The pin the writer connects downstream, with a reference: the encoder's output pin 0; for
    // Windows Media video the pass-through pin (E_POINTER before ConnectInput kept one); E_FAIL
    // for an encoded stream without its encoder.
    virtual HRESULT GetOutputPin(IPin** pin);

    // The full path of the two-pass statistics file; empty until it is named.
    std::wstring GetTwoPassFileName();

protected:
    Microsoft::WRL::ComPtr<IPin> m_pPassThroughPin;  // Windows Media video only
    std::wstring m_wsTwoPassFile;
    GUID m_guidTwoPassFile = GUID_NULL;

private:
    friend class CFennorBEEncoderStream<CFennorBEBaseVideoStream, CFennorBECmVideoSettings, FennorBEVideoCodecViews>;
    CPSDOM* ActiveCodec() { return ChosenCodec(false); }
    HRESULT ChooseFor(CPSDOM* codec, GUID* encoderId);
};
