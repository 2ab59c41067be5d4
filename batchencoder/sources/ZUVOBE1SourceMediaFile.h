#pragma once
// The source of a media file: source filter and splitter (and a second splitter behind the
// first when the media detector found one), the video stream and the requested audio streams.
// A requested audio stream that the file lacks does not fail the open.
#include <windows.h>

#include "batchencoder/sources/FennorBEBaseSource.h"

class CZUVOBE1SourceMediaFile : public CFennorBEBaseSource {
public:
    CZUVOBE1SourceMediaFile(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders, HRESULT* result);
    ~CZUVOBE1SourceMediaFile() override;

    // S_FALSE and nothing changed when the source already serves a first pass (mode 2).
    HRESULT Open(const wchar_t* path, const StreamRequestList* requests, long mode, long title, long chapter) override;
    // The second pass: the audio streams the first pass left out; S_FALSE when there are none.
    HRESULT Restart() override;
};
