#pragma once
// The base of the job sources: one source opens one input of a job on the batch encoder's
// graph (a media file, a DVD title or an audio CD track), builds one decode chain per stream
// request and hands the chain outputs on through its connection. A source is a child object of
// the encoder and works on the encoder's graph 0.
//
// The encoder calls, in this order: the constructor, SetFilterCLSIDs (the input's kind and the
// filters the media detector found), Open (path, the encoder's stream requests, the pass as
// mode, title and chapter), GetConnection; for the second pass of a two-pass job it compares
// GetPath with the input and calls Restart on the source that is still open instead of opening
// a new one.
//
// A request without a media type (StreamRequest::bNoMediaType) asks for the input's stream as it
// is: decoded when it is compressed, otherwise unchanged, with no frame rate, size or format
// conversion; the connection entry then carries the type the chain delivers.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <string>

#include "baseclasses/CritSec.h"
#include "batchencoder/job/ZUVOConnection.h"
#include "batchencoder/job/ZUVOStreamSelector.h"
#include "dshow/ZUVODSBCBaseObject.h"

class CZUVODSBCDecodersManager;

class CFennorBEBaseSource : public CZUVODSBaseObject {
public:
    ~CFennorBEBaseSource() override;

    // More streams after the requested ones (the DVD subpicture); S_FALSE when there are none.
    virtual HRESULT ConnectExtraStreams();
    // The base part of every source kind's Open: Reset, a copy of the requests, the path (at
    // least 2 characters, else E_INVALIDARG with the requests kept), mode, title and chapter.
    virtual HRESULT Open(const wchar_t* path, const StreamRequestList* requests, long mode, long title, long chapter);
    // Forgets the requests, the path and the streams and lets go of the filters; the filters
    // stay in the graph until the encoder clears it.
    virtual void Reset();
    virtual long GetMode();
    // Goes on with the second pass of a two-pass job on the open input.
    virtual HRESULT Restart() = 0;
    virtual HRESULT Reserved(INT_PTR argument);

    // The input's kind and the filters to create (GUID_NULL: none). A null argument is taken
    // as GUID_NULL.
    void SetFilterCLSIDs(const GUID* fileType, const GUID* fileSource, const GUID* splitter, const GUID* splitter2);
    // The entries of the built streams, owned by the source.
    IZUVOConnection* GetConnection() { return &m_connection; }
    // The opened path.
    std::wstring GetPath();

protected:
    // A child of parent without a graph of its own, taking its decoders from the encoder's
    // chooser (not owned).
    CFennorBEBaseSource(const wchar_t* name, CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                        HRESULT* result);

    CCritSec m_lock;
    long m_lTitle = -1;
    long m_lChapter = -1;
    StreamRequestList m_requests;
    std::wstring m_wsPath;
    long m_lMode = 0;
    CZUVOConnectonImpl m_connection;
    CZUVODSBCDecodersManager* m_pDecoders;
    GUID m_guidFileType = GUID_NULL;
    GUID m_guidFileSource = GUID_NULL;
    GUID m_guidSplitter = GUID_NULL;
    GUID m_guidSplitter2 = GUID_NULL;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pSourceFilter;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pSplitter;
    Microsoft::WRL::ComPtr<IBaseFilter> m_pUpstreamSplitter;
};
