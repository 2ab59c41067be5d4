#pragma once
// The writer of the Windows Media containers: codes 1 (WMV), 8 (Nintendo) and 9 (ASF). Its muxer
// is the family's ASF/WMF writer filter (filter alias ID 32, "ZUVO ASF/WMF Writer" in the graph),
// which also encodes: Windows Media video reaches it uncompressed through the video stream's
// pass-through pin and Windows Media Audio through the audio stream's. For WMV output the writer
// first describes every stream to the filter as a profile (one record per stream). The output
// name keeps its extension.
#include "batchencoder/writers/FennorBEBaseWriter.h"

class CFennorBEWmfWriter : public CFennorBEBaseWriter {
public:
    CFennorBEWmfWriter(CZUVODSBaseObject* parent, HRESULT* result);

    // The base part and the muxer (their failures reset the writer), its profile interface, a
    // container code 1, 8 or 9 (else E_INVALIDARG) and the size limit.
    HRESULT SetFileFormatSettings(CPSDOM* settings) override;
    // The checks; for WMV the profile; then the base algorithm, whose single-pass video goes to
    // the muxer by a direct connection with the source's type first. S_FALSE for any success
    // other than S_OK.
    HRESULT Connect(IZUVOConnection* connection, long pass) override;
    LONGLONG GetOutputSize() override;
    LONGLONG GetMuxerCounter() override;
    // E_POINTER without a muxer; S_OK for exactly one video stream, else E_FAIL.
    HRESULT Validate() override;
    // E_POINTER without a muxer; S_FALSE when the muxer takes no notification; else S_OK.
    HRESULT NotifyMuxer() override;
    // Windows Media is encoded in a single pass: E_INVALIDARG.
    HRESULT CheckTwoPass() override;

    // The profile of a WMV job: the start, one record per video stream and per Windows Media
    // Audio stream, then the stream count, which must be at least 1.
    HRESULT MakeCommonWMFProfile(IZUVOConnection* connection);

protected:
    HRESULT ConnectVideoOutput(IPin** output, IPin** input, const CTQMediaType& upstreamType) override;
};
