/*
 * Sets up the MP4 muxer for a job and passes the job's chapter marks and tags to it, while the
 * base writer does the stream handling and the connecting. SetFileFormatSettings has to succeed
 * first, because it creates the muxer that the later operations query for their interfaces;
 * without one, chapters, tags and validation answer E_POINTER. The container format chosen there
 * decides both the muxer's flavour and the extension that the base writer puts on the output file.
 */
#include "batchencoder/writers/FennorBEMp4Writer.h"

#include "base/ZUVOFilterAliases.h"
#include "batchencoder/engine/FennorBEOutputName.h"
#include "batchencoder/writers/FennorBEMuxerInterfaces.h"
#include "settings/FennorBECmEnumerations.h"

using Microsoft::WRL::ComPtr;

namespace {

std::wstring WideFromAnsi(const std::string& text)
{
    // MultiByteToWideChar fails for a length of 0, so empty text is answered before the call.
    if (text.empty())
        return std::wstring();
    // The first call only measures. The explicit length leaves out the terminator, so "mp4" gives
    // 3 characters; a failed conversion gives 0 and ends as an empty string.
    const int length = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// The chosen texts of a segment: the comment's where it has entries, else the segment's.
struct Tags {
    std::string artist;
    std::string title;
    std::string comment;
};

// Every segment of every input file of the job, in order, null entries skipped.
template <class Visit>
void ForEachSegment(CFennorBEJobEntry* job, Visit visit)
{
    const unsigned long files = job->GetSourceCount();
    for (unsigned long f = 0; f < files; ++f) {
        CFennorBEOneFileSource* file = job->GetSource(f);
        // A null file counts as having no segments, so files with 2 segments, null and 1 segment
        // give three visits.
        const unsigned long segments = file ? file->GetSegmentCount() : 0;
        for (unsigned long s = 0; s < segments; ++s) {
            if (CFennorBESourceSegment* segment = file->GetSegment(s))
                visit(*segment);
        }
    }
}

}  // namespace

CFennorBEMp4Writer::CFennorBEMp4Writer(CZUVODSBaseObject* parent, HRESULT* result)
    : CFennorBEBaseWriter(L"CFennorBEMp4Writer", parent, result)
{
    m_guidMuxer = ZUVOFilterAliasId(ZUVOFilterAlias::Mp4Muxer);
}

HRESULT CFennorBEMp4Writer::SetFileFormatSettings(CPSDOM* settings)
{
    CAutoLock lock(m_csLock);
    HRESULT hr = SetUpMuxer(settings, ZUVOFilterAliasId(ZUVOFilterAlias::Mp4Muxer), L"MP4 Writer");
    if (FAILED(hr))
        return hr;
    ComPtr<IFennorMp4MuxerSetup> setup;
    hr = m_pMuxer.As(&setup);
    if (FAILED(hr)) {
        Reset();
        return Fail(hr, "The MP4 muxer has no setup interface");
    }
    // Passes a success through unchanged; a failure resets the writer before it is logged and
    // returned.
    auto resetOn = [&](HRESULT result, const char* what) {
        if (SUCCEEDED(result))
            return result;
        Reset();
        return Fail(result, "%s", what);
    };
    const long container = m_pSettings->eContainerFormat.GetValue();
    switch (container) {
    case FennorBEContainer::MP4: {
        const std::wstring extension = WideFromAnsi(m_pSettings->sFileExt.GetValue());
        // The extension goes into the output's path: a plain extension only.
        if (!IsPlainFileExtension(extension))
            return resetOn(E_INVALIDARG, "The file extension is not a plain extension");
        // The base writer expects the extension with its dot: "mp4" becomes ".mp4", and ".mp4"
        // stays as it is.
        m_wsExtension = !extension.empty() && extension[0] == L'.' ? extension : L"." + extension;
        hr = resetOn(setup->SetFlavour(1), "The MP4 muxer refuses the MP4 flavour");
        if (SUCCEEDED(hr))
            hr = resetOn(setup->SetHintTracks(m_pSettings->bMP4UseHintTracks.value ? 1 : 0),
                         "The MP4 muxer refuses the hint tracks");
        break;
    }
    case FennorBEContainer::PSP:
        m_wsExtension = L".MP4";
        hr = resetOn(setup->SetFlavour(3), "The MP4 muxer refuses the PSP flavour");
        break;
    case FennorBEContainer::GPP3: {
        HRESULT status = S_OK;
        const long specification = m_pSettings->e3GPPSpecification.GetValue(&status);
        if (FAILED(status))
            return resetOn(E_INVALIDARG, "No 3GPP specification is chosen");
        // The specification's value is handed to the muxer unchanged as its flavour; 4 also
        // selects .3g2, any other value .3gp.
        hr = resetOn(setup->SetFlavour(static_cast<DWORD>(specification)), "The MP4 muxer refuses the 3GPP flavour");
        m_wsExtension = specification == 4 ? L".3g2" : L".3gp";
        break;
    }
    default:
        return Fail(E_INVALIDARG, "Container format %ld is no MP4 container", container);
    }
    // A refused flavour has already reset the writer and so deleted m_pSettings; going on would
    // read the splitting size through a null pointer.
    if (FAILED(hr))
        return hr;
    const LONGLONG limit = GetFileSizeLimit(m_pSettings->llSplittingSize.value);
    // A limit of 0 means none, and the muxer is then not told of any.
    if (limit > 0 && FAILED(hr = setup->SetMaxFileSize(limit)))
        return Fail(hr, "The MP4 muxer refuses the size limit");
    return S_OK;
}

HRESULT CFennorBEMp4Writer::Connect(IZUVOConnection* connection, long pass)
{
    CAutoLock lock(m_csLock);
    const HRESULT checked = CheckConnect(connection);
    // Compared with S_OK rather than tested with FAILED, because CheckConnect answers S_FALSE once
    // the writer is connected and a repeated call must stop there too.
    return checked != S_OK ? checked : CFennorBEBaseWriter::Connect(connection, pass);
}

HRESULT CFennorBEMp4Writer::SetChapters(CFennorBEJobEntry* job)
{
    CAutoLock lock(m_csLock);
    if (!job || !m_pMuxer)
        return Fail(E_POINTER, "No job or no muxer");
    ComPtr<IFennorMp4MuxerSetup> setup;
    HRESULT hr = m_pMuxer.As(&setup);
    if (FAILED(hr))
        return Fail(hr, "The MP4 muxer has no setup interface");
    if (job->GetSourceCount() == 0)
        return Fail(E_INVALIDARG, "The job has no input file");
    ForEachSegment(job, [&](CFennorBESourceSegment& segment) {
        // The bookmarks of a segment end at the first null pointer; no count is asked for.
        for (unsigned long b = 0; const LONGLONG* bookmark = segment.GetBookmark(b); ++b)
            setup->AddChapter(*bookmark);
    });
    return S_FALSE;
}

HRESULT CFennorBEMp4Writer::SetMetadata(CFennorBEJobEntry* job)
{
    if (!job)
        return Fail(E_POINTER, "No job");
    const CFennorMediaComment& comment = job->GetMediaComment();
    unsigned long entries = 0;
    // The choice is all or nothing: a job comment holding only a title sends that title with an
    // empty artist and comment, even when the segments have their own.
    const bool fromComment = SUCCEEDED(comment.GetCount(&entries)) && entries > 0;
    Tags given;
    if (fromComment) {
        char buffer[260];
        for (auto key : {std::make_pair("artist", &given.artist), std::make_pair("title", &given.title),
                         std::make_pair("comment", &given.comment)}) {
            // Cleared for each key, so that a lookup that succeeds without writing cannot repeat
            // the previous key's text.
            buffer[0] = '\0';
            *key.second = SUCCEEDED(comment.GetValue(key.first, buffer, sizeof(buffer))) ? buffer : "";
        }
    }
    ComPtr<IFennorMp4MuxerTags> tags;
    HRESULT hr = m_pMuxer ? m_pMuxer.As(&tags) : E_POINTER;
    if (FAILED(hr))
        return Fail(hr, "The MP4 muxer takes no tags");
    if (job->GetSourceCount() == 0)
        return Fail(E_INVALIDARG, "The job has no input file");
    ForEachSegment(job, [&](CFennorBESourceSegment& segment) {
        Tags sent = given;
        if (!fromComment) {
            // The segment's lock covers only the copying of its three texts and is released before
            // the muxer is called.
            CAutoLock segmentLock(segment.m_lock);
            sent = {segment.cMetaArtist, segment.cMetaTitle, segment.cMetaComment};
        }
        tags->SetArtist(sent.artist.c_str());
        tags->SetTitle(sent.title.c_str());
        tags->SetComment(sent.comment.c_str());
    });
    return S_OK;
}

HRESULT CFennorBEMp4Writer::OnJobFinished()
{
    CAutoLock lock(m_csLock);
    return S_OK;
}

HRESULT CFennorBEMp4Writer::Validate()
{
    // No video stream or one fits, two give E_FAIL; the number of audio streams is not limited
    // here. CheckConnect relies on this answer as well.
    return ValidateStreams(m_vVideoStreams.size() < 2);
}
