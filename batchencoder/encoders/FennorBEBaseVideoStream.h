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
// needs its sibling encoder filter ("ZUVO Video Encoder" on graph 0), created by the first
// ConnectInput and configured through its private interface (FennorBEEncoderInterfaces.h) for
// each pass. Two passes are for MPEG-4, H.264 and Flash video; in the first the encoder writes
// its statistics into a file of the writer's work folder, which it reads in the second and which
// the stream deletes when it goes.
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
    // codecs create their encoder filter once and connect the pin to its input pin 0 (the
    // preferred type first); the loader's and the connection's failures are returned.
    virtual HRESULT ConnectInput(IPin** upstream, const AM_MEDIA_TYPE* preferred);
    // Names the two-pass statistics file once (S_FALSE afterwards): folder (ending with a path
    // separator) + "video" + a new GUID's text without braces + ".log". Without a folder, or
    // when the path would be longer than MAX_PATH, the file goes into the temporary folder and
    // the answer is S_FALSE. No file is created here.
    virtual HRESULT CreateTwoPassFileName(const wchar_t* folder);
    // Configures the encoder for pass 0, 1 or 2. E_POINTER for null format settings,
    // E_INVALIDARG without a view. Windows Media video only checks: pass 0 and no external
    // encoder, else E_INVALIDARG. The other codecs refuse what they cannot do without their
    // encoder filter (MJPEG and MPEG: E_INVALIDARG outside pass 0 or without a media type; then,
    // like MPEG-4, H.264 and Flash video, E_POINTER without the filter). Then the codec's calls
    // on the encoder's interface; the first failure is returned. After a configuration the
    // encoder's output, when connected, is reconnected so that a changed format reaches the
    // next filter. H.264 in a single pass takes only the rate modes 0, 100 and 200; two passes
    // set the mode to 300 and 400 and name the statistics file in the stream's copy.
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
    HRESULT ConfigureMpeg4(long pass);
    // The statistics file's name as the MPEG-4 encoder's record takes it: narrow text in the
    // thread's ANSI code page, through the folder's short form where the code page lacks a
    // character of it. HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION) with an error line when
    // neither form fits.
    HRESULT NarrowTwoPassFileName(std::string* path);
    HRESULT ConfigureH264(long pass);
    HRESULT ConfigureMjpeg();
    HRESULT ConfigureMpeg();
    HRESULT ConfigureFlv(long pass);
    void RefreshOutput();

public:
    // The MPEG-2 encoder's rate mode for the settings' bit rate control value: 2 for variable
    // (2), 3 for average (1), else 1.
    static long MpegRateMode(long bitrateControl);

private:
    friend class CFennorBEEncoderStream<CFennorBEBaseVideoStream, CFennorBECmVideoSettings, FennorBEVideoCodecViews>;
    CPSDOM* ActiveCodec() { return ChosenCodec(false); }
    HRESULT ChooseFor(CPSDOM* codec, GUID* encoderId);
};
