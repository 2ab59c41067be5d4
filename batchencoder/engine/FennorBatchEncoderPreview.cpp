// Preview mode of the batch encoder: the preview player's renderer wrappers at the end of a
// graph of source, processor and preview writer for the one queued job, and that graph's
// transport.
#include "batchencoder/engine/FennorBatchEncoder.h"

#include <control.h>

#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCBaseAudioRenderer.h"
#include "dshow/ZUVODSBCEnhancedVideoRenderer.h"

namespace {

IMediaControl* MediaControlOf(CFennorGraph* graph)
{
    return graph ? *graph->GetMediaControl() : nullptr;
}

}  // namespace

void CFennorBatchEncoder::ForgetPreviewSegment()
{
    CAutoLock lock(m_csState);
    m_llPreviewStart = 0;
    m_llPreviewStop = -1;
}

void CFennorBatchEncoder::ReleasePreviewRenderers()
{
    // The wrappers' filters leave graph 0 with the wrappers' own routine, before the graph goes.
    if (m_pPreviewAudio)
        m_pPreviewAudio->ReleaseRenderer(true);
    if (m_pPreviewVideo)
        m_pPreviewVideo->ReleaseRenderer(true);
}

HRESULT CFennorBatchEncoder::SetPreviewRenderers(CZUVODSBCBaseAudioRenderer* audio,
                                                 CZUVODSBCEnhancedVideoRenderer* video)
{
    if (!IsPreview())
        return Fail(E_ACCESSDENIED, "Not a preview encoder");
    if (!audio && !video) {
        // Nothing may point at the wrappers once they are detached: the writer that holds them
        // goes with the rest of the build.
        ReleasePreviewRenderers();
        ResetRun();
        m_pPreviewAudio = nullptr;
        m_pPreviewVideo = nullptr;
        ForgetPreviewSegment();
        return S_OK;
    }
    m_pPreviewAudio = audio;
    m_pPreviewVideo = video;
    return PreparePreview();
}

HRESULT CFennorBatchEncoder::PreparePreview()
{
    if (!IsPreview())
        return Fail(E_ACCESSDENIED, "Not a preview encoder");
    IMediaControl* control = MediaControlOf(GetGraph(0));
    if (!control)
        return Fail(E_POINTER, "No graph to preview on");
    OAFilterState state = State_Stopped;
    HRESULT hr = control->GetState(0, &state);
    if (FAILED(hr))
        return Fail(hr, "Can't get the state of the preview graph");
    if (!m_pPreviewAudio && !m_pPreviewVideo)
        return E_INVALIDARG;
    if (state == State_Paused)
        return control->Run();
    if (state == State_Running)
        return S_OK;
    return BuildPreview();
}

HRESULT CFennorBatchEncoder::BuildPreview()
{
    ForgetPreviewSegment();
    ReleasePreviewRenderers();
    ResetRun();
    JobRecord* record = nullptr;
    {
        CAutoLock lock(m_csState);
        if (m_vQueue.size() != 1)
            return Fail(E_FAIL, "A preview shows one queued job; %u are queued", static_cast<unsigned>(m_vQueue.size()));
        record = m_vQueue.front().get();
    }
    CFennorBEJobEntry* job = record->GetJob();
    if (!job)
        return Fail(E_POINTER, "The queued job has no copy");
    // The writer's own failure, which says what is wrong with the job.
    HRESULT hr = CreateWriter(job);
    if (FAILED(hr))
        return hr;
    CFennorBEOneFileSource* file = job->GetSource(0);
    if (!file)
        return Fail(E_POINTER, "The job has no input file");
    // A preview shows the whole job in one go, whatever passes its conversion takes: the source
    // opens for a single pass, with the sound (a first pass would build the video only). The host
    // is told why the input did not open, not only that no source is there.
    hr = CreateSourceForFile(file, 0);
    if (FAILED(hr))
        return hr;
    hr = ConnectSegment(job, file, 0);
    if (FAILED(hr))
        return hr;
    CFennorBESourceSegment* segment = file->GetSegment(0);
    if (!segment)
        return Fail(E_POINTER, "The input file has no segment");
    const LONGLONG length = segment->GetLength();
    if (length < 0)
        return Fail(E_FAIL, "The segment has no length");
    LONGLONG start = 0;
    LONGLONG stop = 0;
    {
        CAutoLock lock(segment->m_lock);
        start = segment->rtStart;
        stop = segment->rtStop;
    }
    hr = m_pSource->SetStartStop(start, stop);
    if (FAILED(hr))
        return hr;
    CAutoLock lock(m_csState);
    m_llPreviewStart = start;
    m_llPreviewStop = stop;
    return hr;
}

HRESULT CFennorBatchEncoder::GetPreviewSegment(LONGLONG* start, LONGLONG* stop)
{
    if (!IsPreview())
        return E_ACCESSDENIED;
    if (!start || !stop)
        return E_POINTER;
    CAutoLock lock(m_csState);
    if (m_llPreviewStop < 0)
        return E_FAIL;
    *start = m_llPreviewStart;
    *stop = m_llPreviewStop;
    return S_OK;
}

HRESULT CFennorBatchEncoder::PreviewRun()
{
    CAutoLock lock(m_csState);
    if (!IsPreview())
        return Fail(E_ACCESSDENIED, "Not a preview encoder");
    IMediaControl* control = MediaControlOf(GetGraph(0));
    if (!control)
        return E_POINTER;
    OAFilterState state = State_Stopped;
    HRESULT hr = control->GetState(0, &state);
    if (FAILED(hr))
        return Fail(hr, "Can't get the state of the preview graph");
    if (state == State_Running)
        return S_OK;
    hr = control->Run();
    if (FAILED(hr))
        return Fail(hr, "The preview graph does not run");
    return S_OK;
}

HRESULT CFennorBatchEncoder::PreviewPause()
{
    CAutoLock lock(m_csState);
    if (!IsPreview())
        return Fail(E_ACCESSDENIED, "Not a preview encoder");
    IMediaControl* control = MediaControlOf(GetGraph(0));
    if (!control)
        return E_POINTER;
    HRESULT hr = control->Pause();
    if (FAILED(hr))
        return Fail(hr, "The preview graph does not pause");
    OAFilterState state = State_Stopped;
    return control->GetState(5, &state);
}

HRESULT CFennorBatchEncoder::PreviewStop()
{
    CAutoLock lock(m_csState);
    if (!IsPreview())
        return Fail(E_ACCESSDENIED, "Not a preview encoder");
    IMediaControl* control = MediaControlOf(GetGraph(0));
    if (!control)
        return E_POINTER;
    return control->Stop();
}
