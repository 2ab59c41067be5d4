// The first step of every analysis: classification of a path by its disc layout or its file
// name, and the file-kind table that maps extensions to the filters to try.
#include <cwctype>

#include "DetectorTestSupport.h"
#include "base/ZUVOFilterAliases.h"

#include <uuids.h>

using namespace detectortest;

namespace {

// These tests check the first decisions about a medium: which disc layout or extension a path
// stands for, and which filters the table lists for that extension. They call the concrete
// detector class directly, so no analysis runs and no filter is built. A DetectorObject holds the
// detector for the length of one test, and the table is read by reference while it lives. The
// folder tests lay out real files in a TempFolder, because that classification depends on which
// names exist on disk.
const GUID kAviSplitter = {0x1b544c20, 0xfd0b, 0x11ce, {0x8c, 0x63, 0x00, 0xaa, 0x00, 0x44, 0xb5, 0x1e}};
const GUID kDVSplitter = {0x4eb31670, 0x9fc6, 0x11cf, {0xaf, 0x6e, 0x00, 0xaa, 0x00, 0xb6, 0x7a, 0x42}};
const GUID kWaveParser = {0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};
const GUID kMpeg1Splitter = {0x336475d0, 0x942a, 0x11ce, {0xa8, 0x70, 0x00, 0xaa, 0x00, 0x2f, 0xea, 0xb5}};
const GUID kOggSplitter2 = {0xc9361f5a, 0x3282, 0x4944, {0x98, 0x99, 0x6d, 0x99, 0xcd, 0xc5, 0x37, 0x0b}};
const GUID kWMAsfReader = {0x187463a0, 0x5bb7, 0x11d3, {0xac, 0xbe, 0x00, 0x80, 0xc7, 0x5e, 0x24, 0x6e}};
const GUID kQuickTimeSource2 = {0xe41c6afe, 0x738d, 0x4a56, {0x95, 0x7c, 0xc3, 0x52, 0xf4, 0x1b, 0x32, 0x75}};

// A fresh detector object for the operations that are no interface operation.
class DetectorObject {
public:
    // The object's life hangs on its reference count alone: one reference is taken here, given
    // back in the destructor, and delete is never called. Use the wrapper in place; a copy would
    // give back a reference it never took.
    DetectorObject() : m_detector(new CFennorPlayerMediaDetector(nullptr)) { m_detector->NonDelegatingAddRef(); }
    ~DetectorObject() { m_detector->NonDelegatingRelease(); }
    CFennorPlayerMediaDetector* operator->() { return m_detector; }

private:
    CFennorPlayerMediaDetector* m_detector;
};

// The row a (row number from 1, extension, kind, choice count, last choice's source and first
// listed filter) describes.
struct RowCase {
    int row;
    const wchar_t* extension;
    GUID kind;
    int choices;
    // Zero-based index of the choice whose source and filters are compared. It need not be the
    // last one: row 3 is listed twice, once with choice 0 and once with choice 2 of its three.
    int probedChoice;
    GUID source;
    // The complete filter list of that choice in order, since both its length and each position
    // are compared.
    std::vector<GUID> filters;
};

}  // namespace

TEST(FileKindTable, RowsInOrderWithTheirKindsAndChoices)
{
    DetectorObject detector;
    const CFennorFileKindTable& table = detector->GetFileKindTable();
    // The assertion also guards the loop over the extension counts below, which indexes a
    // 13-element array with the table's own row count.
    ASSERT_EQ(13, table.GetCount());

    using namespace ZUVOFilterAlias;
    const GUID async = CLSID_AsyncReader;
    // An extension does not identify a row: vob stands in row 3 without a kind and in row 11 with
    // the DVD kind. The cases therefore address rows by number.
    const RowCase cases[] = {
        {1, L"divx", GUID_NULL, 1, 0, async, {kAviSplitter, kDVSplitter}},
        {2, L"aifc", GUID_NULL, 1, 0, async, {kWaveParser}},
        {3, L"mp3", GUID_NULL, 3, 0, async, {ZUVOFilterAliasId(MpegSplitter)}},
        {3, L"vob", GUID_NULL, 3, 2, async, {kMpeg1Splitter}},
        {4, L"m4r", GUID_NULL, 1, 0, GUID_NULL, {ZUVOFilterAliasId(Mp4Source)}},
        {5, L"mks", GUID_NULL, 1, 0, async, {{0x149d2e01, 0xc32e, 0x4939, {0x80, 0xf6, 0xc0, 0x7b, 0x81, 0x01, 0x5a, 0x7a}}}},
        {6, L"cda", ZUVO_SOURCE_KIND_AUDIOCD, 1, 0, ZUVOFilterAliasId(AudioCDSource), {kWaveParser}},
        {7, L"ogm", ZUVO_SOURCE_KIND_OGG, 2, 1, async, {kOggSplitter2, ZUVOFilterAliasId(VorbisAudioDecoder)}},
        {8, L"wma", GUID_NULL, 1, 0, GUID_NULL, {kWMAsfReader}},
        {9, L"hdmov", ZUVO_SOURCE_KIND_QUICKTIME, 4, 3, GUID_NULL, {kQuickTimeSource2}},
        {10, L"ra", GUID_NULL, 1, 0, async, {{0xe21be468, 0x5c18, 0x43eb, {0xb0, 0xcc, 0xdb, 0x93, 0xa8, 0x47, 0xd7, 0x69}}}},
        {11, L"vob", ZUVO_SOURCE_KIND_DVD, 1, 0, GUID_NULL, {ZUVOFilterAliasId(DvdSource)}},
        {12, L"flac", GUID_NULL, 1, 0, GUID_NULL, {ZUVOFilterAliasId(FlacSource)}},
        {13, L"flv", ZUVO_SOURCE_KIND_FLV, 1, 0, async, {ZUVOFilterAliasId(FlvSplitter)}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.row);
        // Cases count rows from 1, the table from 0, so the case for row 13 reads entry 12.
        const FileKindEntry& entry = table.GetEntry(c.row - 1);
        // The extension may stand anywhere in the row; its position is not checked here.
        bool listed = false;
        for (int e = 0; e < entry.GetExtensionCount(); ++e)
            listed = listed || entry.GetExtension(e) == c.extension;
        EXPECT_TRUE(listed);
        EXPECT_TRUE(IsEqualGUID(c.kind, entry.GetKind()));
        ASSERT_EQ(c.choices, entry.GetChoiceCount());
        const FilterChoice& choice = entry.GetChoice(c.probedChoice);
        EXPECT_TRUE(IsEqualGUID(c.source, choice.guidSource));
        // A differing length must end the test here, because the next loop uses one index for both
        // lists.
        ASSERT_EQ(c.filters.size(), choice.vFilters.size());
        for (size_t f = 0; f < c.filters.size(); ++f)
            EXPECT_TRUE(IsEqualGUID(c.filters[f], choice.vFilters[f]));
    }

    // Extension counts per row and their form: lower case, no dot.
    const int extensionCounts[] = {2, 4, 30, 9, 3, 1, 2, 3, 3, 4, 2, 1, 1};
    for (int row = 0; row < table.GetCount(); ++row) {
        const FileKindEntry& entry = table.GetEntry(row);
        EXPECT_EQ(extensionCounts[row], entry.GetExtensionCount()) << "row " << row + 1;
        // Classification hands out extensions in this same form, clip.MP4 giving mp4, so an entry
        // with a capital or a dot could not equal one.
        for (const std::wstring& extension : entry.vExtensions)
            for (wchar_t ch : extension)
                EXPECT_TRUE(ch != L'.' && ch == std::towlower(ch)) << "row " << row + 1;
    }
}

TEST(FileKindTable, IndexesOutsideALevelGiveItsSentinel)
{
    DetectorObject detector;
    const CFennorFileKindTable& table = detector->GetFileKindTable();
    // Valid rows are 0 to 12, so 13 is the first index past the end.
    for (int index : {-1, 13, 1000}) {
        const FileKindEntry& empty = table.GetEntry(index);
        EXPECT_EQ(0, empty.GetExtensionCount());
        EXPECT_EQ(0, empty.GetChoiceCount());
        EXPECT_TRUE(IsNull(empty.GetKind()));
    }
    // Row 0 has two extensions and one choice, which makes 2 the first bad extension index and 1
    // the first bad choice index. The sentinel text is upper case, so it cannot equal a listed
    // extension.
    const FileKindEntry& avi = table.GetEntry(0);
    for (int index : {-1, 2, 5})
        EXPECT_EQ(L"ERROR", avi.GetExtension(index));
    for (int index : {-1, 1}) {
        EXPECT_TRUE(IsNull(avi.GetChoice(index).guidSource));
        EXPECT_TRUE(avi.GetChoice(index).vFilters.empty());
    }
    // Copies are deep.
    FileKindEntry copy = avi;
    // Only the copy is changed; the table is then read again and must still answer avi.
    copy.vExtensions[0] = L"changed";
    EXPECT_EQ(L"avi", table.GetEntry(0).GetExtension(0));
}

TEST(Classification, FilePathsByExtensionAndDiscControlName)
{
    struct Case {
        const wchar_t* path;
        HRESULT result;
        const wchar_t* extension;
        GUID kind;
    };
    // A dot in a folder name is no extension, so Movies.d\clip gives S_FALSE just like a name
    // without a dot. An .ifo file is accepted only under a known control name, yet its extension
    // is reported even when the call fails. A .cda file gets no kind here; the audio CD kind
    // stands in row 6 of the table.
    const Case cases[] = {
        {L"E:\\Movies\\clip.MP4", S_OK, L"mp4", GUID_NULL},
        {L"E:/Movies/clip.Avi", S_OK, L"avi", GUID_NULL},
        {L"E:\\Movies\\clip", S_FALSE, L"", GUID_NULL},
        {L"E:\\Movies.d\\clip", S_FALSE, L"", GUID_NULL},
        {L"D:\\VIDEO_TS\\vts_01_0.ifo", S_OK, L"ifo", ZUVO_SOURCE_KIND_DVD},
        {L"D:\\VIDEO_TS\\video_ts.IFO", S_OK, L"ifo", ZUVO_SOURCE_KIND_DVD},
        {L"D:\\DVD_RTAV\\VR_MANGR.IFO", S_OK, L"ifo", ZUVO_SOURCE_KIND_MVR},
        {L"D:\\DVD_RTAV\\vr_mangr.ifo", S_OK, L"ifo", ZUVO_SOURCE_KIND_MVR},
        {L"D:\\x\\menu.ifo", E_FAIL, L"ifo", GUID_NULL},
        {L"D:\\x\\Track01.cda", S_OK, L"cda", GUID_NULL},
        {L"", E_INVALIDARG, L"", GUID_NULL},
    };
    DetectorObject detector;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        // All three outputs start with values no case expects, which shows that they are written
        // on failure too: an empty path must still clear the extension and the kind.
        std::wstring resolved = L"junk";
        std::wstring extension = L"junk";
        GUID kind = ZUVO_SOURCE_KIND_FLV;
        EXPECT_EQ(c.result, detector->GetSourceKindFromPath(resolved, extension, kind, c.path));
        EXPECT_EQ(c.path, resolved);
        EXPECT_EQ(c.extension, extension);
        EXPECT_TRUE(IsEqualGUID(c.kind, kind));
    }
}

TEST(Classification, FolderLayoutsFoundByProbing)
{
    struct Case {
        std::vector<const wchar_t*> files;
        HRESULT result;
        GUID kind;
        const wchar_t* resolved;  // relative to the folder
    };
    // The cases fix the order of the probes: VR_MANGR.IFO wins over VIDEO_TS.IFO, Track01.cda over
    // a VIDEO_TS subfolder, VIDEO_TS.IFO over a title set, and title set 07 over 99. Numbers 00
    // and 100 and a lone Track02.cda lie outside what is probed.
    const Case cases[] = {
        {{L"VR_MANGR.IFO", L"VIDEO_TS.IFO"}, S_OK, ZUVO_SOURCE_KIND_MVR, L"VR_MANGR.IFO"},
        {{L"Track01.cda", L"VIDEO_TS\\VIDEO_TS.IFO"}, S_OK, ZUVO_SOURCE_KIND_AUDIOCD, L"Track01.cda"},
        {{L"VIDEO_TS.IFO", L"VTS_01_0.IFO"}, S_OK, ZUVO_SOURCE_KIND_DVD, L"VIDEO_TS.IFO"},
        {{L"VTS_07_0.IFO", L"VTS_99_0.IFO"}, S_OK, ZUVO_SOURCE_KIND_DVD, L"VTS_07_0.IFO"},
        {{L"VTS_99_0.IFO"}, S_OK, ZUVO_SOURCE_KIND_DVD, L"VTS_99_0.IFO"},
        {{L"VIDEO_TS\\VTS_03_0.IFO"}, S_OK, ZUVO_SOURCE_KIND_DVD, L"VIDEO_TS\\VTS_03_0.IFO"},
        {{L"VIDEO_TS\\VTS_99_0.IFO"}, S_OK, ZUVO_SOURCE_KIND_DVD, L"VIDEO_TS\\VTS_99_0.IFO"},
        {{L"VTS_00_0.IFO", L"VIDEO_TS\\VTS_00_0.IFO", L"VTS_100_0.IFO", L"Track02.cda"}, E_FAIL, GUID_NULL, nullptr},
        {{}, E_FAIL, GUID_NULL, nullptr},
    };
    DetectorObject detector;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++number);
        // A new folder for each case, so that files of an earlier case cannot win a probe.
        TempFolder folder;
        for (const wchar_t* file : c.files)
            folder.AddFile(file);
        // With and without the trailing backslash.
        const std::wstring withSlash = folder.Path();
        const std::wstring withoutSlash = withSlash.substr(0, withSlash.size() - 1);
        for (const std::wstring& path : {withSlash, withoutSlash}) {
            std::wstring resolved;
            std::wstring extension = L"junk";
            GUID kind = GUID_NULL;
            EXPECT_EQ(c.result, detector->GetSourceKindFromPath(resolved, extension, kind, path));
            EXPECT_TRUE(IsEqualGUID(c.kind, kind));
            EXPECT_EQ(L"", extension);
            // A hit gives the folder, exactly one backslash and the file, whichever way the path
            // was written. A miss gives the path back as it was passed.
            EXPECT_EQ(c.resolved ? withSlash + c.resolved : path, resolved);
        }
    }
}

TEST(Classification, LongFolderNamesAreProbedInFull)
{
    // A folder whose name alone fills most of a 260-character buffer: the probes must test the
    // real file names, not names cut short.
    TempFolder folder;
    // With the second name the folder path always exceeds 260 characters. If the temporary path
    // has 73, this name gets 200 - 23 = 177, and 73 + 177 + 1 + 60 makes 311. Two names are needed
    // because a single one may have at most 255 characters.
    std::wstring relative(200 - folder.Path().size() % 50, L'd');
    relative += L"\\";
    relative += std::wstring(60, L'e');
    const std::wstring file = folder.AddFile(relative + L"\\VIDEO_TS\\VTS_42_0.IFO", false);
    // Whether the file really exists decides: where such names cannot be created the test is
    // skipped rather than failed.
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "the file system refuses such long names";
    DetectorObject detector;
    std::wstring resolved;
    std::wstring extension;
    GUID kind = GUID_NULL;
    EXPECT_EQ(S_OK, detector->GetSourceKindFromPath(resolved, extension, kind, folder.Path() + relative));
    EXPECT_TRUE(IsEqualGUID(ZUVO_SOURCE_KIND_DVD, kind));
    EXPECT_EQ(file, resolved);
}
