// Job documents: the golden document from text and from file, deep copies and assignment, the
// failed loads, the durations, the reading rules of missing attributes and elements, and the
// media comments.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "JobTestSupport.h"
#include "TempFolder.h"
#include "batchencoder/job/ZUVOStreamSelector.h"
#include "player/PlayerMediaDetector.h"

namespace {

// The golden document is kept as the file the test folder holds (one line, UTF-8).
std::string GoldenText()
{
    // The path joins two string literals, so the macro has to expand to a quoted folder name.
    // Binary mode keeps the bytes as stored; in text mode a CR LF pair would be rewritten on
    // Windows and the byte comparisons below would no longer test the file itself.
    std::ifstream file(ZUVO_BATCHENCODER_TEST_DATA "/GoldenJob.xml", std::ios::binary);
    // An ASSERT macro can't be used in a function that returns a value, so a missing file is
    // reported here and the function still returns, with an empty string.
    EXPECT_TRUE(file.good()) << ZUVO_BATCHENCODER_TEST_DATA;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A small job of its own: one input with one segment, one audio stream.
std::unique_ptr<CFennorBEJobEntry> BuildSmallJob()
{
    // The fixture's suite set-up makes the same call, so registration runs more than once in a
    // process and has to bear repetition.
    RegisterBatchEncoderClasses();
    auto job = std::make_unique<CFennorBEJobEntry>();
    job->m_sFileName = L"small.wav";
    auto input = std::make_unique<CFennorBEOneFileSource>();
    input->sFileName = L"in.wav";
    // The segment goes in while the local pointer still owns the input. After the std::move below,
    // the input belongs to the job's list and must not be used through this pointer.
    Append(input->vInpSegments, MakeSegment(0, 20000000));
    Append(job->m_vSegments, std::move(input));
    auto audio = std::make_unique<CFennorBEDestStream>();
    audio->lStreamID = 3;
    Append(job->m_vAudioStreams, std::move(audio));
    return job;
}

// Wraps inner elements in a job's root element whose one attribute is the output name. The text is
// inserted as it is, without escaping, so callers pass finished markup.
std::string JobWith(const std::string& inner)
{
    return "<CFennorBEJobEntry m_sFileName=\"out.avi\">" + inner + "</CFennorBEJobEntry>";
}

// Builds the inputs' list element. The names attribute lists the child elements in order, each as
// a four-digit position plus class name, closed by ;A_Z and joined without a separator: two
// streams read v0000CFennorBEDestStream;A_Zv0001CFennorBEDestStream;A_Z. The element names in the
// items have to match these entries.
std::string Inputs(const std::string& items, const std::string& names)
{
    return "<m_vSegments m_vsItemsName=\"" + names + "\">" + items + "</m_vSegments>";
}

// The job loaded from a document text that must load.
std::unique_ptr<CFennorBEJobEntry> LoadedJob(const std::string& text)
{
    // The result is a job even when the load fails, because the check below doesn't stop the
    // function. Callers can dereference it, and the failure message carries the document text.
    auto job = std::make_unique<CFennorBEJobEntry>();
    EXPECT_EQ(S_OK, LoadJobEntry(job.get(), Wide(text).c_str())) << text;
    return job;
}

// The set-up is static and runs once before the first test of the suite, so the tests share the
// registered classes but no job: each builds its own objects.
class JobDocuments : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterBatchEncoderClasses(); }
};

}  // namespace

// Pins the saved form to the stored file byte for byte. A change in attribute order, number format
// or escaping shows up here, even if loading and saving still agree with each other.
TEST_F(JobDocuments, TheBuiltJobSavesAsTheGoldenDocument)
{
    const std::string golden = GoldenText();
    // Stops the test when the file could not be read; the searches below would otherwise fail with
    // less telling messages.
    ASSERT_FALSE(golden.empty());
    // Position 0 means that the root element comes first, with no XML declaration and no byte
    // order mark before it.
    EXPECT_EQ(0u, golden.find("<CFennorBEJobEntry m_sFileName="));
    // A line break anywhere fails this, also one that an editor appends at the end of the stored
    // file.
    EXPECT_EQ(std::string::npos, golden.find('\n'));
    EXPECT_EQ(golden, SaveText(*BuildGoldenJob()));
}

// The same function takes document text and a file path, so both run through one loop with the
// same checks. Each turn starts with a new job, so nothing from the text load can help the file
// load.
TEST_F(JobDocuments, TheGoldenDocumentLoadsFromTextAndFileAndSavesByteIdentical)
{
    const std::string golden = GoldenText();
    TempFolder folder;
    // The file name mixes a dash, a Greek letter and spaces, so the path has to stay wide all the
    // way to the opening of the file.
    const std::wstring path = folder.Write(L"Auftrag – Ωmega.xml", golden);
    for (const std::wstring& text : {Wide(golden), path}) {
        CFennorBEJobEntry job;
        ASSERT_EQ(S_OK, LoadJobEntry(&job, text.c_str()));
        // Saving comes before the members are looked at: a loss on reading shows as a difference
        // in the text, also for members the checks below don't name.
        EXPECT_EQ(golden, SaveText(job));

        ASSERT_NE(nullptr, job.GetFileName());
        // One side is a std::wstring, so the contents are compared. Two plain wchar_t pointers
        // would be compared by address.
        EXPECT_EQ(std::wstring(L"C:\\Ausgabe\\Vidéo – Überblick Ωmega 日本.mp4"), job.GetFileName());
        ASSERT_NE(nullptr, job.GetFormatSettings());
        EXPECT_EQ("CFennorBECmFileFormatSettings", job.GetFormatSettings()->GetObjectClassName());
        ASSERT_EQ(2u, job.GetSourceCount());
        // The index one past the end gives null instead of reading beyond the list; the same holds
        // below for bookmarks, streams and filters.
        EXPECT_EQ(nullptr, job.GetSource(2));
        CFennorBEOneFileSource* movie = job.GetSource(0);
        CFennorBEOneFileSource* disc = job.GetSource(1);
        ASSERT_TRUE(movie && disc);
        EXPECT_EQ(L"D:\\Filme\\Ωmega – Straße.avi", movie->sFileName);
        EXPECT_TRUE(movie->IsMediaFile());
        EXPECT_TRUE(disc->IsDVD());
        EXPECT_EQ(2, disc->GetTitle());
        EXPECT_EQ(0, disc->GetChapter());
        ASSERT_EQ(2u, movie->GetSegmentCount());
        CFennorBESourceSegment* first = movie->GetSegment(0);
        ASSERT_NE(nullptr, first);
        EXPECT_EQ((std::vector<__int64>{0, 150000000, 299999999}), first->vBookmark);
        ASSERT_NE(nullptr, first->GetBookmark(2));
        // GetBookmark hands out a pointer to the value, so a missing bookmark can be told from a
        // bookmark at 0.
        EXPECT_EQ(299999999, *first->GetBookmark(2));
        EXPECT_EQ(nullptr, first->GetBookmark(3));
        // The ampersand and the quotes have to be escaped inside an XML attribute; here they are
        // back as plain characters.
        EXPECT_EQ("Artist & \"Band\"", first->cMetaArtist);

        ASSERT_EQ(1u, job.GetVideoStreamCount());
        ASSERT_EQ(1u, job.GetAudioStreamCount());
        ASSERT_EQ(1u, job.GetSubpictureStreamCount());
        EXPECT_EQ(nullptr, job.GetAudioStream(1));
        CFennorBEDestStream* video = job.GetVideoStream(0);
        ASSERT_NE(nullptr, video);
        ASSERT_NE(nullptr, video->GetStreamSettings());
        EXPECT_EQ("CFennorBECmVideoSettings", video->GetStreamSettings()->GetObjectClassName());
        ASSERT_EQ(2u, video->oStreamProcessor.GetFilterCount());
        EXPECT_EQ(nullptr, video->oStreamProcessor.GetFilter(2));
        CZUVOStreamProcessorFilter* rotator = video->oStreamProcessor.GetFilter(0);
        ASSERT_NE(nullptr, rotator);
        EXPECT_EQ(L"Drehung ä", rotator->m_wsName);
        EXPECT_EQ(1003, rotator->m_eFilterType);
        // The list hands out its items under a common base type. The cast gives null for an item
        // of another class, which the next line catches before the zone is used.
        auto* zone = dynamic_cast<CZUVOStreamProcessorFilterZone*>(rotator->m_vZones.Item(0));
        ASSERT_NE(nullptr, zone);
        auto* document = dynamic_cast<ZUVOVideoRotatorSettingsDoc*>(zone->m_ocFormatSettings.GetObject());
        ASSERT_NE(nullptr, document);
        EXPECT_EQ(2, document->eRotationMode);
        EXPECT_EQ("CFennorBECmAudioSettingsAACEncoder",
                  job.GetAudioStream(0)->GetStreamSettings()->GetObjectClassName());
        // A stream without settings is a regular state, so callers of GetStreamSettings have to
        // expect null.
        EXPECT_EQ(nullptr, job.GetSubpictureStream(0)->GetStreamSettings());

        // The job's length adds up the segments of both inputs to 1,350,000,000. A single input
        // without a length would turn the whole result into -1.
        EXPECT_EQ(300000000LL + 450000000LL + 600000000LL, job.GetDuration());
    }
}

// Equality is checked through the saved text, independence in three ways: different addresses,
// edits of the copy that leave the original's text alone, and a copy that still saves after the
// original is destroyed.
TEST_F(JobDocuments, ADeepCopyIsEqualAndIndependent)
{
    auto original = BuildGoldenJob();
    // Media comments are missing from the saved text, so the text comparisons can't cover them;
    // they are read back separately with GetValue.
    ASSERT_EQ(S_OK, original->GetMediaComment().Add("title", "Golden"));
    const std::string text = SaveText(*original);
    auto copy = std::make_unique<CFennorBEJobEntry>(*original);
    EXPECT_EQ(text, SaveText(*copy));
    EXPECT_NE(original->GetSource(0), copy->GetSource(0));
    EXPECT_NE(original->GetFormatSettings(), copy->GetFormatSettings());
    char value[16] = {};
    EXPECT_EQ(S_OK, copy->GetMediaComment().GetValue("title", value, sizeof(value)));
    EXPECT_STREQ("Golden", value);

    // The edits reach into different owned parts: a segment inside an input, a filter inside a
    // stream's chain, and the format settings object. A part shared between both jobs would change
    // the original's text.
    copy->GetSource(0)->GetSegment(0)->rtStart = 5;
    copy->GetVideoStream(0)->oStreamProcessor.GetFilter(1)->m_wsName = L"changed";
    // The cast is dereferenced directly and relies on the golden job carrying file format settings
    // of this class.
    dynamic_cast<CFennorBECmFileFormatSettings*>(copy->GetFormatSettings())->sFileExt.value = "m4v";
    ASSERT_EQ(S_OK, copy->GetMediaComment().Clear());
    EXPECT_EQ(text, SaveText(*original));
    EXPECT_EQ(S_OK, original->GetMediaComment().GetValue("title", value, sizeof(value)));

    const std::string changed = SaveText(*copy);
    // Destroying the original first makes a pointer still shared with the copy dangle, so the save
    // that follows would read freed memory instead of giving the same text.
    original.reset();
    EXPECT_EQ(changed, SaveText(*copy));
}

// Covers a target that holds other content, equal content, and the very same object, then a source
// without format settings.
TEST_F(JobDocuments, AssignmentReplacesWhatTheTargetHeld)
{
    const std::string golden = SaveText(*BuildGoldenJob());
    auto small = BuildSmallJob();
    const std::string smallText = SaveText(*small);

    // Into a job that holds another job, into a copy of itself, and onto itself.
    auto target = BuildGoldenJob();
    // The two jobs get different keys, so the checks below can tell a replaced comment list from a
    // merged one.
    ASSERT_EQ(S_OK, target->GetMediaComment().Add("artist", "old"));
    ASSERT_EQ(S_OK, small->GetMediaComment().Add("title", "new"));
    *target = *small;
    EXPECT_EQ(smallText, SaveText(*target));
    // The golden job had two inputs and one video stream, the small job has one input and none.
    // Counts of 3 and 1 would mean that the lists were appended to.
    EXPECT_EQ(1u, target->GetSourceCount());
    EXPECT_EQ(0u, target->GetVideoStreamCount());
    char value[8] = {};
    // E_INVALIDARG means that the list has entries but not this key; an empty list would answer
    // E_FAIL.
    EXPECT_EQ(E_INVALIDARG, target->GetMediaComment().GetValue("artist", value, sizeof(value)));
    EXPECT_EQ(S_OK, target->GetMediaComment().GetValue("title", value, sizeof(value)));

    auto twin = BuildGoldenJob();
    auto again = BuildGoldenJob();
    *twin = *again;
    EXPECT_EQ(golden, SaveText(*twin));
    // Self-assignment goes through a reference. An assignment that empties the target before
    // reading the source would wipe both here, as they are one object; the counts below would then
    // be 0 instead of 2.
    CFennorBEJobEntry& alias = *twin;
    *twin = alias;
    EXPECT_EQ(golden, SaveText(*twin));
    EXPECT_EQ(2u, twin->GetSourceCount());
    EXPECT_EQ(2u, twin->GetSource(0)->GetSegmentCount());

    // A job without format settings empties the target's.
    CFennorBEJobEntry empty;
    *twin = empty;
    ExpectEmptyJob(*twin);
}

// Each case starts from a filled job, so emptiness afterwards shows that the failed load cleared
// it. E_FAIL stands for text or files that give no object, E_INVALIDARG for a readable document of
// another class.
TEST_F(JobDocuments, AFailedLoadLeavesTheJobEmpty)
{
    const std::string golden = GoldenText();
    TempFolder folder;
    CFennorBECmFileFormatSettings settings;
    // A well-formed document with the wrong root class; it is used below both as text and as a
    // file.
    const std::string settingsText = SaveText(settings);
    // The truncated cases keep the first half of the golden document, so its root element is never
    // closed. The short file holds nine bytes of well-formed markup, which makes its length the
    // reason for refusal. The folder case passes the path of the temporary folder itself.
    const struct {
        const char* name;
        std::wstring text;  // empty: a null text
        HRESULT expected;
    } cases[] = {
        {"null", std::wstring(), E_POINTER},
        {"empty text", L"", E_FAIL},
        {"garbage", L"this is no job document", E_FAIL},
        {"unknown root class", L"<CNoSuchClass a=\"1\" />", E_FAIL},
        {"truncated text", Wide(golden.substr(0, golden.size() / 2)), E_FAIL},
        {"another class's document", Wide(settingsText), E_INVALIDARG},
        {"truncated file", folder.Write(L"truncated.xml", golden.substr(0, golden.size() / 2)), E_FAIL},
        {"file under ten bytes", folder.Write(L"short.xml", "<a b=\"\"/>"), E_FAIL},
        {"file without markup", folder.Write(L"plain.xml", "just some words in a file"), E_FAIL},
        {"file of another class", folder.Write(L"settings.xml", settingsText), E_INVALIDARG},
        {"folder", folder.File(L""), E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFennorBEJobEntry job;
        ASSERT_EQ(S_OK, LoadJobEntry(&job, Wide(golden).c_str()));
        // The comment is added after the load, since a load leaves the job without comments. It
        // has to be gone as well when the next load fails.
        ASSERT_EQ(S_OK, job.GetMediaComment().Add("key", "value"));
        // The null case is recognised by its expected code, because a std::wstring can't hold a
        // null pointer. The empty text case passes a real pointer to an empty string.
        const wchar_t* text = c.expected == E_POINTER ? nullptr : c.text.c_str();
        EXPECT_EQ(c.expected, LoadJobEntry(&job, text));
        // The state of the job after a null text is left unchecked; the emptiness rule is tested
        // just for loads that were given a text.
        if (text)
            ExpectEmptyJob(job);
    }
    EXPECT_EQ(E_POINTER, LoadJobEntry(nullptr, Wide(golden).c_str()));
}

// A segment has a length when its start is not negative and its stop lies after the start. An
// input or a job has one when it has at least one part, every part has a length, and the sum fits
// 64 bits; otherwise the answer is -1.
TEST_F(JobDocuments, Durations)
{
    struct Segment {
        LONGLONG start;
        LONGLONG stop;
    };
    // Worked case: segments 0 to 10 and 20 to 50 give 10 + 30 = 40 for the first input, 100 to 101
    // gives 1 for the second, so the job has 41. Adding 1 to an input of LLONG_MAX would overflow
    // and gives -1, although both inputs have valid lengths.
    const struct {
        const char* name;
        std::vector<std::vector<Segment>> inputs;
        std::vector<LONGLONG> inputDurations;
        LONGLONG job;
    } cases[] = {
        {"no input", {}, {}, -1},
        {"an input without segments", {{}}, {-1}, -1},
        {"one segment", {{{0, 10000000}}}, {10000000}, 10000000},
        {"segments and inputs add up", {{{0, 10}, {20, 50}}, {{100, 101}}}, {40, 1}, 41},
        {"stop equal to start", {{{0, 10}, {7, 7}}}, {-1}, -1},
        {"stop before start", {{{9, 3}}}, {-1}, -1},
        {"start not set", {{{-1, 10}}}, {-1}, -1},
        {"stop not set", {{{0, -1}}}, {-1}, -1},
        {"a later input without length", {{{0, 10}}, {{5, 5}}}, {10, -1}, -1},
        {"the largest times", {{{0, LLONG_MAX}}}, {LLONG_MAX}, LLONG_MAX},
        {"a sum beyond the 64-bit range", {{{0, LLONG_MAX}}, {{0, 1}}}, {LLONG_MAX, 1}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFennorBEJobEntry job;
        for (const auto& segments : c.inputs) {
            auto input = std::make_unique<CFennorBEOneFileSource>();
            for (const Segment& s : segments)
                Append(input->vInpSegments, MakeSegment(s.start, s.stop));
            Append(job.m_vSegments, std::move(input));
        }
        for (unsigned long i = 0; i < c.inputDurations.size(); ++i)
            EXPECT_EQ(c.inputDurations[i], job.GetSource(i)->GetDuration()) << i;
        // The job is also saved and reloaded below, so unset times of -1 and the largest 64-bit
        // value have to survive as attribute text.
        EXPECT_EQ(c.job, job.GetDuration());
        // The same through a document.
        EXPECT_EQ(c.job, LoadedJob(SaveText(job))->GetDuration());
    }

    // An item of another class in the inputs' list counts as an input without length.
    auto odd = LoadedJob(JobWith(Inputs("<v0000CFennorBESourceSegment rtStart=\"0\" rtStop=\"10\"/>",
                                        "v0000CFennorBESourceSegment;A_Z")));
    // The foreign item is counted, yet GetSource gives null for it. A loop up to GetSourceCount
    // therefore has to check each pointer.
    EXPECT_EQ(1u, odd->GetSourceCount());
    EXPECT_EQ(nullptr, odd->GetSource(0));
    EXPECT_EQ(-1, odd->GetDuration());
}

// Two different rules meet here: an attribute missing from an element that is present reads as 0,
// while an element missing altogether leaves the member as its constructor made it. The
// constructors' values differ from 0, so the two can be told apart.
TEST_F(JobDocuments, MissingAttributesReadAsZeroAndMissingElementsAsConstructed)
{
    // The input lacks title and chapter, its segment lacks both times. The first video stream is
    // an empty element; the second has an ID and a chain whose element is present but lacks its
    // stream type.
    auto job = LoadedJob(JobWith(
        Inputs("<v0000CFennorBEOneFileSource sFileName=\"a.avi\"><vInpSegments m_vsItemsName="
               "\"v0000CFennorBESourceSegment;A_Z\"><v0000CFennorBESourceSegment cMetaTitle=\"t\"/></vInpSegments>"
               "</v0000CFennorBEOneFileSource>",
               "v0000CFennorBEOneFileSource;A_Z") +
        "<m_vVideoStreams m_vsItemsName=\"v0000CFennorBEDestStream;A_Zv0001CFennorBEDestStream;A_Z\">"
        "<v0000CFennorBEDestStream/>"
        "<v0001CFennorBEDestStream lStreamID=\"1002\"><oStreamProcessor m_vsItemsName=\"\">"
        "<m_vFilters m_vsItemsName=\"v0000CZUVOStreamProcessorFilter;A_Z\"><v0000CZUVOStreamProcessorFilter "
        "m_wsName=\"f\"><m_vZones m_vsItemsName=\"v0000CZUVOStreamProcessorFilterZone;A_Z\">"
        "<v0000CZUVOStreamProcessorFilterZone/></m_vZones></v0000CZUVOStreamProcessorFilter></m_vFilters>"
        "</oStreamProcessor></v0001CFennorBEDestStream></m_vVideoStreams>"));

    CFennorBEOneFileSource* input = job->GetSource(0);
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(0, input->GetTitle());  // not the constructor's -1
    EXPECT_EQ(0, input->GetChapter());
    CFennorBESourceSegment* segment = input->GetSegment(0);
    ASSERT_NE(nullptr, segment);
    EXPECT_EQ(0, segment->rtStart);
    EXPECT_EQ(0, segment->rtStop);
    // Both times were read as 0, so the stop does not lie after the start and there is no length;
    // the job's duration below is -1 for the same reason.
    EXPECT_EQ(-1, segment->GetLength());
    EXPECT_EQ(-1, job->GetDuration());

    ASSERT_EQ(2u, job->GetVideoStreamCount());
    CFennorBEDestStream* bare = job->GetVideoStream(0);
    EXPECT_EQ(0, bare->lStreamID);
    StreamSelector selector;
    // A stream ID that is missing from the document reads as 0, and 0 is a set selector for the
    // first stream. The constructor's -1 is thus not what a loaded stream falls back to.
    selector.SetFromInt(bare->lStreamID);
    EXPECT_TRUE(selector.IsSet());
    EXPECT_EQ(0, selector.GetIndex());
    // No chain element: the chain as constructed.
    EXPECT_EQ(0u, bare->oStreamProcessor.GetFilterCount());
    // This stream had no chain element, so -1 remains. The second stream's chain element is there
    // without the attribute and gives 0 further down.
    EXPECT_EQ(-1, bare->oStreamProcessor.m_eProcessingStreamType);
    EXPECT_EQ(nullptr, bare->GetStreamSettings());

    CFennorBEDestStream* chained = job->GetVideoStream(1);
    selector.SetFromInt(chained->lStreamID);
    // The stored number is not the index itself: 1002 selects index 2.
    EXPECT_EQ(2, selector.GetIndex());
    EXPECT_EQ(0, chained->oStreamProcessor.m_eProcessingStreamType);
    ASSERT_EQ(1u, chained->oStreamProcessor.GetFilterCount());
    CZUVOStreamProcessorFilter* filter = chained->oStreamProcessor.GetFilter(0);
    EXPECT_EQ(0, filter->m_eFilterType);
    auto* zone = dynamic_cast<CZUVOStreamProcessorFilterZone*>(filter->m_vZones.Item(0));
    ASSERT_NE(nullptr, zone);
    // The zone's element was there without times, so the start is 0 and not the LLONG_MIN of a new
    // zone checked below.
    EXPECT_EQ(0, zone->m_rtStart);
    EXPECT_EQ(nullptr, zone->m_ocFormatSettings.GetObject());

    // New objects hold the constructors' values.
    CZUVOStreamProcessorFilterZone fresh;
    EXPECT_EQ(LLONG_MIN, fresh.m_rtStart);
    EXPECT_EQ(LLONG_MIN, fresh.m_rtStop);
    CFennorBEDestStream dest;
    EXPECT_EQ(-1, dest.lStreamID);
    EXPECT_EQ(-1, dest.oStreamProcessor.m_eProcessingStreamType);
}

// Covers the kind flags of an input, the copying of added segments, and the three filter IDs.
TEST_F(JobDocuments, InputKindsAndAddedSegments)
{
    CFennorBEOneFileSource input;
    // In each row exactly one flag is true. An input counts as a media file when its kind is none
    // of the three special ones, so both GUID_NULL and the Ogg kind land there.
    const struct {
        GUID kind;
        bool dvd, mvr, cd, media;
    } kinds[] = {
        {GUID_NULL, false, false, false, true},
        {ZUVO_SOURCE_KIND_DVD, true, false, false, false},
        {ZUVO_SOURCE_KIND_MVR, false, true, false, false},
        {ZUVO_SOURCE_KIND_AUDIOCD, false, false, true, false},
        {ZUVO_SOURCE_KIND_OGG, false, false, false, true},
    };
    for (const auto& k : kinds) {
        input.SetFileType(k.kind);
        EXPECT_TRUE(IsEqualGUID(k.kind, *input.GetFileType()));
        EXPECT_EQ(k.dvd, input.IsDVD());
        EXPECT_EQ(k.mvr, input.IsMVR());
        EXPECT_EQ(k.cd, input.IsAudioCD());
        EXPECT_EQ(k.media, input.IsMediaFile());
    }

    CFennorBESourceSegment whole;
    whole.rtStart = 0;
    whole.rtStop = 30000000;
    whole.vBookmark = {1, 2};
    whole.cMetaTitle = "whole";
    ASSERT_EQ(S_OK, input.AddSegment(whole));
    ASSERT_EQ(S_OK, input.AddSegment(whole));
    // Changed after adding: the stored segment still has 30000000 below, so the input holds its
    // own copy and not a pointer to the caller's object.
    whole.rtStop = 1;
    ASSERT_EQ(2u, input.GetSegmentCount());
    CFennorBESourceSegment* added = input.GetSegment(0);
    EXPECT_NE(&whole, added);
    EXPECT_EQ(30000000, added->rtStop);
    EXPECT_EQ((std::vector<__int64>{1, 2}), added->vBookmark);
    EXPECT_EQ("whole", added->cMetaTitle);
    // The same stretch was added twice and counts twice: 2 x 30000000. Overlapping segments are
    // not merged.
    EXPECT_EQ(60000000, input.GetDuration());
    EXPECT_EQ(nullptr, input.GetSegment(2));

    // Three different values, so a setter that wrote into a neighbour's member would be noticed.
    input.SetFileSourceCLSID(ZUVO_SOURCE_KIND_DVD);
    input.SetSplitterCLSID(ZUVO_SOURCE_KIND_MVR);
    input.SetSplitter2CLSID(ZUVO_SOURCE_KIND_AUDIOCD);
    EXPECT_TRUE(IsEqualGUID(ZUVO_SOURCE_KIND_DVD, input.m_guidFileSource));
    EXPECT_TRUE(IsEqualGUID(ZUVO_SOURCE_KIND_MVR, input.m_guidSourceSplitter));
    EXPECT_TRUE(IsEqualGUID(ZUVO_SOURCE_KIND_AUDIOCD, input.m_guidSourceSplitter2));

    // A segment copy holds every member.
    CFennorBESourceSegment copy(*added);
    // Set after the copy was made, so the assignment has to carry it over by itself. The
    // comparison by saved text covers the members that a segment saves.
    copy.dwType = 9;
    CFennorBESourceSegment assigned;
    assigned = copy;
    EXPECT_EQ(SaveText(copy), SaveText(assigned));
}

// The list keeps its entries in the order of adding and allows a key more than once. Values are
// cut to the caller's buffer and still reported as S_OK, so a caller can't tell from the result
// that text was lost.
TEST_F(JobDocuments, MediaComments)
{
    CFennorMediaComment comment;
    char key[8];
    char value[8];
    EXPECT_EQ(E_POINTER, comment.GetCount(nullptr));
    // An empty list answers E_FAIL, while an unknown key in a filled list gives E_INVALIDARG
    // further down.
    EXPECT_EQ(E_FAIL, comment.GetValue("title", value, sizeof(value)));
    ASSERT_EQ(S_OK, comment.Add("title", "A long title"));
    ASSERT_EQ(S_OK, comment.Add("artist", "Me"));
    // The second title is added beside the first instead of replacing it, which gives the count of
    // 3; GetValue later returns the first one.
    ASSERT_EQ(S_OK, comment.Add("title", "second"));
    unsigned long count = 0;
    EXPECT_EQ(S_OK, comment.GetCount(&count));
    EXPECT_EQ(3u, count);

    // Buffer sizes include the terminator: size 3 holds two characters of the key, size 5 four of
    // the value, and size 1 the terminator alone. Size 0 has no room even for that and is refused.
    const struct {
        const char* name;
        unsigned long index;
        char* keyBuffer;
        size_t keySize;
        char* valueBuffer;
        size_t valueSize;
        HRESULT expected;
        const char* key;
        const char* value;
    } items[] = {
        {"whole", 1, key, sizeof(key), value, sizeof(value), S_OK, "artist", "Me"},
        {"cut to the buffers", 0, key, 3, value, 5, S_OK, "ti", "A lo"},
        {"room for the terminator only", 1, key, 1, value, 1, S_OK, "", ""},
        {"beyond the list", 3, key, sizeof(key), value, sizeof(value), E_FAIL, nullptr, nullptr},
        {"null key buffer", 0, nullptr, 8, value, sizeof(value), E_POINTER, nullptr, nullptr},
        {"null value buffer", 0, key, sizeof(key), nullptr, 8, E_POINTER, nullptr, nullptr},
        {"no room at all", 0, key, 0, value, sizeof(value), E_INVALIDARG, nullptr, nullptr},
    };
    for (const auto& c : items) {
        SCOPED_TRACE(c.name);
        // The filling makes an untouched buffer recognisable and shows that the terminator was
        // really written, since no zero byte is left from before.
        std::memset(key, 'x', sizeof(key));
        std::memset(value, 'x', sizeof(value));
        EXPECT_EQ(c.expected, comment.GetItem(c.index, c.keyBuffer, c.keySize, c.valueBuffer, c.valueSize));
        // A null expected key marks the failing cases. There neither buffer may be touched, even
        // if just the other one was unusable.
        if (c.key) {
            EXPECT_STREQ(c.key, key);
            EXPECT_STREQ(c.value, value);
        } else {
            EXPECT_EQ('x', key[0]);  // nothing written
            EXPECT_EQ('x', value[0]);
        }
    }

    EXPECT_EQ(S_OK, comment.GetValue("title", value, sizeof(value)));
    EXPECT_STREQ("A long ", value);  // the first match, cut
    // Keys are compared with their case, so Title does not find title.
    EXPECT_EQ(E_INVALIDARG, comment.GetValue("Title", value, sizeof(value)));
    EXPECT_EQ(E_INVALIDARG, comment.GetValue("missing", value, sizeof(value)));
    EXPECT_EQ(E_POINTER, comment.GetValue(nullptr, value, sizeof(value)));
    EXPECT_EQ(E_POINTER, comment.GetValue("title", nullptr, 8));
    EXPECT_EQ(E_INVALIDARG, comment.GetValue("title", value, 0));
    EXPECT_EQ(S_OK, comment.Clear());
    EXPECT_EQ(S_OK, comment.GetCount(&count));
    EXPECT_EQ(0u, count);

    // The comments are no part of the document, and a loaded job has none.
    auto job = BuildSmallJob();
    const std::string text = SaveText(*job);
    ASSERT_EQ(S_OK, job->GetMediaComment().Add("title", "x"));
    EXPECT_EQ(text, SaveText(*job));
    // The lambda returns the owning pointer as a temporary. It lives until the end of the full
    // statement, so the reference passed on stays valid during the check.
    ExpectEmptyJob(*[] {
        auto empty = std::make_unique<CFennorBEJobEntry>();
        empty->GetMediaComment().Add("k", "v");
        empty->Reset();
        return empty;
    }());
    // Starts at 9, so a call that left the count unwritten could not pass for an empty list.
    unsigned long loadedCount = 9;
    EXPECT_EQ(S_OK, LoadedJob(text)->GetMediaComment().GetCount(&loadedCount));
    EXPECT_EQ(0u, loadedCount);
}
