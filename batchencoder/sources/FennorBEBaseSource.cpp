#include "batchencoder/sources/FennorBEBaseSource.h"

CFennorBEBaseSource::CFennorBEBaseSource(const wchar_t* name, CZUVODSBaseObject* parent,
                                         CZUVODSBCDecodersManager* decoders, HRESULT* result)
    : CZUVODSBaseObject(name, parent, result, false), m_pDecoders(decoders)
{
}

CFennorBEBaseSource::~CFennorBEBaseSource() = default;

HRESULT CFennorBEBaseSource::ConnectExtraStreams()
{
    return S_FALSE;
}

HRESULT CFennorBEBaseSource::Open(const wchar_t* path, const StreamRequestList* requests, long mode, long title,
                                  long chapter)
{
    CAutoLock lock(m_lock);
    Reset();
    if (requests) {
        HRESULT hr = m_requests.Assign(*requests);
        if (FAILED(hr)) {
            LogError(hr, ZUVODSBCLogTypeName<CFennorBEBaseSource>(), "Can't copy the stream requests");
            return hr;
        }
    }
    if (!path || !path[0] || !path[1]) {
        LogError(E_INVALIDARG, ZUVODSBCLogTypeName<CFennorBEBaseSource>(), "No input path");
        return E_INVALIDARG;
    }
    m_wsPath = path;
    m_lMode = mode;
    m_lTitle = title;
    m_lChapter = chapter;
    return S_OK;
}

void CFennorBEBaseSource::Reset()
{
    CAutoLock lock(m_lock);
    m_requests.Clear();
    m_wsPath.clear();
    m_lTitle = -1;
    m_lChapter = -1;
    m_lMode = 0;
    m_pSplitter.Reset();
    m_pUpstreamSplitter.Reset();
    m_pSourceFilter.Reset();
}

long CFennorBEBaseSource::GetMode()
{
    CAutoLock lock(m_lock);
    return m_lMode;
}

HRESULT CFennorBEBaseSource::Reserved(INT_PTR)
{
    return E_NOTIMPL;
}

void CFennorBEBaseSource::SetFilterCLSIDs(const GUID* fileType, const GUID* fileSource, const GUID* splitter,
                                          const GUID* splitter2)
{
    m_guidFileType = fileType ? *fileType : GUID_NULL;
    m_guidFileSource = fileSource ? *fileSource : GUID_NULL;
    m_guidSplitter = splitter ? *splitter : GUID_NULL;
    m_guidSplitter2 = splitter2 ? *splitter2 : GUID_NULL;
}

std::wstring CFennorBEBaseSource::GetPath()
{
    CAutoLock lock(m_lock);
    return m_wsPath;
}
