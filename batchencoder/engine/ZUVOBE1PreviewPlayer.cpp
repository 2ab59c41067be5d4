/*
 * Plays one job document as a preview: opening it makes an encoder with a single queued job, hangs
 * an audio and a video renderer wrapper on the end of its graph and builds that graph without
 * starting it. Transport calls then go to the encoder, position calls to the graph's own
 * interfaces, and window, volume and image calls to the wrappers. The host counts positions from
 * zero at the start of the job's segment while the graph counts in source time, so SetPosition and
 * GetPosition convert between the two. One recursive lock, m_csLock, guards the encoder and the
 * wrappers; the private helpers that take no lock rely on their caller to hold it.
 */
#include "batchencoder/engine/ZUVOBE1PreviewPlayer.h"

#include <vfwmsgs.h>
#include <wrl/client.h>

#include <new>

#include "batchencoder/engine/FennorBatchEncoder.h"
#include "batchencoder/job/FennorBEJobEntry.h"
#include "batchencoder/job/RegisterBatchEncoderClasses.h"
#include "com/ComBoundary.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCBaseAudioRenderer.h"
#include "dshow/ZUVODSBCEnhancedVideoRenderer.h"
#include "dshow/ZUVODSBCMediaType.h"
#include "dshow/ZUVODSBCPinHelpers.h"
#include "dshow/ZUVODSBCPolling.h"
#include "dshow/ZUVODSBCUtils.h"
#include "player/ZUVOCurrentImage.h"

using Microsoft::WRL::ComPtr;

namespace {

const wchar_t kAudioRendererName[] = L"BaseAudioRenderer for CZUVOBE1PreviewPlayer";
const wchar_t kVideoRendererName[] = L"CZUVODSBCEnhancedVideoRendererr";
// The state query: this many questions, for this long at most.
constexpr int kStateQueries = 100;
constexpr DWORD kStateWaitMs = 1000;

// OAFilterState is a plain integer type, so a value outside the three known states can arrive and
// needs the default answer.
long EngineState(OAFilterState state)
{
    switch (state) {
    case State_Stopped: return ZUVO_ENGINE_STOPPED;
    case State_Paused: return ZUVO_ENGINE_PAUSED;
    case State_Running: return ZUVO_ENGINE_RUNNING;
    default: return ZUVO_ENGINE_OTHER;
    }
}

}  // namespace

// The result pointer may be null. A failure already in it ends the construction early; the members
// are then still empty, which the destructor copes with.
CZUVOBE1PreviewPlayer::CZUVOBE1PreviewPlayer(HRESULT* result)
{
    if (result && FAILED(*result))
        return;
    if (result)
        *result = S_OK;
    RegisterBatchEncoderClasses();
    ReleaseAll();
}

CZUVOBE1PreviewPlayer::~CZUVOBE1PreviewPlayer()
{
    ReleaseAll();
}

// Takes the preview down from any stage, also a half-finished open, since each member may be
// empty. Callers that hold m_csLock already can call it because the lock is recursive.
void CZUVOBE1PreviewPlayer::ReleaseAll()
{
    CAutoLock lock(m_csLock);
    if (m_pEncoder) {
        // The graph stops before its renderers are taken out. The result is ignored because the
        // teardown has to go on in either case.
        m_pEncoder->PreviewStop();
        // The encoder's build, the preview writer among it, goes before the wrappers it points at.
        m_pEncoder->SetPreviewRenderers(nullptr, nullptr);
    }
    // The wrappers were constructed with a raw pointer to the encoder, so they go first and the
    // encoder last.
    m_pAudioRenderer.reset();
    m_pVideoRenderer.reset();
    m_pEncoder.reset();
}

// ---------------------------------------------------------------- opening

HRESULT CZUVOBE1PreviewPlayer::OpenFile(const wchar_t* path)
{
    CAutoLock lock(m_csLock);
    // Taken after m_csLock and held for the whole build. Code that needs both locks must keep this
    // order, or two threads can block each other.
    CAutoLock building(ZUVOGraphBuildingLock());
    // An exception, such as a failed allocation, becomes a failure code here, inside the scope of
    // both locks.
    return GuardCom([&] { return OpenJob(path); });
}

// A failed step returns at once and leaves what was made so far in the members; the next open,
// Close or the destructor releases it through ReleaseAll.
HRESULT CZUVOBE1PreviewPlayer::OpenJob(const wchar_t* text)
{
    // The old preview goes first, so a failed open does not bring it back. The fresh encoder also
    // starts with an empty queue, which matters because the preview build accepts exactly one
    // queued job.
    ReleaseAll();
    HRESULT constructed = S_OK;
    m_pEncoder.reset(new (std::nothrow) CFennorBatchEncoder(&constructed, 1));
    if (!m_pEncoder)
        return E_OUTOFMEMORY;
    // An encoder without its graph previews nothing: the host learns why (the graph's or the
    // decoder chooser's failure), not later that there is no graph.
    if (FAILED(constructed))
        return constructed;
    HRESULT hr = S_OK;
    {
        // This entry lives only to the end of the block. The graph is built later, from the job
        // that the encoder's queue record holds.
        CFennorBEJobEntry job;
        hr = LoadJobEntry(&job, text);
        if (FAILED(hr))
            return hr;
        hr = m_pEncoder->AddJob(&job);
        if (FAILED(hr))
            return hr;
    }
    HRESULT created = S_OK;
    m_pAudioRenderer.reset(new (std::nothrow) CZUVODSBCBaseAudioRenderer(kAudioRendererName, m_pEncoder.get(), &created));
    if (!m_pAudioRenderer)
        return E_OUTOFMEMORY;
    if (FAILED(created))
        return created;
    // The same result variable serves both wrappers: this point is reached only while it still
    // holds a success code.
    m_pVideoRenderer.reset(
        new (std::nothrow) CZUVODSBCEnhancedVideoRenderer(kVideoRendererName, m_pEncoder.get(), &created));
    if (!m_pVideoRenderer)
        return E_OUTOFMEMORY;
    if (FAILED(created))
        return created;
    // As for the playback engine: Wine's Video Mixing Renderers keep the Direct3D device of every
    // graph that presented video and cannot copy their current image; its old Video Renderer
    // draws with GDI. Windowless video needs VMR-9, next in the list.
    if (ZUVOIsWinePlatform())
        m_pVideoRenderer->SetRendererPreference({CLSID_ZUVOOldVideoRenderer, CLSID_ZUVOVideoMixingRenderer9,
                                                 CLSID_ZUVOVideoMixingRenderer7, CLSID_ZUVOEnhancedVideoRenderer});
    // The new graph is stopped, so this call goes through to the full build: writer, source,
    // connections and the segment's range. The renderer preference has to be set before it.
    hr = m_pEncoder->SetPreviewRenderers(m_pAudioRenderer.get(), m_pVideoRenderer.get());
    // Other success codes are folded into S_OK, so a caller that compares with S_OK is not misled.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CZUVOBE1PreviewPlayer::OpenAudioCD(const wchar_t*, long)
{
    return E_NOTIMPL;
}

HRESULT CZUVOBE1PreviewPlayer::OpenDVD(const wchar_t*, long)
{
    return E_NOTIMPL;
}

HRESULT CZUVOBE1PreviewPlayer::Close()
{
    // Under the lock: the media player's worker may still poll the engine while it closes.
    ReleaseAll();
    // Closing with nothing open succeeds too, and a failed stop during the teardown is not
    // reported.
    return S_OK;
}

const GUID* CZUVOBE1PreviewPlayer::GetEngineType()
{
    return &GUID_ZUVOBE1PreviewPlayerEngine;
}

// ---------------------------------------------------------------- transport

HRESULT CZUVOBE1PreviewPlayer::Run()
{
    CAutoLock lock(m_csLock);
    // E_ACCESSDENIED is this engine's answer to a transport or position call while no encoder
    // exists.
    return m_pEncoder ? m_pEncoder->PreviewRun() : E_ACCESSDENIED;
}

HRESULT CZUVOBE1PreviewPlayer::Stop()
{
    CAutoLock lock(m_csLock);
    return m_pEncoder ? m_pEncoder->PreviewStop() : E_ACCESSDENIED;
}

HRESULT CZUVOBE1PreviewPlayer::StopWhenReady()
{
    return Stop();
}

HRESULT CZUVOBE1PreviewPlayer::Pause()
{
    CAutoLock lock(m_csLock);
    return m_pEncoder ? m_pEncoder->PreviewPause() : E_ACCESSDENIED;
}

// Hands out borrowed pointers without a reference: they hold only while the caller keeps m_csLock,
// which keeps ReleaseAll from taking the graph away. Pass null for seeking when only the control
// interface is needed; when it is asked for, its absence fails the call.
HRESULT CZUVOBE1PreviewPlayer::GraphControls(IMediaControl** control, IMediaSeeking** seeking)
{
    if (!m_pEncoder)
        return E_ACCESSDENIED;
    CFennorGraph* graph = m_pEncoder->GetGraph(0);
    *control = graph ? *graph->GetMediaControl() : nullptr;
    if (seeking)
        *seeking = graph ? *graph->GetMediaSeeking() : nullptr;
    if (!*control || (seeking && !*seeking))
        return E_POINTER;
    return S_OK;
}

// Gives the range in source time that the last complete build stored. It fails while there is
// none, so the arithmetic of the callers does not run on an unset range.
HRESULT CZUVOBE1PreviewPlayer::Segment(LONGLONG* start, LONGLONG* stop)
{
    return m_pEncoder ? m_pEncoder->GetPreviewSegment(start, stop) : E_ACCESSDENIED;
}

// Holds m_csLock for the whole wait, so other calls into the player can be held up for about a
// second while the graph changes state.
HRESULT CZUVOBE1PreviewPlayer::GetState(long* state)
{
    CAutoLock lock(m_csLock);
    if (!state)
        return E_POINTER;
    IMediaControl* control = nullptr;
    HRESULT hr = GraphControls(&control, nullptr);
    if (FAILED(hr))
        return hr;
    // 100 questions of up to 10 ms: a graph in transition is waited for a second at most, counted
    // on the clock, as each question lasts up to a timer tick on Windows.
    OAFilterState current = State_Stopped;
    const CZUVODSBCDeadline deadline(kStateWaitMs);
    for (int query = 0; query < kStateQueries; ++query) {
        hr = control->GetState(10, &current);
        if (FAILED(hr))
            return hr;
        // Intermediate is a success code, so the failure check above lets it through and it is
        // handled here.
        if (hr == VFW_S_STATE_INTERMEDIATE) {
            if (deadline.Passed())
                break;
            Sleep(0);
        }
    }
    *state = EngineState(current);
    // When the wait runs out, the intermediate code goes back to the caller together with the
    // state last seen.
    return hr;
}

// Seeks to a position counted from the segment's start. Everything that can be checked is checked
// before the graph is stopped, so an early failure leaves playback undisturbed.
HRESULT CZUVOBE1PreviewPlayer::SetPosition(LONGLONG position)
{
    CAutoLock lock(m_csLock);
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    HRESULT hr = GraphControls(&control, &seeking);
    if (FAILED(hr))
        return hr;
    LONGLONG start = 0;
    LONGLONG stop = 0;
    if (FAILED(hr = Segment(&start, &stop)))
        return hr;
    if (position < 0)
        position = 0;
    // With a segment from 200 to 500, a request for 350 is cut to 300 and seeks to 500, the
    // segment's end; a request for 100 seeks to 300.
    if (position > stop - start)
        position = stop - start;
    // As in the playback engine, the position is set with the graph stopped and its state
    // restored afterwards: a seek that flushes a playing graph can leave a GStreamer parser's
    // stream thread waiting, and the next Stop would not return.
    OAFilterState state = State_Stopped;
    if (FAILED(hr = control->GetState(0, &state)))
        return hr;
    if (state != State_Stopped && FAILED(hr = control->Stop()))
        return hr;
    LONGLONG current = start + position;
    // The stop position is sent again with every seek, so that playback still ends at the
    // segment's end. SetPositions takes both values by pointer and may write to them, hence the
    // locals.
    LONGLONG end = stop;
    hr = seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_AbsolutePositioning);
    // The state comes back even when the seek failed; otherwise a bad seek would leave a playing
    // preview stopped. A graph that was stopped before stays stopped.
    HRESULT restored = S_OK;
    if (state == State_Paused)
        restored = control->Pause();
    else if (state == State_Running)
        restored = control->Run();
    // The seek's failure comes before a failure to restore the state, as it is the cause the
    // caller asked about.
    if (FAILED(hr))
        return hr;
    return FAILED(restored) ? restored : S_OK;
}

HRESULT CZUVOBE1PreviewPlayer::GetPosition(LONGLONG* position)
{
    CAutoLock lock(m_csLock);
    if (!position)
        return E_POINTER;
    *position = 0;
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    HRESULT hr = GraphControls(&control, &seeking);
    if (FAILED(hr))
        return hr;
    LONGLONG start = 0;
    LONGLONG stop = 0;
    if (FAILED(hr = Segment(&start, &stop)))
        return hr;
    LONGLONG current = 0;
    if (FAILED(hr = seeking->GetCurrentPosition(&current)))
        return hr;
    // Back from source time to the host's count: in a segment from 200 to 500, the graph's 350 is
    // reported as 150. A value before the start gives 0 and one past the end gives 300, so the
    // position does not exceed GetDuration's answer.
    current -= start;
    if (current < 0)
        current = 0;
    if (current > stop - start)
        current = stop - start;
    *position = current;
    return S_OK;
}

HRESULT CZUVOBE1PreviewPlayer::GetDuration(LONGLONG* duration)
{
    CAutoLock lock(m_csLock);
    if (!duration)
        return E_POINTER;
    *duration = 0;
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    // Neither interface is used below; the call makes the duration fail, as the position does,
    // when the graph cannot be controlled or sought.
    HRESULT hr = GraphControls(&control, &seeking);
    if (FAILED(hr))
        return hr;
    LONGLONG start = 0;
    LONGLONG stop = 0;
    // The length is that of the job's segment, not of the whole input file: 200 to 500 gives 300.
    if (FAILED(hr = Segment(&start, &stop)))
        return hr;
    *duration = stop - start;
    return S_OK;
}

HRESULT CZUVOBE1PreviewPlayer::SetPlaySpeed(double)
{
    CAutoLock lock(m_csLock);
    return E_NOTIMPL;
}

// The fixed 1.0 matches SetPlaySpeed, which refuses every change.
HRESULT CZUVOBE1PreviewPlayer::GetPlaySpeed(double* rate)
{
    CAutoLock lock(m_csLock);
    if (!rate)
        return E_POINTER;
    *rate = 1.0;
    return S_OK;
}

HRESULT CZUVOBE1PreviewPlayer::ReservedSlot14(long)
{
    return E_NOTIMPL;
}

// ---------------------------------------------------------------- window and volume

HRESULT CZUVOBE1PreviewPlayer::SetPreviewOptions(HWND owner, long style, long x, long y, long width, long height)
{
    CAutoLock lock(m_csLock);
    // S_FALSE here and in the calls below means that no renderer wrapper exists. It passes a
    // FAILED test, and the values given are not kept for a later open.
    return m_pVideoRenderer ? m_pVideoRenderer->SetPreviewOptions(owner, style, x, y, width, height) : S_FALSE;
}

HRESULT CZUVOBE1PreviewPlayer::CorrectAspectRatio(const long size[2])
{
    CAutoLock lock(m_csLock);
    if (!m_pVideoRenderer)
        return S_FALSE;
    // Starts empty and is not used afterwards; a reference that the wrapper stores here is
    // released on return.
    ComPtr<IBaseFilter> decoder;
    return m_pVideoRenderer->CorrectAspectRatio(decoder.GetAddressOf(), size);
}

HRESULT CZUVOBE1PreviewPlayer::SetFullScreen(BOOL fullScreen, HWND drain)
{
    CAutoLock lock(m_csLock);
    if (!m_pVideoRenderer)
        return S_FALSE;
    const HRESULT hr = m_pVideoRenderer->SetFullScreen(fullScreen, drain);
    // Success codes are folded into S_OK, which leaves S_FALSE with the single meaning of no video
    // renderer.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CZUVOBE1PreviewPlayer::IsFullScreen(BOOL* fullScreen)
{
    CAutoLock lock(m_csLock);
    if (!fullScreen)
        return E_POINTER;
    *fullScreen = FALSE;
    if (!m_pVideoRenderer)
        return S_FALSE;
    // The wrapper's result is not passed on; if it writes nothing, the answer stays FALSE.
    m_pVideoRenderer->GetFullScreen(fullScreen);
    return S_OK;
}

HRESULT CZUVOBE1PreviewPlayer::GetVolume(long* volume)
{
    CAutoLock lock(m_csLock);
    return m_pAudioRenderer ? m_pAudioRenderer->GetVolume(volume) : S_FALSE;
}

HRESULT CZUVOBE1PreviewPlayer::SetVolume(long volume)
{
    CAutoLock lock(m_csLock);
    return m_pAudioRenderer ? m_pAudioRenderer->SetVolume(volume) : S_FALSE;
}

HRESULT CZUVOBE1PreviewPlayer::GetBalance(long* balance)
{
    CAutoLock lock(m_csLock);
    return m_pAudioRenderer ? m_pAudioRenderer->GetBalance(balance) : S_FALSE;
}

HRESULT CZUVOBE1PreviewPlayer::SetBalance(long balance)
{
    CAutoLock lock(m_csLock);
    return m_pAudioRenderer ? m_pAudioRenderer->SetBalance(balance) : S_FALSE;
}

// ---------------------------------------------------------------- streams: one of each, not chosen

HRESULT CZUVOBE1PreviewPlayer::SelectAudioStream(long)
{
    CAutoLock lock(m_csLock);
    return S_OK;
}

HRESULT CZUVOBE1PreviewPlayer::GetAudioStreamCount(long*)
{
    CAutoLock lock(m_csLock);
    return S_OK;
}

HRESULT CZUVOBE1PreviewPlayer::GetAudioStreamInfo(long, long*, long*, long*, long*, long*)
{
    CAutoLock lock(m_csLock);
    return S_OK;
}

HRESULT CZUVOBE1PreviewPlayer::SelectSubpictureStream(long)
{
    CAutoLock lock(m_csLock);
    return E_NOTIMPL;
}

HRESULT CZUVOBE1PreviewPlayer::GetSubpictureStreamCount(long*)
{
    CAutoLock lock(m_csLock);
    return S_OK;
}

HRESULT CZUVOBE1PreviewPlayer::GetSubpictureStreamInfo(long, long*, long*, long*, long*, long*)
{
    CAutoLock lock(m_csLock);
    return S_OK;
}

// ---------------------------------------------------------------- current image

HRESULT CZUVOBE1PreviewPlayer::GetBasicVideo(IBasicVideo2** basicVideo)
{
    CAutoLock lock(m_csLock);
    if (!basicVideo)
        return E_POINTER;
    // Done before the checks that can fail, so that a failure leaves null behind and not a
    // released pointer.
    if (*basicVideo) {
        (*basicVideo)->Release();
        *basicVideo = nullptr;
    }
    if (!m_pEncoder)
        return E_ACCESSDENIED;
    CFennorGraph* graph = m_pEncoder->GetGraph(0);
    IBasicVideo2* held = graph ? *graph->GetBasicVideo2() : nullptr;
    if (!held)
        return E_POINTER;
    // The graph object keeps its own reference; this one is for the caller to release.
    held->AddRef();
    *basicVideo = held;
    return S_OK;
}

// Needs m_csLock held by the caller, and gives it a reference to release. Success also proves that
// m_pVideoRenderer is set, which both image methods rely on when they use it without a check of
// their own.
HRESULT CZUVOBE1PreviewPlayer::ImageSource(IBasicVideo** video)
{
    if (!m_pEncoder)
        return E_ACCESSDENIED;
    if (!m_pVideoRenderer || !m_pVideoRenderer->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The renderer's own interface first: Wine's graph manager forwards only a few interface
    // kinds to its filters.
    if (IBaseFilter* renderer = m_pVideoRenderer->GetRendererFilter()) {
        if (SUCCEEDED(renderer->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(video))))
            return S_OK;
    }
    // Has to start as null, since GetBasicVideo releases whatever it finds there. The reference it
    // returns moves on to the caller as the base interface, with no further AddRef.
    IBasicVideo2* graphVideo = nullptr;
    HRESULT hr = GetBasicVideo(&graphVideo);
    if (FAILED(hr))
        return hr;
    *video = graphVideo;
    return S_OK;
}


HRESULT CZUVOBE1PreviewPlayer::GetCurrentImageInfo(long* size, long* width, long* height, long* aspectX,
                                                   long* aspectY, long* bitsPerPixel)
{
    CAutoLock lock(m_csLock);
    // bitsPerPixel is not part of this check and is passed on as it came.
    if (!size || !width || !height || !aspectX || !aspectY)
        return E_POINTER;
    ComPtr<IBasicVideo> video;
    HRESULT hr = ImageSource(video.GetAddressOf());
    if (FAILED(hr))
        return hr;
    return ZUVOCurrentImageInfo(video.Get(), m_pVideoRenderer->GetRendererFilter(), size, width, height, aspectX,
                                aspectY, bitsPerPixel);
}

HRESULT CZUVOBE1PreviewPlayer::GetCurrentImage(BYTE* buffer, long, long rowCount, long pitch)
{
    CAutoLock lock(m_csLock);
    if (!buffer)
        return E_POINTER;
    // A negative pitch, the usual sign for rows stored bottom-up, is refused before the renderer
    // is asked; zero is passed on.
    if (pitch < 0)
        return E_INVALIDARG;
    ComPtr<IBasicVideo> video;
    HRESULT hr = ImageSource(video.GetAddressOf());
    if (FAILED(hr))
        return hr;
    return ZUVOCopyCurrentImage(video.Get(), m_pVideoRenderer->GetRendererFilter(), buffer, rowCount, pitch);
}

// ---------------------------------------------------------------- windowless video

HRESULT CZUVOBE1PreviewPlayer::SetVideoClippingWindow(HWND window)
{
    CAutoLock lock(m_csLock);
    return m_pVideoRenderer ? m_pVideoRenderer->SetClippingWindow(window) : S_FALSE;
}

HRESULT CZUVOBE1PreviewPlayer::SetVideoPosition(const RECT* source, const RECT* destination)
{
    CAutoLock lock(m_csLock);
    return m_pVideoRenderer ? m_pVideoRenderer->SetVideoPosition(source, destination) : S_FALSE;
}

HRESULT CZUVOBE1PreviewPlayer::RepaintVideo(HWND window, HDC dc)
{
    CAutoLock lock(m_csLock);
    return m_pVideoRenderer ? m_pVideoRenderer->RepaintVideo(window, dc) : S_FALSE;
}

HRESULT CZUVOBE1PreviewPlayer::DisplayModeChanged()
{
    CAutoLock lock(m_csLock);
    return m_pVideoRenderer ? m_pVideoRenderer->DisplayModeChanged() : S_FALSE;
}

HRESULT CZUVOBE1PreviewPlayer::GetVideoWindowHandle(HWND* window)
{
    CAutoLock lock(m_csLock);
    if (!window)
        return E_POINTER;
    // Without a renderer the caller's handle keeps its value; otherwise it is cleared before the
    // wrapper is asked.
    if (!m_pVideoRenderer)
        return S_FALSE;
    *window = nullptr;
    return m_pVideoRenderer->GetVideoWindow(window);
}
