// Adding jobs: the checks of a job, its input analysed by the real media detector on generated
// media (and on the disc source stand-ins of the detector's tests), the completion of the
// caller's job in place, and a queue that a refused job leaves as it was.
#include <functional>
#include <stdexcept>

#include "EncoderTestSupport.h"
#include "MediaFiles.h"
#include "SiblingModules.h"
#include "TempFolder.h"
#include "com/ZUVOMCLManager.h"
#include "player/PlayerMediaDetector.h"

namespace {

using namespace betest;

// What the media detector itself reports for a path.
struct Detected {
    // The members start as GUID_NULL, so a value the detector does not supply compares as null
    // instead of as random bytes.
    GUID kind = GUID_NULL;
    GUID source = GUID_NULL;
    GUID splitter = GUID_NULL;
    GUID splitter2 = GUID_NULL;
};

// Asks a detector of its own, apart from the encoder's, so the tests compare the encoder with the
// detector and need no fixed list of filters.
Detected Detect(const std::wstring& path)
{
    Detected d;
    ComPtr<IPlayerMediaAnalyzer> detector;
    // EXPECT and not ASSERT, because a fatal assertion can return only from a void function.
    EXPECT_EQ(S_OK, CreatePlayerMediaDetector(detector.GetAddressOf(), nullptr));
    EXPECT_EQ(S_OK, detector->Analyze(path.c_str(), 0));
    // The results of the getters are not checked: one that writes nothing leaves the null default,
    // and the encoder's job is then expected to hold null as well.
    detector->GetSourceKind(&d.kind);
    detector->GetSourceFilterClsid(&d.source);
    detector->GetSplitterClsid(&d.splitter);
    detector->GetSubSplitterClsid(&d.splitter2);
    return d;
}

void ExpectInputAsDetected(CFennorBEOneFileSource* file, const Detected& d)
{
    // Ends this helper alone on a null file; the calling test goes on with its next line.
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(IsEqualGUID(d.kind, file->guidFileType));
    EXPECT_TRUE(IsEqualGUID(d.source, file->m_guidFileSource));
    EXPECT_TRUE(IsEqualGUID(d.splitter, file->m_guidSourceSplitter));
    EXPECT_TRUE(IsEqualGUID(d.splitter2, file->m_guidSourceSplitter2));
}

class AddingJobs : public ComTest {
protected:
    void SetUp() override
    {
        // The base class is set up first and torn down last, so the encoder lives wholly inside
        // its environment.
        ComTest::SetUp();
        // The disc source stand-ins of the media detector's tests.
        CZUVOMCLManager::Instance().RestoreDefaultSearchPaths();
        // The manager is one object for the whole process. The defaults are restored before this
        // path is added, so paths left by another test play no part.
        ASSERT_EQ(S_OK, CZUVOMCLManager::Instance().AddSearchPath(ZUVO_BE_DISC_SIBLINGS));
        HRESULT hr = E_FAIL;
        // The constructor reports through hr, which starts as a failure so that a constructor that
        // writes nothing does not pass for a success.
        m_encoder = std::make_unique<CFennorBatchEncoder>(&hr, 0);
        ASSERT_EQ(S_OK, hr);
    }
    void TearDown() override
    {
        // The encoder goes first, while the search paths it was used with are still in place. The
        // paths are then put back for the tests that follow.
        m_encoder.reset();
        CZUVOMCLManager::Instance().RestoreDefaultSearchPaths();
        ComTest::TearDown();
    }

    // A refused job leaves the queue as it was.
    void ExpectRefused(CFennorBEJobEntry* job, HRESULT expected)
    {
        // Compares with the count just before the call and not with zero, so it also holds when
        // earlier cases have filled the queue.
        const unsigned long before = m_encoder->GetJobCount();
        EXPECT_EQ(expected, m_encoder->AddJob(job));
        EXPECT_EQ(before, m_encoder->GetJobCount());
    }

    // Collects the error lines. The table tests clear it for each case, so a line from an earlier
    // case cannot satisfy a later one.
    ErrorLines m_errors;
    std::unique_ptr<CFennorBatchEncoder> m_encoder;
};

// Works on its own copy, so the path passed in keeps its case.
std::wstring Upper(std::wstring text)
{
    CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// An item of a class the class registry does not know: it cannot be cloned.
class UnregisteredItem : public CPSDOM {
public:
    std::string GetObjectClassName() const override { return "ZUVOTestUnregisteredItem"; }
    CPSPropertyMap& GetPropertyMap() override { return m_map; }
    const CPSPropertyMap& GetPropertyMap() const override { return m_map; }

private:
    CPSPropertyMap m_map;
};

// Settings of a registered class whose class name throws once armed.
class ThrowingSettings : public CPSDOM {
public:
    static constexpr const char* kName = "ZUVOTestThrowingSettings";
    // One flag for all objects of the class, so a copy made during AddJob throws as well as the
    // original. It outlives a test, and whoever arms it must clear it again.
    static bool& Armed()
    {
        static bool armed = false;
        return armed;
    }
    static CPSDOM* Create() { return new ThrowingSettings; }
    std::string GetObjectClassName() const override
    {
        // A C++ exception and not an HRESULT, to see that AddJob turns it into E_UNEXPECTED and
        // lets nothing escape.
        if (Armed())
            throw std::runtime_error("no class name now");
        return kName;
    }
    CPSPropertyMap& GetPropertyMap() override { return m_map; }
    const CPSPropertyMap& GetPropertyMap() const override { return m_map; }

private:
    CPSPropertyMap m_map;
};

// The length is the frame count over the rate: at the default 25, 50 frames last 2 s and 25 frames
// last exactly 1 s.
mediafiles::AviSpec AviOfFrames(int frames, int framesPerSecond = 25)
{
    mediafiles::AviSpec spec;
    spec.frames = frames;
    spec.framesPerSecond = framesPerSecond;
    return spec;
}

}  // namespace

TEST_F(AddingJobs, SegmentsAreCompletedToTheInputLength)
{
    auto avi = mediafiles::WriteAvi(AviOfFrames(50));  // 2 s
    ASSERT_TRUE(avi->Valid());
    // Done once, as all cases use the same file and so expect the same filters.
    const Detected detected = Detect(avi->Path());
    constexpr LONGLONG L = 2 * kSecond;
    struct Case {
        const char* name;
        LONGLONG start, stop;
        HRESULT result;
        LONGLONG completedStart, completedStop;
        const wchar_t* line;
    };
    // A negative start becomes 0, a stop below one second becomes the end, and a stop past the end
    // is cut to it. At least one second must then remain: 0.25 s to 1.5 s leaves 1.25 s and is
    // taken, while a start at 1.5 s leaves 0.5 s of the 2 s and is refused.
    const Case cases[] = {
        {"unset start and stop", -1, -1, S_OK, 0, L, nullptr},
        {"negative start, stop 0", -5, 0, S_OK, 0, L, nullptr},
        {"stop below one second runs to the end", 0, kSecond / 2, S_OK, 0, L, nullptr},
        {"inner segment", kSecond / 4, 3 * kSecond / 2, S_OK, kSecond / 4, 3 * kSecond / 2, nullptr},
        {"stop beyond the input is cut", 0, 3 * kSecond, S_OK, 0, L, nullptr},
        {"start leaving less than a second", 3 * kSecond / 2, -1, E_INVALIDARG, 3 * kSecond / 2, L,
         L"Too short job duration [ 0.50000] sec."},
        {"start beyond the input", 5 * kSecond / 2, -1, E_INVALIDARG, 5 * kSecond / 2, L,
         L"Too short job duration [-0.00000] sec."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_errors.Clear();
        auto job = MakeJob(avi->Path(), c.start, c.stop);
        if (c.result == S_OK) {
            // The count before the call is also the index of the new record, since jobs are added
            // at the end.
            const unsigned long before = m_encoder->GetJobCount();
            EXPECT_EQ(S_OK, m_encoder->AddJob(job.get()));
            ASSERT_EQ(before + 1, m_encoder->GetJobCount());
            // The queued copy is the job as completed.
            CFennorBEJobEntry* copy = m_encoder->GetJobRecord(before)->GetJob();
            ASSERT_NE(nullptr, copy);
            // The queue holds a copy of its own, so the caller may change or free its job
            // afterwards.
            EXPECT_NE(job.get(), copy);
            EXPECT_EQ(c.completedStart, copy->GetSource(0)->GetSegment(0)->rtStart);
            EXPECT_EQ(c.completedStop, copy->GetSource(0)->GetSegment(0)->rtStop);
            ExpectInputAsDetected(copy->GetSource(0), detected);
        } else {
            ExpectRefused(job.get(), c.result);
            // Reached by the refused cases alone, and these all name a line, so building a string
            // from it is valid.
            EXPECT_TRUE(m_errors.Has(c.result, c.line)) << testing::PrintToString(std::wstring(c.line));
        }
        // The caller's job keeps what the analysis found, also when it was refused.
        ExpectInputAsDetected(job->GetSource(0), detected);
        // The completed times are written into the caller's job before the length is judged, so a
        // refused job shows them too.
        EXPECT_EQ(c.completedStart, job->GetSource(0)->GetSegment(0)->rtStart);
        EXPECT_EQ(c.completedStop, job->GetSource(0)->GetSegment(0)->rtStop);
    }
}

TEST_F(AddingJobs, AnInputOfOneSecondIsTakenAndOneUnitLessIsNot)
{
    // 10 frames of 0.09999999 s make 0.9999999 s, or 9999999 units of 100 ns, one below a full
    // second. The error line shows five decimals, so it reads 1.00000 although the file is too
    // short. The audio is left out so that the video alone gives the length.
    mediafiles::AviSpec justUnder = AviOfFrames(10);
    justUnder.audio = false;
    justUnder.videoScale = 9999999;  // 10 frames of 0.09999999 s
    justUnder.videoRate = 100000000;
    mediafiles::WaveSpec oneSecondWave;
    oneSecondWave.milliseconds = 1000;
    mediafiles::WaveSpec shortWave;
    // A millisecond below the limit, which the error line can still show: 0.99900.
    shortWave.milliseconds = 999;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const wchar_t* extension;
        HRESULT result;
        const wchar_t* line;
    };
    const Case cases[] = {
        {"video of exactly one second", mediafiles::BuildAvi(AviOfFrames(25)), L".avi", S_OK, nullptr},
        {"video one unit short", mediafiles::BuildAvi(justUnder), L".avi", E_INVALIDARG,
         L"Unsupported file length [ 1.00000] sec."},
        {"audio of exactly one second", mediafiles::BuildWave(oneSecondWave), L".wav", S_OK, nullptr},
        {"audio short", mediafiles::BuildWave(shortWave), L".wav", E_INVALIDARG,
         L"Unsupported file length [ 0.99900] sec."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_errors.Clear();
        // Lives to the end of the pass, so the file is there while AddJob analyses it.
        mediafiles::TempMediaFile file(c.bytes, c.extension);
        ASSERT_TRUE(file.Valid());
        auto job = MakeJob(file.Path());
        if (c.result == S_OK) {
            const unsigned long before = m_encoder->GetJobCount();
            EXPECT_EQ(S_OK, m_encoder->AddJob(job.get()));
            EXPECT_EQ(before + 1, m_encoder->GetJobCount());
            // The job came with no stop time, so this is the measured length: exactly one second,
            // the shortest that is taken.
            EXPECT_EQ(kSecond, job->GetSource(0)->GetSegment(0)->rtStop);
        } else {
            ExpectRefused(job.get(), c.result);
            EXPECT_TRUE(m_errors.Has(c.result, c.line));
        }
    }
}

TEST_F(AddingJobs, JobsOfAnotherShapeAreRefused)
{
    auto avi = mediafiles::WriteAvi(AviOfFrames(50));
    ASSERT_TRUE(avi->Valid());
    // Declared ahead of the table so that it outlives the jobs that are given its address.
    CFennorBECmVideoSettings notFileFormat;
    struct Case {
        const char* name;
        std::function<void(CFennorBEJobEntry&)> change;
        HRESULT result;
        const wchar_t* line;  // null: refused without an error line of this text
    };
    // Each case spoils one thing in a job that is otherwise complete, so the refusal can be traced
    // to that change. MakeJob already gives one input with one segment, so appending another makes
    // two. The upper-case path names the same file on Windows and has to be caught as well.
    const Case cases[] = {
        {"no input file", [](CFennorBEJobEntry& job) { job.ClearSegments(); }, E_INVALIDARG, L"no input file"},
        {"no output file", [](CFennorBEJobEntry& job) { job.m_sFileName.clear(); }, E_INVALIDARG, L"no output file"},
        {"two input files",
         [&](CFennorBEJobEntry& job) {
             auto file = std::make_unique<CFennorBEOneFileSource>();
             file->sFileName = avi->Path();
             Append(file->vInpSegments, MakeSegment(-1, -1));
             Append(job.m_vSegments, std::move(file));
         },
         E_INVALIDARG, L"2 input files"},
        {"two segments",
         [](CFennorBEJobEntry& job) { Append(job.GetSource(0)->vInpSegments, MakeSegment(0, kSecond)); },
         E_INVALIDARG, L"2 segments"},
        {"no segment", [](CFennorBEJobEntry& job) { job.GetSource(0)->vInpSegments.RemoveAll(); }, E_INVALIDARG,
         L"0 segments"},
        {"input of another class",
         [](CFennorBEJobEntry& job) {
             // The real input is removed first, so the job has the right number of inputs and
             // fails over the class of the one it holds.
             job.ClearSegments();
             Append(job.m_vSegments, MakeSegment(0, kSecond));
         },
         E_POINTER, nullptr},
        {"no file format settings", [](CFennorBEJobEntry& job) { job.m_FormatSettings.Clear(); }, E_FAIL,
         L"no file format settings"},
        {"settings of another class",
         [&](CFennorBEJobEntry& job) { job.m_FormatSettings.SetObject(&notFileFormat); }, E_INVALIDARG,
         L"class CFennorBECmVideoSettings"},
        {"output file is the input file", [&](CFennorBEJobEntry& job) { job.m_sFileName = avi->Path(); },
         E_INVALIDARG, L"input file 0"},
        {"output file is the input file in other case",
         [&](CFennorBEJobEntry& job) { job.m_sFileName = Upper(avi->Path()); }, E_INVALIDARG,
         L"input file 0"},
        {"extension with a path in it", [](CFennorBEJobEntry& job) { FormatOf(job)->sFileExt.value = "..\\x"; },
         E_INVALIDARG, L"not a plain extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_errors.Clear();
        // A fresh job for each case, because the change and the analysis both write into it.
        auto job = MakeJob(avi->Path());
        c.change(*job);
        ExpectRefused(job.get(), c.result);
        if (c.line) {
            EXPECT_TRUE(m_errors.Has(c.result, c.line));
        }
    }
    // A null job is answered with an error code, before anything in it is read.
    EXPECT_EQ(E_POINTER, m_encoder->AddJob(nullptr));

    // An input the detector finds no stream in.
    TempFolder folder;
    // 64 zero bytes under an .avi name: the extension is not enough to pass. The failure code is
    // left open here, since it may come from the detector.
    auto job = MakeJob(folder.AddFile(L"nothing.avi", std::vector<uint8_t>(64, 0)));
    EXPECT_TRUE(FAILED(m_encoder->AddJob(job.get())));
    // Still zero at the end, so none of the jobs above slipped into the queue.
    EXPECT_EQ(0u, m_encoder->GetJobCount());
}

// A job that cannot be copied whole, or whose copy throws, is not queued: the record of an
// unchecked or incomplete copy never stays.
TEST_F(AddingJobs, AJobThatCannotBeCopiedWholeIsNotQueued)
{
    auto avi = mediafiles::WriteAvi(AviOfFrames(50));
    ASSERT_TRUE(avi->Valid());
    // Registered, unlike UnregisteredItem, so this case fails through the exception and not for
    // want of a creator.
    RegisterClassCreator(ThrowingSettings::kName, &ThrowingSettings::Create);
    ThrowingSettings throwing;
    // Clears the flag however the test ends, even when an assertion returns early; a flag left set
    // would make later uses of the class throw.
    struct Disarm {
        ~Disarm() { ThrowingSettings::Armed() = false; }
    } disarm;
    struct Case {
        const char* name;
        std::function<void(CFennorBEJobEntry&)> change;
        HRESULT result;
    };
    const Case cases[] = {
        {"an audio stream of a class nothing creates",
         [](CFennorBEJobEntry& job) { ASSERT_EQ(S_OK, job.m_vAudioStreams.AddItem(new UnregisteredItem)); }, E_FAIL},
        {"settings that throw while the job is copied",
         [&](CFennorBEJobEntry& job) {
             // Armed after the settings are in the job, so the exception comes from AddJob and not
             // from preparing the case.
             ASSERT_EQ(S_OK, job.m_FormatSettings.SetObject(&throwing));
             ThrowingSettings::Armed() = true;
         },
         E_UNEXPECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = MakeJob(avi->Path());
        c.change(*job);
        ExpectRefused(job.get(), c.result);
        EXPECT_EQ(0u, m_encoder->GetJobCount());
        // Disarmed before the next job is built and before the direct copies below.
        ThrowingSettings::Armed() = false;
    }
    // The copy itself answers the lost item.
    auto job = MakeJob(avi->Path());
    // The same lost item one level down: the record reports the failure and keeps no partial job,
    // and the copy reports it too instead of dropping the item in silence.
    ASSERT_EQ(S_OK, job->m_vAudioStreams.AddItem(new UnregisteredItem));
    JobRecord record;
    EXPECT_EQ(E_FAIL, record.SetJob(job.get()));
    EXPECT_EQ(nullptr, record.GetJob());
    CFennorBEJobEntry copy;
    EXPECT_EQ(E_FAIL, copy.CopyFrom(*job));
}

TEST_F(AddingJobs, TwoPassSettingsMakeATwoPassRecord)
{
    auto avi = mediafiles::WriteAvi(AviOfFrames(50));
    ASSERT_TRUE(avi->Valid());
    // Both jobs go into one queue, so the record is looked up at the last index.
    for (bool twoPass : {false, true}) {
        SCOPED_TRACE(twoPass);
        auto job = MakeJob(avi->Path());
        FormatOf(*job)->bTwoPassEncoding.value = twoPass;
        ASSERT_EQ(S_OK, m_encoder->AddJob(job.get()));
        JobRecord* record = m_encoder->GetJobRecord(m_encoder->GetJobCount() - 1);
        EXPECT_EQ(twoPass, record->IsTwoPass());
        // The pass number starts at 1 for a two-pass job and at 0 for a single pass. Nothing has
        // been encoded yet, so the output size is still 0.
        EXPECT_EQ(twoPass ? 1 : 0, record->GetPass());
        EXPECT_EQ(0, record->GetOutputSize());
    }
}

TEST_F(AddingJobs, PreviewJobsWriteNoFileAndAreNotCheckedForIt)
{
    auto avi = mediafiles::WriteAvi(AviOfFrames(50));
    ASSERT_TRUE(avi->Valid());
    HRESULT hr = E_FAIL;
    // The second argument 1 makes a preview encoder; the fixture's own is made with 0.
    CFennorBatchEncoder preview(&hr, 1);
    ASSERT_EQ(S_OK, hr);
    // The output path is the input path, and the extension set next has a slash in it. An encoder
    // that writes files refuses both kinds of job, as JobsOfAnotherShapeAreRefused shows.
    auto job = MakeJob(avi->Path(), -1, -1, avi->Path());
    FormatOf(*job)->sFileExt.value = "a/b";
    EXPECT_EQ(S_OK, preview.AddJob(job.get()));
    EXPECT_EQ(1u, preview.GetJobCount());
}

TEST_F(AddingJobs, DiscTitlesTakeTheirLengthFromTheDiscSource)
{
    TempFolder disc;
    const std::wstring ifo = disc.AddFile(L"VIDEO_TS\\VIDEO_TS.IFO");
    TempFolder vr;
    const std::wstring vrIfo = vr.AddFile(L"DVD_RTAV\\VR_MANGR.IFO");
    TempFolder cd;
    // The file holds wave data, but the expected length follows the track number: track 2 lasts 2
    // s.
    const std::wstring track = cd.AddFile(L"Track01.cda", mediafiles::BuildWave(mediafiles::WaveSpec()));
    // The stand-ins: DVD title N lasts N seconds and chapter C of a title above 0 lasts C tenths
    // of a second; CD track N lasts N seconds.
    struct Case {
        const char* name;
        std::wstring path;
        long title, chapter;
        HRESULT result;
        LONGLONG length;
        GUID kind;
        const wchar_t* line;
    };
    // Chapter 20 lasts 20 tenths, so 2 s, and is taken; chapter 5 lasts 0.5 s and is refused. The
    // length column is compared for accepted jobs alone, so the refused ones have 0 there.
    const Case cases[] = {
        {"DVD title", ifo, 3, -1, S_OK, 3 * kSecond, ZUVO_SOURCE_KIND_DVD, nullptr},
        {"DVD chapter", ifo, 2, 20, S_OK, 2 * kSecond, ZUVO_SOURCE_KIND_DVD, nullptr},
        {"short DVD chapter", ifo, 2, 5, E_INVALIDARG, 0, ZUVO_SOURCE_KIND_DVD,
         L"Unsupported file length [ 0.50000] sec."},
        {"DVD chapter whose length is unknown", ifo, 0, 5, E_INVALIDARG, 0, ZUVO_SOURCE_KIND_DVD,
         L"Unsupported file length [ 0.00000] sec."},
        {"DVD title 0", ifo, 0, -1, E_INVALIDARG, 0, ZUVO_SOURCE_KIND_DVD, L"Unsupported file length [ 0.00000] sec."},
        {"DVD without title", ifo, -1, -1, E_INVALIDARG, 0, ZUVO_SOURCE_KIND_DVD, nullptr},
        {"DVD-VR disc", vrIfo, 1, -1, E_INVALIDARG, 0, ZUVO_SOURCE_KIND_MVR, nullptr},
        {"audio CD track", track, 2, -1, S_OK, 2 * kSecond, ZUVO_SOURCE_KIND_AUDIOCD, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_errors.Clear();
        auto job = MakeJob(c.path);
        // Title and chapter are set before AddJob, because the length depends on them. A chapter
        // of -1 means the whole title.
        job->GetSource(0)->lTitle = c.title;
        job->GetSource(0)->lChapter = c.chapter;
        if (c.result == S_OK) {
            EXPECT_EQ(S_OK, m_encoder->AddJob(job.get()));
            EXPECT_EQ(c.length, job->GetSource(0)->GetSegment(0)->rtStop);
        } else {
            ExpectRefused(job.get(), c.result);
            if (c.line) {
                EXPECT_TRUE(m_errors.Has(c.result, c.line));
            } else {
                // These cases must be refused for another reason than their length, so the length
                // message has to be absent.
                EXPECT_FALSE(m_errors.Has(c.result, L"Unsupported file length"));
            }
        }
        // Checked for refused jobs as well: the kind is found before the job is turned down.
        EXPECT_TRUE(IsEqualGUID(c.kind, job->GetSource(0)->guidFileType));
        // The encoder let the detector, and with it the disc source, go.
        EXPECT_EQ(S_OK, StandInCanUnload(L"ZUVODVDSource.ax"));
        // Both modules are asked in every case. The job is still alive here, so this also shows
        // that it holds no reference into them.
        EXPECT_EQ(S_OK, StandInCanUnload(L"ZUVOCDASource.ax"));
    }
}
