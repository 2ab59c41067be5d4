// The video renderer wrapper in Wine graphs: renderer choice, connection of generated AVI video
// and of kit sources, the video window, aspect correction, full screen and windowless mode.
#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>

#include "RendererTestSupport.h"
#include "dshow/ZUVODSBCEnhancedVideoRenderer.h"
#include "dshow/ZUVODSBCFilterHelpers.h"

using namespace renderertest;

namespace {

// OLE Automation's true has all bits set, so a value from IVideoWindow has to be compared with -1
// and not with the Win32 TRUE, which is 1.
const long kOaTrue = -1;
const long kOaFalse = 0;

// The wrapper with its preference list narrowed to the renderers a test wants.
class NarrowedVideoRenderer : public CZUVODSBCEnhancedVideoRenderer {
public:
    // The base constructor runs first and reports through result. The narrowed list is assigned
    // after it, so it governs the renderers created later by Reinit, SetPreviewOptions or
    // SetClippingWindow.
    NarrowedVideoRenderer(CZUVODSBaseObject* parent, std::vector<CLSID> renderers, HRESULT* result)
        : CZUVODSBCEnhancedVideoRenderer(L"Narrowed video renderer", parent, result)
    {
        m_vRendererClsids = std::move(renderers);
    }
};

// Google Test builds a new fixture for each test, so each one starts with its own graph and host
// window. The renderers are locals of the test bodies and are therefore destroyed before the root
// whose address they were given.
class VideoRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, root.Result());
        ASSERT_NE(nullptr, host.Handle());
        // Gives each test the same starting point: the video processor cannot be inserted until a
        // test passes true here, as InsertsTheVideoProcessorWhenNothingElseConnects does.
        UseSiblings(false);
    }

    // Returns null when the file could not be written, so callers check the pin before using it.
    // The file is kept in the fixture because the graph reads from it after this method returns; a
    // second call in the same test would replace it.
    ComPtr<IPin> AviVideo(int width = 64, int height = 48)
    {
        mediafiles::AviSpec spec;
        spec.audio = false;
        spec.width = width;
        spec.height = height;
        spec.frames = 3;
        media = mediafiles::WriteAvi(spec);
        return media->Valid() ? ParsedOutput(root.FilterGraph(), media->Path(), kAviSplitter) : nullptr;
    }

    // Hands out a borrowed pointer that callers do not release. It needs a root with a graph.
    IVideoWindow* Window() { return *root.Graph()->GetVideoWindow(); }

    // Members are built in this order and destroyed in reverse. COM therefore has to stay first,
    // so that it is still up while the graph in root is torn down.
    ComScope com;
    HostWindow host;
    TestRoot root;
    std::unique_ptr<mediafiles::TempMediaFile> media;
};

TEST_F(VideoRendererTest, PreviewOptionsChooseVmr9AndHideTheWindowUntilConnected)
{
    // Starts as a failure, so the S_OK check below also proves that the constructor wrote its
    // result.
    HRESULT hr = E_FAIL;
    CZUVODSBCEnhancedVideoRenderer renderer(L"Video", &root, &hr);
    ASSERT_EQ(S_OK, hr);
    // Construction alone picks no renderer; the null GUID lasts until SetPreviewOptions creates
    // one.
    EXPECT_EQ(GUID_NULL, renderer.GetPreviewSettings().guidRenderer);
    EXPECT_EQ(ZUVO_VIDEO_WINDOW_STYLE, renderer.GetPreviewSettings().dwStyle);

    // A style of 0 asks for the default, which is recorded as the clipping variant and no longer
    // as the plain window style seen above.
    ASSERT_EQ(S_OK, renderer.SetPreviewOptions(host.Handle(), 0, 0, 0, 320, 240));
    EXPECT_EQ(CLSID_ZUVOVideoMixingRenderer9, renderer.GetPreviewSettings().guidRenderer);
    EXPECT_EQ(ZUVO_VIDEO_WINDOW_STYLE_CLIPPING, renderer.GetPreviewSettings().dwStyle);
    ComPtr<IBaseFilter> inGraph = FilterNamed(root.FilterGraph(), L"VideoRnd");
    EXPECT_EQ(renderer.GetRendererFilter(), inGraph.Get());
    EXPECT_FALSE(renderer.IsConnected());
    // Seeded with the opposite of the expected answer, so a call that leaves it untouched fails
    // the test.
    long visible = kOaTrue;
    ASSERT_EQ(S_OK, Window()->get_Visible(&visible));
    EXPECT_EQ(kOaFalse, visible);

    // A non-zero style is used as it is; the renderer is not created twice.
    IBaseFilter* first = renderer.GetRendererFilter();
    ASSERT_EQ(S_OK, renderer.SetPreviewOptions(host.Handle(), WS_CHILD, 5, 6, 100, 80));
    EXPECT_EQ(static_cast<LONG>(WS_CHILD), renderer.GetPreviewSettings().dwStyle);
    EXPECT_EQ(first, renderer.GetRendererFilter());
    EXPECT_EQ(1, CountFilters(root.FilterGraph()));

    // A renderer taken out of the graph by someone else is put back.
    ASSERT_EQ(S_OK, root.FilterGraph()->RemoveFilter(first));
    // The wrapper's own reference keeps the filter alive after the graph has let go of it, so
    // Reinit can add the same object again instead of creating another.
    ASSERT_EQ(S_OK, renderer.Reinit());
    EXPECT_EQ(ZUVO_FILTER_IN_GRAPH, IsFilterInGraph(root.FilterGraph(), first));
}

// Both sides must reach 24 pixels: 23 fails beside 600 in either position, while 24 x 24 is just
// enough. SetPreviewOptions itself accepts the small sizes, and each call on the shared renderer
// replaces the size of the one before.
TEST_F(VideoRendererTest, PreviewWindowSizeLimit)
{
    HRESULT hr = E_FAIL;
    CZUVODSBCEnhancedVideoRenderer renderer(L"Video", &root, &hr);
    const struct {
        LONG width, height;
        bool expected;
    } cases[] = {{23, 600, false}, {600, 23, false}, {24, 24, true}, {0, 0, false}, {320, 240, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(S_OK, renderer.SetPreviewOptions(host.Handle(), 0, 0, 0, c.width, c.height));
        EXPECT_EQ(c.expected, renderer.HasPreviewWindowSize()) << c.width << " x " << c.height;
    }
}

TEST_F(VideoRendererTest, ConnectsAviVideoAndFindsTheNamedWindow)
{
    HRESULT hr = E_FAIL;
    CZUVODSBCEnhancedVideoRenderer renderer(L"Video", &root, &hr);
    ComPtr<IPin> video = AviVideo();
    ASSERT_TRUE(video);
    // A non-null start value shows that the refused call clears the handle instead of leaving the
    // caller with a stale one.
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(E_ACCESSDENIED, renderer.GetVideoWindow(&window));
    EXPECT_EQ(nullptr, window);

    ASSERT_EQ(S_OK, renderer.SetPreviewOptions(host.Handle(), 0, 0, 0, 320, 240));
    // ConnectInput takes the address of a pin pointer, so it is given a raw copy while the ComPtr
    // keeps the reference.
    IPin* pin = video.Get();
    ASSERT_EQ(S_OK, renderer.ConnectInput(&pin));
    EXPECT_TRUE(renderer.IsConnected());
    // The renderer accepts this video directly, so no converting filter was needed between the
    // two.
    EXPECT_EQ(nullptr, renderer.GetInsertedFilter());

    // The caption is the 36-character text of a fresh GUID.
    const std::wstring name = renderer.GetWindowName();
    ASSERT_EQ(36u, name.size());
    // The groups have 8, 4, 4, 4 and 12 digits and no braces. The hyphens therefore fall at 8, 13,
    // 18 and 23, and 32 digits plus 4 hyphens make the 36 characters.
    for (size_t i = 0; i < name.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(L'-', name[i]);
        else
            EXPECT_TRUE(std::iswxdigit(name[i])) << i;
    }
    // Lets pending window messages run before the video window is looked up.
    PumpMessages();
    ASSERT_EQ(S_OK, renderer.GetVideoWindow(&window));
    EXPECT_EQ(host.Handle(), GetParent(window));
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    EXPECT_EQ(name, caption);
    long visible = kOaFalse;
    ASSERT_EQ(S_OK, Window()->get_Visible(&visible));
    EXPECT_EQ(kOaTrue, visible);

    // A mixing renderer letterboxes by itself.
    const LONG size[2] = {320, 240};
    EXPECT_EQ(S_OK, renderer.CorrectAspectRatio(nullptr, size));

    // Keeping the settings keeps the preview record; dropping them resets it.
    ASSERT_EQ(S_OK, renderer.ReleaseRenderer(true));
    EXPECT_EQ(nullptr, renderer.GetRendererFilter());
    // Without a renderer there is no caption to search for, so GetVideoWindow goes back to the
    // refusal it gave before the first connection.
    EXPECT_TRUE(renderer.GetWindowName().empty());
    EXPECT_EQ(host.Handle(), renderer.GetPreviewSettings().hOwner);
    EXPECT_EQ(E_ACCESSDENIED, renderer.GetVideoWindow(&window));
    // Releasing again with no renderer left still succeeds, and this time it clears the record.
    ASSERT_EQ(S_OK, renderer.ReleaseRenderer(false));
    EXPECT_EQ(nullptr, renderer.GetPreviewSettings().hOwner);
    EXPECT_EQ(0, renderer.GetPreviewSettings().lWidth);
    // The two filters left are the source side that AviVideo built; releasing the renderer does
    // not touch them.
    EXPECT_EQ(2, CountFilters(root.FilterGraph()));
}

// Starts the decoy program of this folder: a window of another process under `parent` with
// the caption; ends it when the object goes.
class DecoyWindow {
public:
    // Starts the program and waits until it reports its window, ends early or ten seconds pass.
    // The outcome is not thrown but left in Ready(), which the test must check.
    DecoyWindow(HWND parent, const std::wstring& caption)
    {
        // The process id keeps the event names of test programs running at the same time apart.
        const std::wstring suffix = std::to_wstring(GetCurrentProcessId());
        const std::wstring readyName = L"ZUVODecoyReady" + suffix;
        const std::wstring doneName = L"ZUVODecoyDone" + suffix;
        // Both are manual-reset events that start unsignalled. Once set they stay set, so a signal
        // given before the other side starts waiting is not lost.
        m_hReady = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        m_hDone = CreateEventW(nullptr, TRUE, FALSE, doneName.c_str());
        wchar_t path[MAX_PATH] = {};
        DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring program(path, length);
        program.erase(program.find_last_of(L'\\') + 1);
        program += L"zuvo_decoy_window.exe";
        // Window handles are valid across processes, so the parent can be passed as a decimal
        // number on the command line.
        const std::wstring handle = std::to_wstring(reinterpret_cast<UINT_PTR>(parent));
        // The path and the caption are quoted because either may hold spaces. The decoy gets the
        // parent, the caption and the two event names, in that order.
        std::wstring command = L"\"" + program + L"\" " + handle + L" \"" + caption + L"\" " + readyName + L" " + doneName;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // CreateProcessW may write into its command line, so it needs the string's own modifiable
        // buffer.
        if (CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &m_process)) {
            // Creating a child of our window sends messages to this thread: keep handing them on.
            HANDLE waits[2] = {m_hReady, m_process.hProcess};
            const DWORD end = GetTickCount() + 10000;
            // The signed difference survives the wrap of the tick counter: with end at 5 and the
            // counter still at 0xFFFFFFFB, it gives 10 milliseconds left.
            while (!m_bReady && static_cast<LONG>(end - GetTickCount()) > 0) {
                // Waits for either handle but also wakes for window messages and after 50 ms.
                // Those two cases match neither branch and simply lead to the pump. If both
                // handles are signalled, the lower index wins and the decoy counts as ready.
                const DWORD woken = MsgWaitForMultipleObjects(2, waits, FALSE, 50, QS_ALLINPUT);
                if (woken == WAIT_OBJECT_0)
                    m_bReady = true;
                else if (woken == WAIT_OBJECT_0 + 1)
                    break;
                PumpMessages(0);
            }
        }
    }
    // Asks the decoy to end, then waits up to ten seconds while pumping, because destroying a
    // child window can also send messages to this thread. If the time runs out, the process is not
    // terminated; only the handles are closed.
    ~DecoyWindow()
    {
        SetEvent(m_hDone);
        // The handle is null when the program could not be started, and then there is nothing to
        // wait for.
        if (m_process.hProcess) {
            const DWORD end = GetTickCount() + 10000;
            while (MsgWaitForMultipleObjects(1, &m_process.hProcess, FALSE, 50, QS_ALLINPUT) != WAIT_OBJECT_0 &&
                   static_cast<LONG>(end - GetTickCount()) > 0)
                PumpMessages(0);
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
        CloseHandle(m_hReady);
        CloseHandle(m_hDone);
    }
    // False when the program did not start, ended before its signal or took longer than ten
    // seconds.
    bool Ready() const { return m_bReady; }

private:
    HANDLE m_hReady = nullptr;
    HANDLE m_hDone = nullptr;
    PROCESS_INFORMATION m_process{};
    bool m_bReady = false;
};

// Shows that a matching caption under the right owner is not enough: GetVideoWindow must return
// the window of its own process.
TEST_F(VideoRendererTest, VideoWindowOfAnotherProcessIsNotTaken)
{
    HRESULT hr = E_FAIL;
    CZUVODSBCEnhancedVideoRenderer renderer(L"Video", &root, &hr);
    ComPtr<IPin> video = AviVideo();
    ASSERT_TRUE(video);
    ASSERT_EQ(S_OK, renderer.SetPreviewOptions(host.Handle(), 0, 0, 0, 320, 240));
    IPin* pin = video.Get();
    ASSERT_EQ(S_OK, renderer.ConnectInput(&pin));
    PumpMessages();
    HWND own = nullptr;
    // Taken before the decoy exists, so this is certain to be the renderer's window and can serve
    // as the reference below.
    ASSERT_EQ(S_OK, renderer.GetVideoWindow(&own));

    DecoyWindow decoy(host.Handle(), renderer.GetWindowName());
    ASSERT_TRUE(decoy.Ready());
    PumpMessages();
    // The decoy carries the caption under the same owner, ahead of the renderer's window.
    HWND first = FindWindowExW(host.Handle(), nullptr, nullptr, renderer.GetWindowName().c_str());
    ASSERT_NE(nullptr, first);
    DWORD firstProcess = 0;
    // Confirms the set-up: a search by caption alone does return the other process's window.
    // Without this the final comparison would prove nothing.
    GetWindowThreadProcessId(first, &firstProcess);
    EXPECT_NE(GetCurrentProcessId(), firstProcess);
    EXPECT_NE(own, first);

    HWND found = nullptr;
    ASSERT_EQ(S_OK, renderer.GetVideoWindow(&found));
    EXPECT_EQ(own, found);
}

// The source offers RGB24 first and RGB32 second, yet RGB32 is connected, so the wrapper's own
// order decides and not the order of the source.
TEST_F(VideoRendererTest, ConnectionPrefersTheFirstSubtypeOfItsOrder)
{
    HRESULT hr = E_FAIL;
    CZUVODSBCEnhancedVideoRenderer renderer(L"Video", &root, &hr);
    ComPtr<IPin> output =
        KitSourceOutput(root.FilterGraph(), {VideoType(MEDIASUBTYPE_RGB24, 64, 48, 24), VideoType(MEDIASUBTYPE_RGB32)});
    ASSERT_TRUE(output);
    ASSERT_EQ(S_OK, renderer.SetPreviewOptions(host.Handle(), 0, 0, 0, 320, 240));
    IPin* pin = output.Get();
    ASSERT_EQ(S_OK, renderer.ConnectInput(&pin));
    AM_MEDIA_TYPE used{};
    ASSERT_EQ(S_OK, output->ConnectionMediaType(&used));
    EXPECT_EQ(MEDIASUBTYPE_RGB32, used.subtype);
    // ConnectionMediaType returns a copy whose format block belongs to the caller.
    FreeMediaType(used);
}

TEST_F(VideoRendererTest, InsertsTheVideoProcessorWhenNothingElseConnects)
{
    // A subtype the renderer does not take directly, as the first failed attempt below shows.
    const GUID mpeg2 = {0xe06d8026, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
    HRESULT hr = E_FAIL;
    CZUVODSBCEnhancedVideoRenderer renderer(L"Video", &root, &hr);
    ComPtr<IPin> output = KitSourceOutput(root.FilterGraph(), {VideoType(mpeg2)});
    ASSERT_TRUE(output);
    ASSERT_EQ(S_OK, renderer.SetPreviewOptions(host.Handle(), 0, 0, 0, 320, 240));
    IPin* pin = output.Get();

    // Without the processor module nothing connects, and the failure is reported.
    EXPECT_TRUE(FAILED(renderer.ConnectInput(&pin)));
    EXPECT_FALSE(renderer.IsConnected());

    UseSiblings(true);
    // The same renderer and pin are used again, so the failed attempt must have left both
    // unconnected and usable.
    ASSERT_EQ(S_OK, renderer.ConnectInput(&pin));
    EXPECT_TRUE(renderer.IsConnected());
    ComPtr<IBaseFilter> processor = FilterNamed(root.FilterGraph(), L"ZUVO Video Processor");
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor.Get(), renderer.GetInsertedFilter());
    // Checks the upstream half of the chain: the source pin feeds the processor, not the renderer.
    ComPtr<IPin> processorInput = FirstInput(processor.Get());
    EXPECT_EQ(output.Get(), PeerOf(processorInput.Get()).Get());

    ASSERT_EQ(S_OK, renderer.ReleaseRenderer(false));
    EXPECT_FALSE(FilterNamed(root.FilterGraph(), L"ZUVO Video Processor"));
    // Releasing also removes the inserted processor, so only the kit source remains.
    EXPECT_EQ(1, CountFilters(root.FilterGraph()));
}

TEST_F(VideoRendererTest, FallsBackAlongThePreferenceList)
{
    // Without the mixing renderers the EVR is next, and an EVR gets no mixer set-up.
    HRESULT hr = E_FAIL;
    NarrowedVideoRenderer evr(&root, {CLSID_ZUVOEnhancedVideoRenderer, CLSID_ZUVOOldVideoRenderer}, &hr);
    ASSERT_EQ(S_OK, evr.Reinit());
    EXPECT_EQ(CLSID_ZUVOEnhancedVideoRenderer, evr.GetPreviewSettings().guidRenderer);
    EXPECT_TRUE(FilterNamed(root.FilterGraph(), L"VideoRnd"));
    // Both wrappers use the same graph, so the first renderer is taken out before the second
    // wrapper is tried.
    evr.ReleaseRenderer(false);

    // A list whose every candidate fails reports the creation failure.
    const CLSID missing = {0x1234, 0x5678, 0x9abc, {1, 2, 3, 4, 5, 6, 7, 8}};
    NarrowedVideoRenderer none(&root, {missing}, &hr);
    // The error of COM object creation comes through unchanged instead of being replaced by a
    // general failure.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, none.Reinit());
    EXPECT_EQ(GUID_NULL, none.GetPreviewSettings().guidRenderer);
    EXPECT_EQ(nullptr, none.GetRendererFilter());
}

TEST_F(VideoRendererTest, OldVideoRendererCorrectsTheAspectItself)
{
    HRESULT hr = E_FAIL;
    NarrowedVideoRenderer renderer(&root, {CLSID_ZUVOOldVideoRenderer}, &hr);
    ComPtr<IPin> video = AviVideo(720, 576);
    ASSERT_TRUE(video);
    ASSERT_EQ(S_OK, renderer.SetPreviewOptions(host.Handle(), 0, 0, 0, 400, 400));
    IPin* pin = video.Get();
    ASSERT_EQ(S_OK, renderer.ConnectInput(&pin));
    ComPtr<IBasicVideo2> basic(*root.Graph()->GetBasicVideo2());
    ASSERT_TRUE(basic);

    // 720 x 576 fitted into 400 x 400: 400 x 320, centred.
    const LONG square[2] = {400, 400};
    // Width is the tighter side: 400 / 720 is about 0.556 and 400 / 576 about 0.694. The smaller
    // factor gives 576 x 0.556 = 320 rows, leaving (400 - 320) / 2 = 40 above the picture.
    ASSERT_EQ(S_OK, renderer.CorrectAspectRatio(nullptr, square));
    LONG left = -1, top = -1, width = -1, height = -1;
    ASSERT_EQ(S_OK, basic->GetDestinationPosition(&left, &top, &width, &height));
    EXPECT_EQ(0, left);
    EXPECT_EQ(40, top);
    EXPECT_EQ(400, width);
    EXPECT_EQ(320, height);

    // A window that already matches within a pixel is left as it is.
    const LONG matching[2] = {721, 577};
    ASSERT_EQ(S_OK, renderer.CorrectAspectRatio(nullptr, matching));
    // The values of the previous fit are still there. A new fit into 721 x 577 would have moved
    // the top to about 0 and the height to about 577, so these prove that nothing was set.
    ASSERT_EQ(S_OK, basic->GetDestinationPosition(&left, &top, &width, &height));
    EXPECT_EQ(40, top);
    EXPECT_EQ(320, height);

    // Full screen needs the monitor configuration of VMR-9.
    EXPECT_TRUE(FAILED(renderer.SetFullScreen(TRUE, host.Handle())));
    // Starts as TRUE, so the check shows that the refused switch is really reported as not full
    // screen.
    BOOL full = TRUE;
    ASSERT_EQ(S_OK, renderer.GetFullScreen(&full));
    EXPECT_FALSE(full);
}

TEST_F(VideoRendererTest, FullScreenRoundTrip)
{
    HRESULT hr = E_FAIL;
    CZUVODSBCEnhancedVideoRenderer renderer(L"Video", &root, &hr);
    ComPtr<IPin> video = AviVideo();
    ASSERT_TRUE(video);
    ASSERT_EQ(S_OK, renderer.SetPreviewOptions(host.Handle(), 0, 0, 0, 320, 240));
    IPin* pin = video.Get();
    ASSERT_EQ(S_OK, renderer.ConnectInput(&pin));
    EXPECT_EQ(E_POINTER, renderer.GetFullScreen(nullptr));

    // No drain window was ever given.
    EXPECT_EQ(E_HANDLE, renderer.SetFullScreen(TRUE, nullptr));
    ASSERT_EQ(S_OK, renderer.SetFullScreen(TRUE, host.Handle()));
    BOOL full = FALSE;
    ASSERT_EQ(S_OK, renderer.GetFullScreen(&full));
    EXPECT_TRUE(full);
    // Entering again while already in full screen succeeds without doing anything, which S_FALSE
    // tells apart from a real switch.
    EXPECT_EQ(S_FALSE, renderer.SetFullScreen(TRUE, host.Handle()));
    long style = 0;
    ASSERT_EQ(S_OK, Window()->get_WindowStyle(&style));
    // In full screen the window is no longer a child of the host.
    EXPECT_EQ(0, style & WS_CHILD);
    HWND window = nullptr;
    // A renderer exists here, so the result differs from the E_ACCESSDENIED given when there is
    // none.
    EXPECT_EQ(E_FAIL, renderer.GetVideoWindow(&window));

    // Leaving needs no drain window, unlike entering.
    ASSERT_EQ(S_OK, renderer.SetFullScreen(FALSE, nullptr));
    ASSERT_EQ(S_OK, renderer.GetFullScreen(&full));
    EXPECT_FALSE(full);
    ASSERT_EQ(S_OK, Window()->get_WindowStyle(&style));
    // Masked, because the window may carry further style bits beyond the ones the wrapper sets.
    EXPECT_EQ(ZUVO_VIDEO_WINDOW_STYLE, style & ZUVO_VIDEO_WINDOW_STYLE);
    PumpMessages();
    EXPECT_EQ(S_OK, renderer.GetVideoWindow(&window));
    // Leaving runs its sequence even when not in full screen.
    EXPECT_EQ(S_OK, renderer.SetFullScreen(FALSE, nullptr));
}

TEST_F(VideoRendererTest, WindowlessModeDrawsIntoTheClippingWindow)
{
    HRESULT hr = E_FAIL;
    CZUVODSBCEnhancedVideoRenderer renderer(L"Video", &root, &hr);
    RECT destination = {0, 0, 320, 240};

    // Outside windowless mode the drawing operations are refused.
    EXPECT_EQ(E_POINTER, renderer.SetVideoPosition(nullptr, &destination));
    // With no windowless mode to leave, a null window is refused. The same call at the end of this
    // test succeeds because the mode is on by then.
    EXPECT_EQ(E_ACCESSDENIED, renderer.SetClippingWindow(nullptr));
    ASSERT_EQ(S_OK, renderer.SetPreviewOptions(host.Handle(), 0, 0, 0, 320, 240));
    // The result tells the two states apart: E_POINTER above means no renderer yet, E_ACCESSDENIED
    // means a renderer that is not windowless.
    EXPECT_EQ(E_ACCESSDENIED, renderer.SetVideoPosition(nullptr, &destination));
    EXPECT_EQ(E_ACCESSDENIED, renderer.DisplayModeChanged());
    // Drops the windowed renderer, so the next call builds one for windowless mode.
    renderer.ReleaseRenderer(false);

    // This comes before the connection because VMR-9 takes its rendering mode only while its pins
    // are unconnected.
    ASSERT_EQ(S_OK, renderer.SetClippingWindow(host.Handle()));
    EXPECT_TRUE(renderer.IsWindowless());
    EXPECT_EQ(CLSID_ZUVOVideoMixingRenderer9, renderer.GetPreviewSettings().guidRenderer);
    ComPtr<IPin> video = AviVideo();
    ASSERT_TRUE(video);
    IPin* pin = video.Get();
    ASSERT_EQ(S_OK, renderer.ConnectInput(&pin));
    EXPECT_TRUE(renderer.IsConnected());
    // In windowless mode the renderer has no window of its own, so no caption is generated.
    EXPECT_TRUE(renderer.GetWindowName().empty());
    // The preview window places the video at its position with its size.
    EXPECT_EQ(S_OK, renderer.SetPreviewOptions(host.Handle(), 0, 40, 30, 200, 150));
    ComPtr<IVMRWindowlessControl9> control;
    // Asks the filter itself, to see what actually reached it and not what the wrapper recorded.
    ASSERT_EQ(S_OK, renderer.GetRendererFilter()->QueryInterface(IID_IVMRWindowlessControl9,
                                                                 reinterpret_cast<void**>(control.GetAddressOf())));
    RECT source = {}, placed = {};
    ASSERT_EQ(S_OK, control->GetVideoPosition(&source, &placed));
    EXPECT_EQ(40, placed.left);
    EXPECT_EQ(30, placed.top);
    // The options give a position and a size, the control a rectangle: 40 + 200 = 240 and 30 + 150
    // = 180.
    EXPECT_EQ(240, placed.right);
    EXPECT_EQ(180, placed.bottom);
    EXPECT_EQ(S_OK, renderer.SetVideoPosition(nullptr, &destination));
    HDC dc = GetDC(host.Handle());
    EXPECT_EQ(S_OK, renderer.RepaintVideo(host.Handle(), dc));
    ReleaseDC(host.Handle(), dc);
    // The call reaches the renderer's windowless control (Wine's VMR-9 does not implement it).
    const HRESULT modeChanged = renderer.DisplayModeChanged();
    EXPECT_TRUE(modeChanged == S_OK || modeChanged == E_NOTIMPL) << std::hex << modeChanged;
    const LONG size[2] = {320, 240};
    // S_FALSE says there was nothing to correct here, whereas the windowed mixing renderer
    // answered S_OK.
    EXPECT_EQ(S_FALSE, renderer.CorrectAspectRatio(nullptr, size));

    // Keeping the settings keeps windowless mode for the next renderer.
    ASSERT_EQ(S_OK, renderer.ReleaseRenderer(true));
    EXPECT_TRUE(renderer.IsWindowless());
    // The new renderer is set up from the kept settings, without another SetClippingWindow call.
    ASSERT_EQ(S_OK, renderer.Reinit());
    EXPECT_EQ(CLSID_ZUVOVideoMixingRenderer9, renderer.GetPreviewSettings().guidRenderer);

    // Ending windowless mode also gives up the renderer and its recorded choice.
    ASSERT_EQ(S_OK, renderer.SetClippingWindow(nullptr));
    EXPECT_FALSE(renderer.IsWindowless());
    EXPECT_EQ(nullptr, renderer.GetRendererFilter());
    EXPECT_EQ(GUID_NULL, renderer.GetPreviewSettings().guidRenderer);
}

TEST_F(VideoRendererTest, WindowlessModeTakesOnlyVmr9)
{
    // The EVR is refused for windowless drawing; VMR-7 and the old renderer are never tried.
    const struct {
        // The expected errors differ because the EVR is created and then refused, while the second
        // list has no candidate that is tried at all, which leaves the general failure.
        std::vector<CLSID> renderers;
        HRESULT expected;
    } cases[] = {{{CLSID_ZUVOEnhancedVideoRenderer}, E_NOTIMPL},
                 {{CLSID_ZUVOVideoMixingRenderer7, CLSID_ZUVOOldVideoRenderer}, E_FAIL}};
    for (const auto& c : cases) {
        HRESULT hr = E_FAIL;
        NarrowedVideoRenderer renderer(&root, c.renderers, &hr);
        EXPECT_EQ(c.expected, renderer.SetClippingWindow(host.Handle()));
        EXPECT_FALSE(FilterNamed(root.FilterGraph(), L"VideoRnd"));
        // A refused renderer is not kept, so asking again refuses again instead of putting it
        // into the graph unconfigured.
        EXPECT_EQ(nullptr, renderer.GetRendererFilter());
        EXPECT_EQ(c.expected, renderer.Reinit());
        EXPECT_FALSE(FilterNamed(root.FilterGraph(), L"VideoRnd"));
        RECT destination = {0, 0, 10, 10};
        // No renderer is held, so the answer is the same as before any was created.
        EXPECT_EQ(E_POINTER, renderer.SetVideoPosition(nullptr, &destination));
    }
}

// A missing graph does not stop construction; it shows only when an operation needs it. Creating a
// renderer then gives E_FAIL, while ReSet and SetFullScreen give E_POINTER.
TEST_F(VideoRendererTest, WithoutAGraphNothingIsCreated)
{
    TestRoot bare(false);
    HRESULT hr = E_FAIL;
    CZUVODSBCEnhancedVideoRenderer renderer(L"Video", &bare, &hr);
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(E_FAIL, renderer.Reinit());
    EXPECT_EQ(E_FAIL, renderer.SetPreviewOptions(host.Handle(), 0, 0, 0, 320, 240));
    EXPECT_EQ(E_POINTER, renderer.ReSet());
    EXPECT_EQ(E_POINTER, renderer.SetFullScreen(TRUE, host.Handle()));
    // Both the pin and the graph are missing in this call.
    IPin* none = nullptr;
    EXPECT_EQ(E_POINTER, renderer.ConnectInput(&none));
    EXPECT_FALSE(renderer.IsConnected());
}

} // namespace
