#pragma once
// The sources of disc inputs, through the disc source filters of the sibling modules
// (IFennorDiscSource, IFennorDiscOpen): one DVD title with its video stream, the requested
// audio streams and, when asked, the requested subpicture stream connected into the video
// decoder; one audio CD track with its requested audio streams. A disc source is opened once,
// and a requested audio stream that the disc lacks fails the open.
#include <windows.h>

#include "batchencoder/sources/FennorBEBaseSource.h"

class CZUVOBE1SourceDVD : public CFennorBEBaseSource {
public:
    CZUVOBE1SourceDVD(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders, HRESULT* result);
    ~CZUVOBE1SourceDVD() override;

    // The requested subpicture stream into the video decoder's second input. S_OK or S_FALSE
    // whether or not it connected; E_POINTER without a disc source, E_FAIL without a video stream.
    HRESULT ConnectExtraStreams() override;
    // The disc source filter is created from the splitter CLSID and kept as the splitter.
    HRESULT Open(const wchar_t* path, const StreamRequestList* requests, long mode, long title, long chapter) override;
    // The second pass: the audio streams the first pass left out; S_FALSE when there are none.
    HRESULT Restart() override;
};

class CZUVOBE1SourceAudioCD : public CFennorBEBaseSource {
public:
    CZUVOBE1SourceAudioCD(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders, HRESULT* result);
    ~CZUVOBE1SourceAudioCD() override;

    // The disc source filter is created from the file source CLSID and kept as the source
    // filter; the splitter behind it from the splitter CLSID.
    HRESULT Open(const wchar_t* path, const StreamRequestList* requests, long mode, long title, long chapter) override;
    // The second pass: the audio streams the first pass connected are disconnected for it to
    // connect them again; S_FALSE when none was connected.
    HRESULT Restart() override;
};
