/*
 * Sets up the MPEG muxer for one output file and reads its figures back. SetFileFormatSettings has
 * the base class set up the muxer, then starts it, picks its output format and hands over the size
 * limit, stopping at the first step that fails. The two methods that read back take the same lock
 * and ask the muxer for the interface they need on each call, so no interface pointer is kept
 * between calls.
 */
#include "batchencoder/writers/FennorBEMpegWriter.h"

#include "base/ZUVOFilterAliases.h"
#include "batchencoder/writers/FennorBEMuxerInterfaces.h"
#include "settings/FennorBECmEnumerations.h"

using Microsoft::WRL::ComPtr;

CFennorBEMpegWriter::CFennorBEMpegWriter(CZUVODSBaseObject* parent, HRESULT* result)
    : CFennorBEBaseWriter(L"CFennorBEMpegWriter", parent, result)
{
    m_guidMuxer = ZUVOFilterAliasId(ZUVOFilterAlias::MpegMuxer);
    m_wsExtension = L".mpg";
}

DWORD CFennorBEMpegWriter::FormatNumber(long container)
{
    switch (container) {
    case FennorBEContainer::MPEG1:
        return 1;
    case FennorBEContainer::VCD:
        return 2;
    case FennorBEContainer::MPEG2:
        return 3;
    case FennorBEContainer::SVCD:
        return 4;
    case FennorBEContainer::MVCD:
        return 5;
    case FennorBEContainer::DVD:
        return 6;
    // Both transport stream codes share one muxer format, so the number can't be turned back into
    // a container code.
    case FennorBEContainer::MPEG2TS:
    case FennorBEContainer::MPEGTSHD:
        return 7;
    default:
        return 0;
    }
}

// Zero and negative limits give 0, which the muxer takes as no limit. Otherwise the division
// rounds down: 1,000,000 bytes become 976.
DWORD CFennorBEMpegWriter::LimitKilobytes(LONGLONG bytes)
{
    // A limit of 4 TiB or more stays the largest the muxer takes instead of wrapping round.
    const LONGLONG kilobytes = bytes > 0 ? bytes / 1024 : 0;
    return kilobytes > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(kilobytes);
}

HRESULT CFennorBEMpegWriter::SetFileFormatSettings(CPSDOM* settings)
{
    CAutoLock lock(m_csLock);
    // Comes first, since the steps below use m_pMuxer and m_pSettings.
    HRESULT hr = SetUpMuxer(settings, ZUVOFilterAliasId(ZUVOFilterAlias::MpegMuxer), L"ZUVO Mpeg muxer");
    if (FAILED(hr))
        return hr;
    ComPtr<IFennorMpegMuxerSetup> setup;
    hr = m_pMuxer.As(&setup);
    if (FAILED(hr))
        return Fail(hr, "The MPEG muxer has no setup interface");
    if (FAILED(hr = setup->Initialise(0)))
        return Fail(hr, "The MPEG muxer can't start");
    const long container = m_pSettings->eContainerFormat.GetValue();
    const DWORD format = FormatNumber(container);
    if (format == 0)
        return Fail(E_INVALIDARG, "Container format %ld is no MPEG container", container);
    if (FAILED(hr = setup->SetFormat(format)))
        return Fail(hr, "The MPEG muxer refuses format %lu", format);
    if (FAILED(hr = setup->SetMaxSizeKB(LimitKilobytes(GetFileSizeLimit(m_pSettings->llSplittingSize.value)))))
        return Fail(hr, "The MPEG muxer refuses the size limit");
    return S_OK;
}

LONGLONG CFennorBEMpegWriter::GetOutputSize()
{
    CAutoLock lock(m_csLock);
    if (!m_pMuxer)
        return 0;
    ComPtr<IFennorMpegMuxerSetup> setup;
    DWORD kilobytes = 0;
    HRESULT hr = m_pMuxer.As(&setup);
    if (SUCCEEDED(hr))
        hr = setup->GetOutputSizeKB(&kilobytes);
    // Good answers pass through here too, so that a later failure counts as new.
    if (FAILED(FailOnce(m_hrLastSizeFailure, hr, "The MPEG muxer can't tell the bytes written")))
        return -1;
    // Widened before multiplying: 4,194,304 kilobytes are 4 GiB, which would wrap to 0 in 32 bits.
    return static_cast<LONGLONG>(kilobytes) * 1024;
}

LONGLONG CFennorBEMpegWriter::GetMuxerCounter()
{
    CAutoLock lock(m_csLock);
    if (!m_pMuxer)
        return 0;
    ComPtr<IFennorMpegMuxerStatistics> statistics;
    const HRESULT hr = m_pMuxer.As(&statistics);
    if (FAILED(hr)) {
        Fail(hr, "The MPEG muxer has no statistics");
        return -1;
    }
    LONGLONG value = 0;
    statistics->GetCounter(&value, 0);
    return value;
}

HRESULT CFennorBEMpegWriter::Validate()
{
    return ValidateStreams(true);
}
