#pragma once
// The writer of MPEG program and transport streams: container codes 2 (MPEG-1), 3 (MPEG-2),
// 11 (VCD), 12 (SVCD), 13 (MVCD), 14 (DVD), 15 (MPEG-2 TS) and 16 (HD TS). Its muxer is the
// family's MPEG muxer (filter alias ID 31, "ZUVO Mpeg muxer" in the graph), also the file sink.
// The writer selects the muxer's output format, hands it the size limit in kilobytes and reads
// back the bytes written. Its files take the extension ".mpg"; streams connect through the base
// writer's algorithm.
#include "batchencoder/writers/FennorBEBaseWriter.h"

class CFennorBEMpegWriter : public CFennorBEBaseWriter {
public:
    CFennorBEMpegWriter(CZUVODSBaseObject* parent, HRESULT* result);

    // The muxer's format number of a container code (1 to 7), 0 for a code that is no MPEG one.
    static DWORD FormatNumber(long container);
    // The muxer's size limit in kilobytes for a limit in bytes: truncated, at most 0xFFFFFFFF.
    static DWORD LimitKilobytes(LONGLONG bytes);

    // The base part and the muxer (their failures reset the writer), then Initialise(0), the
    // format number (E_INVALIDARG for another container code) and the size limit.
    HRESULT SetFileFormatSettings(CPSDOM* settings) override;
    // The muxer's kilobytes times 1024; 0 without a muxer; -1 when the muxer cannot tell, which
    // is written to the log once until the muxer answers again.
    LONGLONG GetOutputSize() override;
    // The muxer's statistic value; 0 without a muxer, -1 when the muxer cannot tell.
    LONGLONG GetMuxerCounter() override;
    // E_POINTER without a muxer, else S_OK.
    HRESULT Validate() override;
};
