#pragma once
// The AVI and Flash Video writers: each has one sibling muxer that also writes the file.
//
// The AVI writer (container 0) writes ".avi" files through the AVI writer filter (filter alias
// ID 02, "ZUVO Avi Writer" in the graph). It needs exactly one video stream, a connection that
// carries video and a muxer that has accepted the output file name, and it hands the muxer the
// file-size limit of the file format settings. Video goes to the muxer's input 0, the audio
// streams to the inputs after it.
//
// The FLV writer (container 10) writes ".flv" files through the FLV muxer (alias 2C, "ZUVO FLV
// Muxer"); it takes at most one video stream, also none, and sets nothing on its muxer.
//
// Neither reports the bytes it has written: the AVI writer answers 0, the FLV writer -1.
#include "batchencoder/writers/FennorBEBaseWriter.h"

class CFennorBEAviWriter : public CFennorBEBaseWriter {
public:
    CFennorBEAviWriter(CZUVODSBaseObject* parent, HRESULT* result);

    // The base part, the muxer, and the muxer's size limit (GetFileSizeLimit of llSplittingSize,
    // also when that is 0). A failure of the base part or of the muxer's creation resets the
    // writer.
    HRESULT SetFileFormatSettings(CPSDOM* settings) override;
    // E_INVALIDARG unless Validate answers S_OK and the connection carries video; then the base
    // algorithm.
    HRESULT Connect(IZUVOConnection* connection, long pass) override;
    LONGLONG GetOutputSize() override;
    LONGLONG GetMuxerCounter() override;
    HRESULT OnJobFinished() override;
    // E_POINTER without a muxer, E_FAIL unless the writer has exactly one video stream; else the
    // answer of the muxer's IFileSinkFilter2::GetCurFile (whether it accepted a file name).
    HRESULT Validate() override;
    HRESULT NotifyMuxer() override;
};

class CFennorBEFlvWriter : public CFennorBEBaseWriter {
public:
    CFennorBEFlvWriter(CZUVODSBaseObject* parent, HRESULT* result);

    // The base part and the muxer; a failure of either resets the writer.
    HRESULT SetFileFormatSettings(CPSDOM* settings) override;
    LONGLONG GetOutputSize() override;
    LONGLONG GetMuxerCounter() override;
    // E_POINTER without a muxer, E_FAIL for more than one video stream.
    HRESULT Validate() override;
};
