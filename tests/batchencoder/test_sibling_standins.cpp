// The stand-ins of the batch encoder's sibling modules, as the component loader finds them in
// the tests' "siblings" folder: each answers its alias with its private interface at the slots
// the batch encoder calls, runs in real Wine graphs doing its job, and records the calls it got
// where a test reads them after the graph is gone.
#include "SiblingTestSupport.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>

#include "TempFolder.h"
#include "batchencoder/processor/ZUVOProcessorSiblingInterfaces.h"
#include "batchencoder/writers/FennorBEMuxerInterfaces.h"
#include "dshow/SiblingInterfaces.h"
#include "tests/support/standins/PcmFrames.h"
#include "tests/support/standins/StandInCallLog.h"

using namespace siblingtest;
using ::testing::ElementsAre;

namespace {

struct ModuleRow {
    // Not a class ID in itself: AliasId turns it into the ID that CreateById takes.
    unsigned long alias;
    // The bare file name. The first test compares it with the module the filter came from, and
    // TearDown joins it to the siblings folder to find the loaded module.
    const wchar_t* file;
    const IID* face;  // a private interface the stand-in answers, or null
    int inputs;
    int outputs;
};

const ModuleRow kModules[] = {
    {0x25, L"ZUVOVideoResizer.ax", &IID_IVideoProcessorAspect, 1, 1},
    {0x13, L"ZUVOFrameRateCorrector.ax", &IID_IFrameRateCorrectorControl, 1, 1},
    {0x20, L"ZUVODeinterlacer.ax", nullptr, 1, 1},
    {0x37, L"ZUVOVideoEnhancer.ax", &IID_IVideoEnhancerControl, 1, 1},
    {0x38, L"ZUVORotateFilter.ax", &IID_IVideoRotatorControl, 1, 1},
    {0x39, L"ZUVODimensional.ax", &IID_IVideo3DControl, 1, 1},
    {0x40, L"ZUVOStabilisationFilter.ax", &IID_IVideoStabilisationControl, 1, 1},
    {0x11, L"ZUVOAudioTransform.ax", &IID_IAudioTransformControl, 1, 1},
    {0x08, L"ZUVOMpegDc.ax", nullptr, 2, 1},
    {0x0A, L"ZUVODVDSource.ax", &IID_IFennorDiscOpen, 0, 0},
    {0x09, L"ZUVOMVRSource.ax", &IID_IFennorDiscOpen, 0, 0},
    {0x19, L"ZUVOCDASource.ax", &IID_IFennorDiscOpen, 0, 0},
    {0x24, L"ZUVOMPEGDemuxer.ax", &IID_IFileSourceFilter, 0, 0},
    {0x1B, L"ZUVOTestRenderer.ax", &IID_IFileSinkFilter2, 1, 0},
    {0x02, L"ZUVOAviWriterMS.ax", &__uuidof(IFennorMuxerSizeLimit), 4, 0},
    {0x05, L"ZUVOAudioWriter.ax", &__uuidof(IFennorAudioWriterTags), 1, 0},
    {0x2C, L"ZUVOFLVMuxer.ax", &IID_IFileSinkFilter2, 2, 0},
};

// Calls slot `slot` of an interface's table with the arguments, as the batch encoder does.
template <typename... Args>
HRESULT CallSlot(IUnknown* face, int slot, Args... arguments)
{
    using Operation = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Args...);
    // A COM interface pointer points at an object whose first field is the address of its method
    // table. Slots count from 0 and IUnknown takes 0 to 2, so an interface derived directly from
    // it has its first own method at slot 3. The slot isn't checked against the table's length.
    void** table = *reinterpret_cast<void***>(face);
    // The interface pointer goes first, as the hidden object argument of a COM method. The
    // parameter types are deduced from the arguments, so a caller has to spell them exactly as the
    // method expects: 320L for a long, 741376LL for a 64-bit size. A plain int in the second case
    // would build a call with the wrong argument width.
    return reinterpret_cast<Operation>(table[slot])(face, arguments...);
}

// The Y of BT.601 studio range, as the stand-ins convert RGB to YUV.
int Luma(int r, int g, int b)
{
    // The weights are scaled by 256, the 128 rounds before the shift, and 16 is the level of
    // black. Black gives (128 >> 8) + 16 = 16; white gives (220 * 255 + 128) >> 8 = 219, plus 16 =
    // 235.
    return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
}

// Every test leaves no object of any stand-in module alive.
class SiblingStandIns : public SiblingTest {
protected:
    // Runs after the test body has returned, when its graphs and ComPtr locals have already been
    // released, so an object still counted by a module was leaked.
    void TearDown() override
    {
        for (const ModuleRow& row : kModules) {
            HMODULE module = GetModuleHandleW((SiblingFolder() + L"\\" + row.file).c_str());
            auto canUnload = module ? reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(module, "DllCanUnloadNow"))
                                    : nullptr;
            // Null when the test didn't load this module, or when it has no such export; there is
            // nothing to ask then.
            if (canUnload) {
                // DllCanUnloadNow returns S_OK when no object or lock is left and S_FALSE
                // otherwise. A failed expectation doesn't end the loop, so one run names all the
                // modules that still hold objects.
                EXPECT_EQ(S_OK, canUnload()) << testing::PrintToString(std::wstring(row.file));
            }
        }
        SiblingTest::TearDown();
    }
};

}  // namespace

// Goes through the table twice, first with the siblings folder on the search paths and then
// without it. The second pass proves that the successes of the first came from that folder and not
// from classes installed on the machine.
TEST_F(SiblingStandIns, EachLoadsByItsAliasFromTheSiblingsFolderOnly)
{
    for (const ModuleRow& row : kModules) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.file)));
        // Starts as a failure so that a CreateById that left it unwritten couldn't pass. The
        // second loop starts from S_OK for the same reason, as it expects a failure.
        HRESULT hr = E_FAIL;
        ComPtr<IBaseFilter> filter = CreateById(AliasId(row.alias), &hr);
        ASSERT_EQ(S_OK, hr);
        EXPECT_EQ(row.file, ModuleOf(filter.Get()));
        // Rows with a null face have no private interface to ask for.
        if (row.face) {
            ComPtr<IUnknown> face;
            // The result is held as IUnknown because it is only released again, not called; any
            // COM interface pointer can be released that way.
            EXPECT_EQ(S_OK, filter->QueryInterface(*row.face, reinterpret_cast<void**>(face.GetAddressOf())));
        }
        // Counted before anything is loaded or connected, which is the state the table describes.
        EXPECT_EQ(row.inputs, CountPins(filter.Get(), PINDIR_INPUT));
        EXPECT_EQ(row.outputs, CountPins(filter.Get(), PINDIR_OUTPUT));
    }
    // Without the folder on the search paths none of them exists on this machine.
    UseSiblings(false);
    // Both signs of failure are required: an empty pointer and a failing result code.
    for (const ModuleRow& row : kModules) {
        HRESULT hr = S_OK;
        EXPECT_FALSE(CreateById(AliasId(row.alias), &hr)) << testing::PrintToString(std::wstring(row.file));
        EXPECT_TRUE(FAILED(hr));
    }
}

TEST_F(SiblingStandIns, PrivateInterfacesAnswerAtTheirSlotsAndRecordEachCall)
{
    // Two channels of 16 bits make 4 bytes per sample frame, and 22050 * 4 = 88200 bytes per
    // second, the figures in the expected text of the audio row below.
    CMediaType pcm = standin::PcmType({22050, 2, 16, WAVE_FORMAT_PCM});
    // Typed as a pointer to const AM_MEDIA_TYPE so that CallSlot deduces that parameter type. The
    // lambda copies only the pointer, so the media type has to live until the loop is done.
    const AM_MEDIA_TYPE* request = &pcm;
    // Written by two rows, first by GetTitleCount and then by GetChapterCount, so the check after
    // the loop sees the value of the later one.
    long count = 0;
    long* out = &count;
    struct Case {
        unsigned long alias;
        const wchar_t* file;
        const IID* face;
        // The name the log gives to the interface that declares the slot.
        const char* faceName;
        // Counted from the start of the whole table, IUnknown and inherited methods included. This
        // is why the rows for IVideoProcessorAspect use 24 and 25.
        int slot;
        std::function<HRESULT(IUnknown*, int)> call;
        // Most reserved slots answer E_NOTIMPL, but that isn't a general rule: slot 6 of
        // IFennorDiscSource returns S_OK. A refused call is still expected in the log.
        HRESULT result;
        // The method name with its arguments as the log prints them: numbers in decimal, so 0x30
        // reads 48, and output pointers as the word pointer, not as an address.
        const char* text;
    };
    const auto none = [](IUnknown* f, int s) { return CallSlot(f, s); };
    // Fixes the argument type as long, which is what these slots take, whatever literal the row
    // gives.
    const auto one = [](long v) { return [v](IUnknown* f, int s) { return CallSlot(f, s, v); }; };
    // Keeps the argument a bool, which the log prints as true or false and not as 1 or 0.
    const auto flag = [](bool v) { return [v](IUnknown* f, int s) { return CallSlot(f, s, v); }; };
    const char* control = "IVideoProcessorControl";
    const char* aspect = "IVideoProcessorAspect";
    const char* rotator = "IVideoRotatorControl";
    const char* threeD = "IVideo3DControl";
    const char* stab = "IVideoStabilisationControl";
    const char* disc = "IFennorDiscSource";
    const char* open = "IFennorDiscOpen";
    // Rows are independent, each with its own filter, except for the two that write to count: the
    // chapter row has to stay after the title row. The same slot number on two interfaces of one
    // filter means two different methods, as slot 6 of the two disc interfaces shows by its
    // different results.
    const Case cases[] = {
        {0x25, L"ZUVOVideoResizer.ax", &IID_IVideoProcessorControl, control, 3, one(7), S_OK, "SetEnhanceMode(7)"},
        {0x25, L"ZUVOVideoResizer.ax", &IID_IVideoProcessorControl, control, 4, none, E_NOTIMPL, "Reserved4()"},
        {0x25, L"ZUVOVideoResizer.ax", &IID_IVideoProcessorControl, control, 5, one(2), S_OK, "SetResizeMode(2)"},
        {0x25, L"ZUVOVideoResizer.ax", &IID_IVideoProcessorControl, control, 7,
         [](IUnknown* f, int s) { return CallSlot(f, s, 320L, 240L); }, S_OK, "SetOutputSize(320, 240)"},
        {0x25, L"ZUVOVideoResizer.ax", &IID_IVideoProcessorControl, control, 20, none, E_NOTIMPL, "Reserved20()"},
        {0x25, L"ZUVOVideoResizer.ax", &IID_IVideoProcessorControl, control, 21, one(1), S_OK, "SetOption21(1)"},
        {0x25, L"ZUVOVideoResizer.ax", &IID_IVideoProcessorAspect, aspect, 24, none, E_NOTIMPL, "Reserved24()"},
        {0x25, L"ZUVOVideoResizer.ax", &IID_IVideoProcessorAspect, aspect, 25, one(3), S_OK, "SetAspectCode(3)"},
        {0x11, L"ZUVOAudioTransform.ax", &IID_IAudioTransformControl, "IAudioTransformControl", 3, none, E_NOTIMPL,
         "Reserved3()"},
        {0x11, L"ZUVOAudioTransform.ax", &IID_IAudioTransformControl, "IAudioTransformControl", 4,
         [request](IUnknown* f, int s) { return CallSlot(f, s, request); }, S_OK,
         "SetOutputMediaType(Audio PCM WaveFormatEx tag=1 channels=2 rate=22050 bits=16 align=4 bytes=88200)"},
        {0x13, L"ZUVOFrameRateCorrector.ax", &IID_IFrameRateCorrectorControl, "IFrameRateCorrectorControl", 3,
         [](IUnknown* f, int s) { return CallSlot(f, s, 29.97); }, S_OK, "SetTargetFrameRate(29.97)"},
        {0x37, L"ZUVOVideoEnhancer.ax", &IID_IVideoEnhancerControl, "IVideoEnhancerControl", 3,
         [](IUnknown* f, int s) { return CallSlot(f, s, 100UL, 0x30UL, 0UL, 0UL, 0UL, 0UL); }, S_OK,
         "SetEnhancement(100, 48, 0, 0, 0, 0)"},
        {0x38, L"ZUVORotateFilter.ax", &IID_IVideoRotatorControl, rotator, 4, one(1), S_OK, "SetRotationMode(1)"},
        {0x38, L"ZUVORotateFilter.ax", &IID_IVideoRotatorControl, rotator, 5, none, E_NOTIMPL, "Reserved5()"},
        {0x38, L"ZUVORotateFilter.ax", &IID_IVideoRotatorControl, rotator, 6, one(2), S_OK, "SetFillMode(2)"},
        {0x39, L"ZUVODimensional.ax", &IID_IVideo3DControl, threeD, 4, one(8), S_OK, "SetMode3D(8)"},
        {0x39, L"ZUVODimensional.ax", &IID_IVideo3DControl, threeD, 6, flag(true), S_OK, "SetFlip(true)"},
        {0x39, L"ZUVODimensional.ax", &IID_IVideo3DControl, threeD, 8, one(-5), S_OK, "SetBrightness(-5)"},
        {0x39, L"ZUVODimensional.ax", &IID_IVideo3DControl, threeD, 10, one(3), S_OK, "SetDepthEffect(3)"},
        {0x39, L"ZUVODimensional.ax", &IID_IVideo3DControl, threeD, 12, one(1), S_OK, "SetFrameOffset(1)"},
        {0x39, L"ZUVODimensional.ax", &IID_IVideo3DControl, threeD, 14, one(32), S_OK, "SetFeatureCount(32)"},
        {0x39, L"ZUVODimensional.ax", &IID_IVideo3DControl, threeD, 16, flag(false), S_OK, "SetDrawMotion(false)"},
        {0x40, L"ZUVOStabilisationFilter.ax", &IID_IVideoStabilisationControl, stab, 4, one(64), S_OK,
         "SetFeatureCount(64)"},
        {0x40, L"ZUVOStabilisationFilter.ax", &IID_IVideoStabilisationControl, stab, 6, flag(true), S_OK,
         "SetSecondPass(true)"},
        {0x40, L"ZUVOStabilisationFilter.ax", &IID_IVideoStabilisationControl, stab, 8, flag(false), S_OK,
         "SetDrawMotion(false)"},
        {0x40, L"ZUVOStabilisationFilter.ax", &IID_IVideoStabilisationControl, stab, 10, one(1), S_OK,
         "SetStabMode(1)"},
        {0x40, L"ZUVOStabilisationFilter.ax", &IID_IVideoStabilisationControl, stab, 12, one(2), S_OK,
         "SetStabStrength(2)"},
        {0x40, L"ZUVOStabilisationFilter.ax", &IID_IVideoStabilisationControl, stab, 14,
         [](IUnknown* f, int s) { return CallSlot(f, s, static_cast<const wchar_t*>(L"C:\\temp\\stab")); }, S_OK,
         "SetTempPath(C:\\temp\\stab)"},
        {0x40, L"ZUVOStabilisationFilter.ax", &IID_IVideoStabilisationControl, stab, 16, flag(true), S_OK,
         "SetResize(true)"},
        {0x40, L"ZUVOStabilisationFilter.ax", &IID_IVideoStabilisationControl, stab, 18, flag(false), S_OK,
         "SetPreview(false)"},
        {0x40, L"ZUVOStabilisationFilter.ax", &IID_IVideoStabilisationControl, stab, 20, flag(true), S_OK,
         "SetFastMode(true)"},
        {0x0A, L"ZUVODVDSource.ax", &IID_IFennorDiscSource, disc, 6, none, S_OK, "Reserved6()"},
        {0x0A, L"ZUVODVDSource.ax", &IID_IFennorDiscSource, disc, 8,
         [out](IUnknown* f, int s) { return CallSlot(f, s, out); }, S_OK, "GetTitleCount(pointer)"},
        {0x0A, L"ZUVODVDSource.ax", &IID_IFennorDiscSource, disc, 15,
         [out](IUnknown* f, int s) { return CallSlot(f, s, 1L, out); }, S_OK, "GetChapterCount(1, pointer)"},
        {0x0A, L"ZUVODVDSource.ax", &IID_IFennorDiscOpen, open, 4, one(1), S_OK, "SelectTitle(1)"},
        {0x0A, L"ZUVODVDSource.ax", &IID_IFennorDiscOpen, open, 5,
         [](IUnknown* f, int s) { return CallSlot(f, s, 1L, 2L); }, S_OK, "SelectChapter(1, 2)"},
        {0x0A, L"ZUVODVDSource.ax", &IID_IFennorDiscOpen, open, 6, none, E_NOTIMPL, "Reserved6()"},
        {0x0A, L"ZUVODVDSource.ax", &IID_IFennorDiscOpen, open, 13, none, S_OK, "ApplySelection()"},
        {0x02, L"ZUVOAviWriterMS.ax", &__uuidof(IFennorMuxerSizeLimit), "IFennorMuxerSizeLimit", 3,
         [](IUnknown* f, int s) { return CallSlot(f, s, 741376LL); }, S_OK, "SetMaxFileSize(741376)"},
        {0x05, L"ZUVOAudioWriter.ax", &__uuidof(IFennorAudioWriterSetup), "IFennorAudioWriterSetup", 3,
         [](IUnknown* f, int s) { return CallSlot(f, s, ZUVO_AUDIOWRITER_FORMAT_WAVE); }, S_OK,
         "SetFormat({FAD40D11-DD16-4DBA-8B86-2E7910EB78F8})"},
        {0x05, L"ZUVOAudioWriter.ax", &__uuidof(IFennorAudioWriterSetup), "IFennorAudioWriterSetup", 5, none,
         E_NOTIMPL, "Reserved5()"},
        {0x05, L"ZUVOAudioWriter.ax", &__uuidof(IFennorAudioWriterWmaSetup), "IFennorAudioWriterWmaSetup", 3, none,
         E_NOTIMPL, "Reserved3()"},
        {0x05, L"ZUVOAudioWriter.ax", &__uuidof(IFennorAudioWriterWmaSetup), "IFennorAudioWriterWmaSetup", 4,
         [](IUnknown* f, int s) {
             // This method takes its nine numbers by address, and the log prints the values behind
             // the pointers. The array only has to live through the call, which logs before it
             // returns.
             DWORD v[9] = {44100, 2, 16, 353, 128000, 128000, 128000, 0, 1};
             // The cast gives the tenth argument a real pointer type; a bare nullptr would be
             // deduced as nullptr_t. The log shows it as null.
             return CallSlot(f, s, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                             static_cast<void*>(nullptr));
         },
         S_OK, "SetWmaFormat(44100, 2, 16, 353, 128000, 128000, 128000, 0, 1, null)"},
        {0x05, L"ZUVOAudioWriter.ax", &__uuidof(IFennorAudioWriterTags), "IFennorAudioWriterTags", 3,
         [](IUnknown* f, int s) { return CallSlot(f, s, "TITLE", "First"); }, S_OK, "AddTag(TITLE, First)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.faceName << " slot " << c.slot);
        // Opened before the filter is created, and required to be loaded, because the records are
        // kept by the module and not by the filter object.
        StandInCalls calls(c.file);
        ASSERT_TRUE(calls.Loaded());
        ComPtr<IBaseFilter> filter = CreateById(AliasId(c.alias));
        ASSERT_TRUE(filter);
        ComPtr<IUnknown> face;
        ASSERT_EQ(S_OK, filter->QueryInterface(*c.face, reinterpret_cast<void**>(face.GetAddressOf())));
        // Done after creation and QueryInterface, directly before the call, so that the single
        // record expected below can only be the call of this row.
        calls.Clear();
        EXPECT_EQ(c.result, c.call(face.Get(), c.slot));
        const std::vector<StandInCall> recorded = calls.Calls();
        // Has to stop the test when it fails, since the next lines read element 0.
        ASSERT_EQ(1u, recorded.size());
        EXPECT_EQ(c.faceName, recorded[0].interfaceName);
        EXPECT_EQ(c.slot, recorded[0].slot);
        EXPECT_EQ(c.text, recorded[0].Text());
    }
    // The answer of GetChapterCount for title 1, the last row that wrote to count.
    EXPECT_EQ(4, count);
}

// Runs both converters in one graph: the splitter's first output goes through the video processor,
// its second through the audio transformation, and each branch ends in a grabber and a null
// renderer. It checks the agreed types, seeking, the converted data and, once the graph is
// destroyed, the recorded calls.
TEST_F(SiblingStandIns, ProcessorAndAudioTransformationConvertInAWineGraphAndLeaveTheirCallsBehind)
{
    mediafiles::AviSpec spec;  // 64 x 48 RGB24 at 25 frames per second, 10 frames; 8 kHz mono 16-bit
    auto file = mediafiles::WriteAvi(spec);
    ASSERT_TRUE(file->Valid());
    StandInCalls processorCalls(L"ZUVOVideoResizer.ax");
    StandInCalls audioCalls(L"ZUVOAudioTransform.ax");
    // The exact call lists at the end hold only if the logs start empty; earlier tests use the
    // same two modules.
    processorCalls.Clear();
    audioCalls.Clear();
    // The counters are declared outside the graph's block, so they outlive the grabbers that
    // report to them and the graph that runs those.
    SampleCounter video;
    SampleCounter audio;
    const CMediaType request = standin::PcmType({22050, 2, 16, WAVE_FORMAT_PCM});
    {
        // The block ends the life of the graph and of all filter pointers before the logs are
        // read, which is what shows that the records don't depend on the filter objects.
        Graph graph;
        ComPtr<IBaseFilter> source = graph.Add(graphtest::LoadedFileSource(file->Path()), L"File Source (Async)");
        ComPtr<IBaseFilter> splitter = graph.Add(CreateByClsid(kAviSplitter), L"AVI Splitter");
        ComPtr<IBaseFilter> processor = graph.Add(CreateById(AliasId(0x25)), L"ZUVO Video processor");
        ComPtr<IBaseFilter> transform = graph.Add(CreateById(AliasId(0x11)), L"ZUVO Audio Transformation filter");
        ComPtr<IBaseFilter> videoGrabber = video.AddGrabber(graph.Builder(), L"Video grabber");
        ComPtr<IBaseFilter> audioGrabber = audio.AddGrabber(graph.Builder(), L"Audio grabber");
        ComPtr<IBaseFilter> videoSink = graph.AddNullRenderer(L"Video sink");
        ComPtr<IBaseFilter> audioSink = graph.AddNullRenderer(L"Audio sink");
        ASSERT_EQ(S_OK, graph.Connect(source.Get(), 0, splitter.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(splitter.Get(), 0, processor.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(splitter.Get(), 1, transform.Get(), 0));

        // As the video decode chain configures the processor once its input is connected.
        ComPtr<IVideoProcessorAspect> control = As<IVideoProcessorAspect>(processor.Get());
        // The settings fall between the two connections on purpose: the input is connected
        // already, and the output type is agreed only when the output pin connects further down. A
        // size set after that would come too late for the type checked below.
        ASSERT_TRUE(control);
        EXPECT_EQ(S_OK, control->SetEnhanceMode(6));
        EXPECT_EQ(S_OK, control->SetResizeMode(1));
        EXPECT_EQ(S_OK, control->SetOption21(1));
        EXPECT_EQ(S_OK, control->SetOutputSize(32, 24));
        EXPECT_EQ(S_OK, control->SetAspectCode(0));
        ComPtr<IAudioTransformControl> audioControl = As<IAudioTransformControl>(transform.Get());
        ASSERT_TRUE(audioControl);
        // Sets the type that the transformation's output must offer, so it too has to come before
        // its output pin is connected.
        EXPECT_EQ(S_OK, audioControl->SetOutputMediaType(&request));

        ASSERT_EQ(S_OK, graph.Connect(processor.Get(), 0, videoGrabber.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(videoGrabber.Get(), 0, videoSink.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(transform.Get(), 0, audioGrabber.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(audioGrabber.Get(), 0, audioSink.Get(), 0));
        // Frame times are in units of 100 ns: 400000 is 40 ms, or 25 frames per second. The aspect
        // here is that of the new size, after SetAspectCode(0); in the next test, which sets only
        // the size, the same processor reports the source's 64:48.
        EXPECT_EQ("Video YV12 VideoInfo2 32x24 frame=400000 aspect=32:24 interlace=0",
                  ConnectionText(PinOf(processor.Get(), PINDIR_OUTPUT, 0).Get()));
        EXPECT_EQ(standin::MediaTypeText(&request), ConnectionText(PinOf(transform.Get(), PINDIR_OUTPUT, 0).Get()));

        // Seeking reaches the splitter through both stand-ins.
        LONGLONG duration = 0;
        // Ten frames of 400000 units make 4000000, or 0.4 seconds.
        EXPECT_EQ(S_OK, graph.Seeking()->GetDuration(&duration));
        EXPECT_EQ(4000000, duration);
        for (IBaseFilter* filter : {processor.Get(), transform.Get()}) {
            ComPtr<IMediaSeeking> passed = As<IMediaSeeking>(PinOf(filter, PINDIR_OUTPUT, 0).Get());
            ASSERT_TRUE(passed);
            // Cleared so that the value from the previous query can't satisfy the next check.
            duration = 0;
            EXPECT_EQ(S_OK, passed->GetDuration(&duration));
            EXPECT_EQ(4000000, duration);
        }

        // The filter graph reports completion once the streams of both sinks have ended, so the
        // counts below are final.
        EXPECT_EQ(EC_COMPLETE, graph.RunToEnd());
        EXPECT_EQ(10, video.Samples());
        // YV12 takes 12 bits per pixel: 32 * 24 * 3 / 2 = 1152 bytes a frame, 11520 for ten.
        EXPECT_EQ(10 * 32 * 24 * 3 / 2, video.Bytes());
        // 3,200 samples at 8 kHz are 8,820 at 22,050 Hz, two channels of two bytes each.
        EXPECT_EQ(8820 * 4, audio.Bytes());

        // The picture is the source's, scaled and converted: the luma of every second pixel.
        const std::vector<uint8_t> frame = mediafiles::detail::VideoFrame(spec, 9);
        // The last sample delivered is compared with source frame 9, the tenth counted from 0.
        const std::vector<BYTE> yv12 = video.Last();
        // Guards the indexing below; the luma plane is the first 32 * 24 = 768 bytes.
        ASSERT_EQ(32u * 24 * 3 / 2, yv12.size());
        int wrong = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint8_t* bgr = &frame[static_cast<size_t>((47 - 2 * y) * 192 + 2 * x * 3)];
                // RGB24 pixels lie in memory as blue, green, red, hence the reversed indexes. A
                // difference of 1 is allowed for rounding; larger ones are counted, so a bad
                // picture gives one failure with a total and not hundreds.
                wrong += std::abs(yv12[static_cast<size_t>(y * 32 + x)] - Luma(bgr[2], bgr[1], bgr[0])) > 1;
            }
        EXPECT_EQ(0, wrong);
        // The square wave of the source, on both channels: +1000 first.
        const std::vector<BYTE> pcm = audio.First();
        // Four bytes are one stereo sample frame, and both halves are read next.
        ASSERT_GE(pcm.size(), 4u);
        // The first two bytes are the left channel and the next two the right. The source is mono,
        // so the same value has to appear in both.
        EXPECT_EQ(1000, *reinterpret_cast<const int16_t*>(&pcm[0]));
        EXPECT_EQ(1000, *reinterpret_cast<const int16_t*>(&pcm[2]));
    }
    // The graph and its filters are gone; the calls stay readable.
    EXPECT_THAT(processorCalls.Texts("IVideoProcessorControl"),
                ElementsAre("SetEnhanceMode(6)", "SetResizeMode(1)", "SetOption21(1)", "SetOutputSize(32, 24)"));
    // All five settings went through one IVideoProcessorAspect pointer, but the log files a call
    // under the interface that declares its slot. Only the aspect code is therefore listed here,
    // and the other four are listed under the base interface.
    EXPECT_THAT(processorCalls.Texts("IVideoProcessorAspect"), ElementsAre("SetAspectCode(0)"));
    EXPECT_THAT(audioCalls.Texts(), ElementsAre("SetOutputMediaType(" + standin::MediaTypeText(&request) + ")"));
    // Shows that the records belong to a single filter object, the one processor this test
    // created.
    for (const StandInCall& call : processorCalls.Calls())
        EXPECT_EQ(1, call.instance);
}

// Puts one filter at a time between the splitter and a grabber, configures it, and compares the
// output type and the number of frames that arrive. All cases read the same file, so differences
// come from the filter and its settings alone.
TEST_F(SiblingStandIns, VideoFiltersDeliverWhatTheirSettingsSay)
{
    mediafiles::AviSpec spec;
    // Leaves the splitter with the video stream only, so the graph has a single path that has to
    // end.
    spec.audio = false;
    auto file = mediafiles::WriteAvi(spec);
    ASSERT_TRUE(file->Valid());
    struct Case {
        const char* name;
        unsigned long alias;
        // Called with the input connected and the output still open, since size, rotation and
        // frame rate all change the type the output offers.
        std::function<void(IBaseFilter*)> configure;
        const char* output;
        // The file lasts 0.4 seconds, so a rate change alters the count: 20 frames at 50 per
        // second, 5 at 12.5, and 10 at the original 25.
        long frames;
    };
    const auto nothing = [](IBaseFilter*) {};
    // Builds a configuring function for one rotation mode: 1, 2 and 3 stand for 90, 180 and 270
    // degrees. The mode is captured by value because the function runs after turn has returned.
    const auto turn = [](long mode) {
        return [mode](IBaseFilter* f) { EXPECT_EQ(S_OK, As<IVideoRotatorControl>(f)->SetRotationMode(mode)); };
    };
    const auto rate = [](double fps) {
        return [fps](IBaseFilter* f) { EXPECT_EQ(S_OK, As<IFrameRateCorrectorControl>(f)->SetTargetFrameRate(fps)); };
    };
    // The type of the source itself, for filters that pass the format through and for the half
    // turn, which keeps width and height.
    const char* unchanged = "Video RGB24 VideoInfo 64x48 frame=400000";
    // The frame time in a type is 10000000 divided by the rate: 200000 for 50 and 800000 for 12.5.
    // A quarter turn exchanges the sides, so 64x48 becomes 48x64.
    const Case cases[] = {
        {"processor", 0x25,
         [](IBaseFilter* f) { EXPECT_EQ(S_OK, As<IVideoProcessorControl>(f)->SetOutputSize(32, 24)); },
         "Video YV12 VideoInfo2 32x24 frame=400000 aspect=64:48 interlace=0", 10},
        {"corrector to 50", 0x13, rate(50.0), "Video RGB24 VideoInfo 64x48 frame=200000", 20},
        {"corrector to 12.5", 0x13, rate(12.5), "Video RGB24 VideoInfo 64x48 frame=800000", 5},
        {"deinterlacer", 0x20, nothing, unchanged, 10},
        {"enhancer", 0x37, nothing, unchanged, 10},
        {"rotator 90", 0x38, turn(1), "Video RGB24 VideoInfo 48x64 frame=400000", 10},
        {"rotator 180", 0x38, turn(2), unchanged, 10},
        {"rotator 270", 0x38, turn(3), "Video RGB24 VideoInfo 48x64 frame=400000", 10},
        {"3D", 0x39, nothing, unchanged, 10},
        {"stabilisation", 0x40, nothing, unchanged, 10},
    };
    const std::vector<uint8_t> source = mediafiles::detail::VideoFrame(spec, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the graph, so it is destroyed after it, when no grabber can report any
        // more.
        SampleCounter frames;
        Graph graph;
        ComPtr<IBaseFilter> reader = graph.Add(graphtest::LoadedFileSource(file->Path()), L"File Source (Async)");
        ComPtr<IBaseFilter> splitter = graph.Add(CreateByClsid(kAviSplitter), L"AVI Splitter");
        ComPtr<IBaseFilter> filter = graph.Add(CreateById(AliasId(c.alias)), L"Stand-in");
        ComPtr<IBaseFilter> grabber = frames.AddGrabber(graph.Builder(), L"Grabber");
        ComPtr<IBaseFilter> sink = graph.AddNullRenderer(L"Sink");
        ASSERT_EQ(S_OK, graph.Connect(reader.Get(), 0, splitter.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(splitter.Get(), 0, filter.Get(), 0));
        // Has to stay between the two connections of the filter.
        c.configure(filter.Get());
        ASSERT_EQ(S_OK, graph.Connect(filter.Get(), 0, grabber.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(grabber.Get(), 0, sink.Get(), 0));
        EXPECT_EQ(c.output, ConnectionText(PinOf(filter.Get(), PINDIR_OUTPUT, 0).Get()));
        EXPECT_EQ(EC_COMPLETE, graph.RunToEnd());
        EXPECT_EQ(c.frames, frames.Samples());
        // Only the quarter turn is also compared by pixels. A type of 48x64 would fit a turn in
        // either direction, so the direction needs the picture itself.
        if (std::string(c.name) == "rotator 90") {
            // Turned clockwise: the output's top row is the input's left column, read upwards.
            const std::vector<BYTE> out = frames.Last();
            // A row of 48 pixels is 144 bytes, already a multiple of 4 and so without padding; 64
            // rows make 9216 bytes.
            ASSERT_EQ(48u * 3 * 64, out.size());
            // The left edge, a point inside and the right edge of the top row.
            for (int x : {0, 20, 47}) {
                const BYTE* turned = &out[static_cast<size_t>(63 * 144 + x * 3)];  // top row, bottom-up rows
                // Because the input is stored bottom-up as well, stored row x is x lines above the
                // bottom. For x = 0 this is the bottom left pixel, which a clockwise turn moves to
                // the top left; for x = 47 it is the top left pixel, which ends at the top right.
                // A turn the other way would bring in the right column.
                const uint8_t* original = &source[static_cast<size_t>(x * 192)];   // column 0, row 47 - x
                EXPECT_EQ(0, std::memcmp(turned, original, 3)) << x;
            }
        }
    }
}

// Follows a DVD title from loading to playback: load the disc's file, query it, choose a title and
// chapter, inspect the output pins, then play video and a sub-picture stream through the two-input
// decoder while one audio stream goes to its own sink. The log must then show the calls in that
// order.
TEST_F(SiblingStandIns, DvdSourceOpensATitleAndFeedsTheDecodersTwoInputs)
{
    TempFolder disc;
    const std::wstring ifo = disc.AddFile(L"VIDEO_TS\\VIDEO_TS.IFO");
    StandInCalls dvdCalls(L"ZUVODVDSource.ax");
    dvdCalls.Clear();
    SampleCounter pictures;
    SampleCounter sound;
    {
        Graph graph;
        ComPtr<IBaseFilter> dvd = graph.Add(CreateById(AliasId(0x0A)), nullptr);
        ASSERT_TRUE(dvd);
        // The open sequence of the batch encoder's DVD source.
        ASSERT_EQ(S_OK, As<IFileSourceFilter>(dvd.Get())->Load(ifo.c_str(), nullptr));
        ComPtr<IFennorDiscSource> info = As<IFennorDiscSource>(dvd.Get());
        ComPtr<IFennorDiscOpen> open = As<IFennorDiscOpen>(dvd.Get());
        ASSERT_TRUE(info && open);
        long titles = 0, chapters = 0;
        // These queries come after Load, which is also what gives the filter its output pins; a
        // new one has none.
        EXPECT_EQ(S_OK, info->GetTitleCount(&titles));
        EXPECT_EQ(3, titles);
        // The number itself isn't checked. The call is made because it belongs to the sequence
        // compared at the end of the test.
        EXPECT_EQ(S_OK, info->GetChapterCount(1, &chapters));
        EXPECT_EQ(S_OK, open->SelectTitle(1));
        // Title 1, chapter 2. The choice shows in the amount of data at the end: only that
        // chapter's 0.2 seconds are played.
        EXPECT_EQ(S_OK, open->SelectChapter(1, 2));
        EXPECT_EQ(S_OK, open->ApplySelection());

        // The title's streams: video first, two audio and two sub-picture streams with their IDs.
        struct PinCase {
            int index;
            const char* type;
            // The results expected from the two information calls. E_NOINTERFACE means that the
            // pin doesn't offer IFennorStreamSelect at all, so neither call is made.
            HRESULT audio, subpicture;
            // The stream number expected in whichever record was filled; the video row doesn't use
            // it.
            DWORD id;
        };
        const PinCase pins[] = {
            {0, "Video MPG2 VideoInfo2 720x576 frame=400000 aspect=16:9 interlace=0", E_NOINTERFACE, E_NOINTERFACE, 0},
            {1, "Audio PCM WaveFormatEx tag=1 channels=2 rate=48000 bits=16 align=4 bytes=192000", S_OK, E_FAIL, 128},
            {2, "Audio PCM WaveFormatEx tag=1 channels=2 rate=48000 bits=16 align=4 bytes=192000", S_OK, E_FAIL, 129},
            {3, "Video DVD_SUBPICTURE None", E_FAIL, S_OK, 32},
            {4, "Video DVD_SUBPICTURE None", E_FAIL, S_OK, 33},
        };
        for (const PinCase& p : pins) {
            SCOPED_TRACE(p.index);
            ComPtr<IPin> pin = PinOf(dvd.Get(), PINDIR_OUTPUT, p.index);
            ASSERT_TRUE(pin);
            ComPtr<IEnumMediaTypes> types;
            ASSERT_EQ(S_OK, pin->EnumMediaTypes(&types));
            AM_MEDIA_TYPE* type = nullptr;
            // Takes the first type the pin offers. The enumerator allocates it, so it has to be
            // freed with DeleteMediaType once its text has been compared.
            ASSERT_EQ(S_OK, types->Next(1, &type, nullptr));
            EXPECT_EQ(p.type, standin::MediaTypeText(type));
            DeleteMediaType(type);
            ComPtr<IFennorStreamSelect> select = As<IFennorStreamSelect>(pin.Get());
            // The video pin must lack the interface, and the rest of the loop would need it.
            if (p.audio == E_NOINTERFACE) {
                EXPECT_FALSE(select);
                continue;
            }
            ASSERT_TRUE(select);
            // Both records start zeroed, so a stream ID found in one was written by the call.
            FennorAudioStreamRecord audioRecord{};
            FennorSubpictureStreamRecord subpictureRecord{};
            EXPECT_EQ(p.audio, select->GetAudioStreamInfo(&audioRecord));
            EXPECT_EQ(p.subpicture, select->GetSubpictureStreamInfo(&subpictureRecord));
            // Each of these pins succeeds in exactly one of the two calls, and the ID is read from
            // that call's record: 128 and 129 from the audio record, 32 and 33 from the
            // sub-picture record.
            EXPECT_EQ(p.id, p.audio == S_OK ? audioRecord.dwStreamId : subpictureRecord.dwStreamId);
        }

        // The video through the two-input decoder, with the second sub-picture stream on its
        // second input; the first audio stream to a sink.
        ComPtr<IBaseFilter> decoder = graph.Add(CreateById(AliasId(0x08)), L"Decoder");
        ComPtr<IBaseFilter> pictureGrabber = pictures.AddGrabber(graph.Builder(), L"Pictures");
        ComPtr<IBaseFilter> soundGrabber = sound.AddGrabber(graph.Builder(), L"Sound");
        ComPtr<IBaseFilter> pictureSink = graph.AddNullRenderer(L"Picture sink");
        ComPtr<IBaseFilter> soundSink = graph.AddNullRenderer(L"Sound sink");
        // The decoder's input 0 takes the video and input 1 the sub-pictures. Output pin 4 of the
        // source is the sub-picture stream with ID 33.
        ASSERT_EQ(S_OK, graph.Connect(dvd.Get(), 0, decoder.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(dvd.Get(), 4, decoder.Get(), 1));
        ASSERT_EQ(S_OK, graph.Connect(decoder.Get(), 0, pictureGrabber.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(pictureGrabber.Get(), 0, pictureSink.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(dvd.Get(), 1, soundGrabber.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(soundGrabber.Get(), 0, soundSink.Get(), 0));
        // The decoder changes only the pixel format; size, frame time and aspect are those of the
        // source's video pin.
        EXPECT_EQ("Video YV12 VideoInfo2 720x576 frame=400000 aspect=16:9 interlace=0",
                  ConnectionText(PinOf(decoder.Get(), PINDIR_OUTPUT, 0).Get()));
        // Chapter 2 lasts 0.2 s: five pictures and 9,600 sample frames.
        EXPECT_EQ(EC_COMPLETE, graph.RunToEnd());
        // 0.2 seconds at 25 frames per second.
        EXPECT_EQ(5, pictures.Samples());
        // 48000 * 0.2 = 9600 sample frames, each of two channels with two bytes.
        EXPECT_EQ(9600 * 4, sound.Bytes());
    }
    EXPECT_THAT(dvdCalls.Texts("IFileSourceFilter"), ElementsAre("Load(" + standin::Arg(ifo.c_str()) + ", null)"));
    // The calls of the two disc interfaces are collected into one list because their order
    // relative to each other matters: queries first, then selection, then ApplySelection. Separate
    // lists by interface would lose that. Other records, such as Load, are left out.
    std::vector<std::string> discCalls;
    for (const StandInCall& call : dvdCalls.Calls())
        if (call.interfaceName == "IFennorDiscSource" || call.interfaceName == "IFennorDiscOpen")
            discCalls.push_back(call.Text());
    EXPECT_THAT(discCalls, ElementsAre("GetTitleCount(pointer)", "GetChapterCount(1, pointer)", "SelectTitle(1)",
                                  "SelectChapter(1, 2)", "ApplySelection()"));
}

TEST_F(SiblingStandIns, AudioCdSourceHandsItsTrackToTheWaveParser)
{
    TempFolder disc;
    mediafiles::WaveSpec spec;  // 8 kHz mono 16-bit, half a second
    const std::vector<uint8_t> wave = mediafiles::BuildWave(spec);
    // The track file holds a complete wave file, which is what the parser needs to find. The
    // string is built from a range, so zero bytes in the audio don't cut it short.
    const std::wstring track = disc.Write(L"Track01.cda", std::string(wave.begin(), wave.end()));
    StandInCalls cdCalls(L"ZUVOCDASource.ax");
    cdCalls.Clear();
    SampleCounter sound;
    const CMediaType request = standin::PcmType({44100, 2, 16, WAVE_FORMAT_PCM});
    {
        Graph graph;
        ComPtr<IBaseFilter> cd = graph.Add(CreateById(AliasId(0x19)), nullptr);
        ASSERT_TRUE(cd);
        CLSID reported = GUID_NULL;
        EXPECT_EQ(S_OK, cd->GetClassID(&reported));
        const CLSID cdSource = {0x03187f29, 0xc2bb, 0x4d54, {0x9c, 0x5c, 0x77, 0x06, 0x26, 0xc8, 0x62, 0x7b}};
        // The filter was created by its alias but has to report this class ID as its own.
        EXPECT_TRUE(IsEqualCLSID(cdSource, reported));
        ASSERT_EQ(S_OK, As<IFileSourceFilter>(cd.Get())->Load(track.c_str(), nullptr));
        long tracks = 0;
        EXPECT_EQ(S_OK, As<IFennorDiscSource>(cd.Get())->GetTitleCount(&tracks));
        EXPECT_EQ(1, tracks);
        // The single track is chosen with 0, whereas the DVD test chooses its title with 1.
        EXPECT_EQ(S_OK, As<IFennorDiscOpen>(cd.Get())->SelectTitle(0));
        EXPECT_EQ(S_OK, As<IFennorDiscOpen>(cd.Get())->ApplySelection());

        ComPtr<IBaseFilter> parser = graph.Add(CreateByClsid(kWaveParser), L"Wave Parser");
        ComPtr<IBaseFilter> transform = graph.Add(CreateById(AliasId(0x11)), L"ZUVO Audio Transformation filter");
        ComPtr<IBaseFilter> grabber = sound.AddGrabber(graph.Builder(), L"Sound");
        ComPtr<IBaseFilter> sink = graph.AddNullRenderer(L"Sink");
        ASSERT_EQ(S_OK, graph.Connect(cd.Get(), 0, parser.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(parser.Get(), 0, transform.Get(), 0));
        // Set after the input has its type and before the output is connected, as in the AVI test.
        ASSERT_EQ(S_OK, As<IAudioTransformControl>(transform.Get())->SetOutputMediaType(&request));
        ASSERT_EQ(S_OK, graph.Connect(transform.Get(), 0, grabber.Get(), 0));
        ASSERT_EQ(S_OK, graph.Connect(grabber.Get(), 0, sink.Get(), 0));
        EXPECT_EQ(EC_COMPLETE, graph.RunToEnd());
        // 4,000 samples at 8 kHz are 22,050 at 44.1 kHz.
        EXPECT_EQ(22050 * 4, sound.Bytes());
    }
    // The whole log is compared here, not one interface's part, so any further recorded call would
    // fail the test.
    EXPECT_THAT(cdCalls.Texts(), ElementsAre("Load(" + standin::Arg(track.c_str()) + ", null)", "GetTitleCount(pointer)",
                                             "SelectTitle(0)", "ApplySelection()"));
}

// Writes a described set of streams to a file and lets the splitter present them: one pin per
// stream, in the order described, with the stated types and IDs. It then seeks on the video pin
// and counts the frames between the key frame and the stop.
TEST_F(SiblingStandIns, StreamSelectSplitterDeliversItsDescribedStreamsFromTheSeekPosition)
{
    standin::MediaDescription media;
    media.seconds = 2.0;
    // The distance between key frames in seconds, which puts them at 0, 0.4, 0.8 and so on; the
    // seek below depends on it.
    media.keyframes = 0.4;
    // The order here is the order of the output pins and of the expected rows below.
    media.streams = {standin::StreamDescription::Video("YUY2", 160, 120, 25.0).WithVideoInfo2(4, 3, 1),
                     standin::StreamDescription::Audio(44100, 2, 16).WithId(192),
                     standin::StreamDescription::Audio(48000, 6, 24).WithId(194),
                     standin::StreamDescription::Subpicture(7)};
    mediafiles::TempMediaFile file(media.Bytes(), L".mpg");
    ASSERT_TRUE(file.Valid());
    SampleCounter frames;
    Graph graph;
    ComPtr<IBaseFilter> splitter = graph.Add(CreateById(AliasId(0x24)), nullptr);
    ASSERT_TRUE(splitter);
    // The pins come from the loaded file, so this has to precede all pin lookups.
    ASSERT_EQ(S_OK, As<IFileSourceFilter>(splitter.Get())->Load(file.Path().c_str(), nullptr));
    struct PinCase {
        const char* type;
        HRESULT audio;
        DWORD id;
    };
    // For the second audio stream, 6 channels of 3 bytes give align 18, and 48000 * 18 = 864000
    // bytes per second. The ID 7 of the sub-picture row isn't compared, because the loop asks for
    // audio information only.
    const PinCase pins[] = {
        {"Video YUY2 VideoInfo2 160x120 frame=400000 aspect=4:3 interlace=1", E_NOINTERFACE, 0},
        {"Audio PCM WaveFormatEx tag=1 channels=2 rate=44100 bits=16 align=4 bytes=176400", S_OK, 192},
        {"Audio PCM WaveFormatEx tag=1 channels=6 rate=48000 bits=24 align=18 bytes=864000", S_OK, 194},
        {"Video DVD_SUBPICTURE None", E_FAIL, 7},
    };
    // Stops the test if a pin is absent, since the loop uses each one without checking it.
    ASSERT_EQ(4, CountPins(splitter.Get(), PINDIR_OUTPUT));
    for (int i = 0; i < 4; ++i) {
        ComPtr<IPin> pin = PinOf(splitter.Get(), PINDIR_OUTPUT, i);
        ComPtr<IEnumMediaTypes> types;
        ASSERT_EQ(S_OK, pin->EnumMediaTypes(&types));
        AM_MEDIA_TYPE* type = nullptr;
        ASSERT_EQ(S_OK, types->Next(1, &type, nullptr));
        EXPECT_EQ(pins[i].type, standin::MediaTypeText(type)) << i;
        DeleteMediaType(type);
        ComPtr<IFennorStreamSelect> select = As<IFennorStreamSelect>(pin.Get());
        if (pins[i].audio == E_NOINTERFACE) {
            EXPECT_FALSE(select) << i;
            continue;
        }
        // Zeroed because the sub-picture pin has to fail the call and leave the ID at 0, which is
        // checked below.
        FennorAudioStreamRecord record{};
        ASSERT_TRUE(select);
        EXPECT_EQ(pins[i].audio, select->GetAudioStreamInfo(&record)) << i;
        EXPECT_EQ(pins[i].audio == S_OK ? pins[i].id : 0u, record.dwStreamId) << i;
    }

    // Only the video pin is connected; the other three streams stay open and take no part in the
    // run.
    ComPtr<IBaseFilter> grabber = frames.AddGrabber(graph.Builder(), L"Frames");
    ComPtr<IBaseFilter> sink = graph.AddNullRenderer(L"Sink");
    ASSERT_EQ(S_OK, graph.Connect(splitter.Get(), 0, grabber.Get(), 0));
    ASSERT_EQ(S_OK, graph.Connect(grabber.Get(), 0, sink.Get(), 0));
    // A seek starts at the key frame before the position; the stop is exact.
    ComPtr<IMediaSeeking> pin = As<IMediaSeeking>(PinOf(splitter.Get(), PINDIR_OUTPUT, 0).Get());
    ASSERT_TRUE(pin);
    // In units of 100 ns, this asks for 0.7 to 1.6 seconds.
    LONGLONG start = 7000000, stop = 16000000;
    EXPECT_EQ(S_OK, pin->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning));
    LONGLONG current = 0, end = 0;
    EXPECT_EQ(S_OK, pin->GetPositions(&current, &end));
    // The last key frame at or before 0.7 seconds is the one at 0.4, so the reported start is
    // 4000000 and not the 7000000 asked for.
    EXPECT_EQ(4000000, current);
    EXPECT_EQ(16000000, end);
    EXPECT_EQ(EC_COMPLETE, graph.RunToEnd());
    // From 0.4 to 1.6 seconds are 1.2 seconds, at 25 frames per second 30 frames. Starting exactly
    // at 0.7 would give fewer.
    EXPECT_EQ(30, frames.Samples());
    // YUY2 takes two bytes per pixel, so a frame has 38400 bytes.
    EXPECT_EQ(30 * 160 * 120 * 2, frames.Bytes());
}


// Uses the test renderer as the end of both streams of a splitter, without grabbers or null
// renderers. It has to accept real streams, refuse raw file bytes, forward seeking and signal the
// end of a run more than once.
TEST_F(SiblingStandIns, TestRendererCompletesAndPassesSeekingUpstream)
{
    standin::MediaDescription media;
    media.seconds = 0.4;
    media.streams = {standin::StreamDescription::Video("YUY2", 64, 48, 25.0),
                     standin::StreamDescription::Audio(8000, 1, 16)};
    mediafiles::TempMediaFile file(media.Bytes(), L".mpg");
    ASSERT_TRUE(file.Valid());
    Graph graph;
    ComPtr<IBaseFilter> splitter = graph.Add(CreateById(AliasId(0x24)), nullptr);
    ASSERT_TRUE(splitter);
    ASSERT_EQ(S_OK, As<IFileSourceFilter>(splitter.Get())->Load(file.Path().c_str(), nullptr));
    // One renderer has a single input, so the two streams need two objects from the same alias.
    ComPtr<IBaseFilter> videoSink = graph.Add(CreateById(AliasId(0x1B)), L"Video test renderer");
    ComPtr<IBaseFilter> audioSink = graph.Add(CreateById(AliasId(0x1B)), L"Audio test renderer");
    ASSERT_EQ(S_OK, graph.Connect(splitter.Get(), 0, videoSink.Get(), 0));
    ASSERT_EQ(S_OK, graph.Connect(splitter.Get(), 1, audioSink.Get(), 0));
    // It takes streams, not a file reader's bytes.
    ComPtr<IBaseFilter> reader = graph.Add(graphtest::LoadedFileSource(file.Path()), L"File Source (Async)");
    ComPtr<IBaseFilter> spare = graph.Add(CreateById(AliasId(0x1B)), L"Spare test renderer");
    EXPECT_TRUE(FAILED(graph.Connect(reader.Get(), 0, spare.Get(), 0)));
    // Removed before the runs, so that the two connected renderers are the only sinks left in the
    // graph.
    ASSERT_EQ(S_OK, graph.Builder()->RemoveFilter(spare.Get()));

    // Asked of the renderer filter itself and not of a pin. It has no duration of its own, so the
    // 0.4 seconds must come from the splitter upstream.
    ComPtr<IMediaSeeking> sinkSeeking = As<IMediaSeeking>(videoSink.Get());
    ASSERT_TRUE(sinkSeeking);
    LONGLONG duration = 0;
    EXPECT_EQ(S_OK, sinkSeeking->GetDuration(&duration));
    EXPECT_EQ(4000000, duration);
    // Each run completes afresh.
    EXPECT_EQ(EC_COMPLETE, graph.RunToEnd());
    // The same graph and connections are used again; a renderer that signalled its end only once
    // would leave this run incomplete.
    EXPECT_EQ(EC_COMPLETE, graph.RunToEnd());
}
