/*
 * Puts two container formats on top of CFennorBEBaseWriter: the constructors choose the muxer and
 * the extension, and streams, pins and file name are left to the base. SetFileFormatSettings has
 * to run first because it creates m_pMuxer, which Validate and Connect need. For AVI the output
 * file must also be set before Connect, since CheckConnect calls Validate and that asks the muxer
 * for its file name.
 */
#include "batchencoder/writers/FennorBEAviWriter.h"

#include <uuids.h>

#include "base/ZUVOFilterAliases.h"
#include "batchencoder/writers/FennorBEMuxerInterfaces.h"

using Microsoft::WRL::ComPtr;

// ---- CFennorBEAviWriter

CFennorBEAviWriter::CFennorBEAviWriter(CZUVODSBaseObject* parent, HRESULT* result)
    : CFennorBEBaseWriter(L"CFennorBEAviWriter", parent, result)
{
    m_guidMuxer = ZUVOFilterAliasId(ZUVOFilterAlias::AviMuxer);
    m_wsExtension = L".avi";
}

HRESULT CFennorBEAviWriter::SetFileFormatSettings(CPSDOM* settings)
{
    CAutoLock lock(m_csLock);
    HRESULT hr = SetUpMuxer(settings, ZUVOFilterAliasId(ZUVOFilterAlias::AviMuxer), L"ZUVO Avi Writer");
    if (FAILED(hr))
        return hr;
    // A failure from here on leaves the copied settings and the muxer in place, unlike one inside
    // SetUpMuxer.
    ComPtr<IFennorMuxerSizeLimit> limit;
    hr = m_pMuxer.As(&limit);
    if (FAILED(hr))
        return Fail(hr, "The AVI muxer has no size limit");
    hr = limit->SetMaxFileSize(GetFileSizeLimit(m_pSettings->llSplittingSize.value));
    if (FAILED(hr))
        return Fail(hr, "The AVI muxer refuses the size limit");
    return S_OK;
}

HRESULT CFennorBEAviWriter::Connect(IZUVOConnection* connection, long pass)
{
    CAutoLock lock(m_csLock);
    // S_FALSE means already connected, so a repeated call ends here without looking at the video
    // again.
    const HRESULT checked = CheckConnect(connection);
    if (checked != S_OK)
        return checked;
    if (connection->GetCount(&MEDIATYPE_Video) == 0)
        return Fail(E_INVALIDARG, "The connection carries no video");
    return CFennorBEBaseWriter::Connect(connection, pass);
}

LONGLONG CFennorBEAviWriter::GetOutputSize()
{
    CAutoLock lock(m_csLock);
    return 0;
}

LONGLONG CFennorBEAviWriter::GetMuxerCounter()
{
    CAutoLock lock(m_csLock);
    return 0;
}

HRESULT CFennorBEAviWriter::OnJobFinished()
{
    CAutoLock lock(m_csLock);
    return S_OK;
}

HRESULT CFennorBEAviWriter::Validate()
{
    CAutoLock lock(m_csLock);
    if (!m_pMuxer)
        return E_POINTER;
    if (m_vVideoStreams.size() != 1)
        return E_FAIL;
    ComPtr<IFileSinkFilter2> sink;
    HRESULT hr = m_pMuxer.As(&sink);
    if (FAILED(hr))
        return hr;
    LPOLESTR name = nullptr;
    hr = sink->GetCurFile(&name, nullptr);
    // The caller owns the returned string; CoTaskMemFree accepts null, so this also fits a failed
    // call.
    CoTaskMemFree(name);
    return hr;
}

HRESULT CFennorBEAviWriter::NotifyMuxer()
{
    return S_FALSE;
}

// ---- CFennorBEFlvWriter

CFennorBEFlvWriter::CFennorBEFlvWriter(CZUVODSBaseObject* parent, HRESULT* result)
    : CFennorBEBaseWriter(L"CFennorBEFlvWriter", parent, result)
{
    m_guidMuxer = ZUVOFilterAliasId(ZUVOFilterAlias::FlvMuxer);
    m_wsExtension = L".flv";
}

HRESULT CFennorBEFlvWriter::SetFileFormatSettings(CPSDOM* settings)
{
    return SetUpMuxer(settings, ZUVOFilterAliasId(ZUVOFilterAlias::FlvMuxer), L"ZUVO FLV Muxer");
}

LONGLONG CFennorBEFlvWriter::GetOutputSize()
{
    CAutoLock lock(m_csLock);
    return -1;
}

LONGLONG CFennorBEFlvWriter::GetMuxerCounter()
{
    CAutoLock lock(m_csLock);
    return -1;
}

HRESULT CFennorBEFlvWriter::Validate()
{
    // No video stream passes too; the base Connect then numbers the audio inputs from 0.
    return ValidateStreams(m_vVideoStreams.size() <= 1);
}
