// The detector's COM faces: creation, the QueryInterface matrix, reference counts, the reads of
// a new detector and their argument checks.
#include <cstring>

#include "DetectorTestSupport.h"

using namespace detectortest;

namespace {

// The detector is used here only through its COM interfaces, to fix what a caller may rely on:
// stable interface pointers, one reference count behind them all, and defined answers before any
// successful analysis. Each successful query adds a reference that the test must give back, since
// several tests end by comparing the count with an exact number. Outputs are filled with a
// recognisable value before a call, which tells a written result from an untouched one.
const IID* const kFaces[] = {&IID_IPlayerMediaAnalyzer, &IID_IPlayerDVDInfo, &IID_IFennorSourceMediaInfo};

// The caller owns the returned reference and must release it. The pointer is the one for the IID
// asked for; casting it to IUnknown is valid because every COM interface begins with those three
// operations.
void* Query(IUnknown* object, const IID& iid)
{
    void* out = reinterpret_cast<void*>(1);
    HRESULT hr = object->QueryInterface(iid, &out);
    EXPECT_EQ(S_OK, hr);
    return SUCCEEDED(hr) ? out : nullptr;
}

// Reference count after one more AddRef and Release.
ULONG RefCount(IUnknown* object)
{
    // Adding first keeps the object alive through the Release, whose return value is the count
    // left. The caller must hold a reference of its own.
    object->AddRef();
    return object->Release();
}

// Calls every IPlayerDVDInfo operation and expects the code from each.
void ExpectEveryDvdInfoCall(IPlayerDVDInfo* info, HRESULT expected)
{
    // Real output variables, and title and chapter 1 in the calls, so that a null pointer or a
    // zero index cannot be the cause of the code returned.
    long count = 0;
    LONGLONG length = 0;
    const HRESULT results[] = {
        info->Reserved3(0, 0, 0), info->Reserved4(0, 0, 0), info->Reserved5(0, 0), info->Reserved7(0),
        info->GetTitleCount(&count), info->GetTitleLength(1, 0, &length, 0), info->Reserved10(0, 0),
        info->Reserved11(0, 0), info->Reserved12(0, 0, 0), info->Reserved13(0, 0), info->Reserved14(0, 0, 0),
        info->GetChapterCount(1, &count), info->GetChapterLength(1, 1, 0, &length),
        info->Reserved17(0, 0, 0, 0, 0, 0, 0, 0, 0), info->Reserved18(0, 0), info->Reserved19(0),
        info->Reserved20(0, 0, 0, 0), info->Reserved21(0, 0, 0, 0, 0, 0), info->Reserved22(0, 0, 0, 0, 0, 0),
    };
    int slot = 3;
    for (HRESULT hr : results)
        EXPECT_EQ(expected, hr) << "IPlayerDVDInfo slot " << slot++;
}

}  // namespace

TEST(DetectorFaces, CreationHandsOutTheOnlyReference)
{
    EXPECT_EQ(E_POINTER, CreatePlayerMediaDetector(nullptr, nullptr));

    // The variable must start as null, because creation releases whatever it already holds.
    IPlayerMediaAnalyzer* analyzer = nullptr;
    ASSERT_EQ(S_OK, CreatePlayerMediaDetector(&analyzer, nullptr));
    ASSERT_NE(nullptr, analyzer);
    EXPECT_EQ(1u, RefCount(analyzer));

    // A variable that already holds a detector: that one is released first.
    IPlayerMediaAnalyzer* first = analyzer;
    // The extra reference makes the release visible: the count goes from 1 to 2, creation takes it
    // back to 1, and the last Release returns 0. It also keeps the first object's memory in use,
    // so the new detector cannot get the same address.
    first->AddRef();
    ASSERT_EQ(S_OK, CreatePlayerMediaDetector(&analyzer, nullptr));
    EXPECT_NE(first, analyzer);
    EXPECT_EQ(0u, first->Release());

    // No aggregation: the variable is still emptied first.
    IUnknown* outer = analyzer;
    // The detector serves as its own outer object here, since any non-null outer is refused. The
    // added reference keeps it alive while creation empties the variable, and the final Release
    // then returns 0.
    analyzer->AddRef();
    EXPECT_EQ(CLASS_E_NOAGGREGATION, CreatePlayerMediaDetector(&analyzer, outer));
    EXPECT_EQ(nullptr, analyzer);
    EXPECT_EQ(0u, outer->Release());
}

TEST(DetectorFaces, QueryInterfaceMatrixAndIdentity)
{
    ComPtr<IPlayerMediaAnalyzer> analyzer = NewDetector();
    ASSERT_TRUE(analyzer);
    // COM identifies an object by its IUnknown pointer, so each interface below must give this
    // same address. It can be released at once, as only the address is compared later and analyzer
    // keeps the object alive.
    void* identity = Query(analyzer.Get(), IID_IUnknown);
    static_cast<IUnknown*>(identity)->Release();

    for (const IID* from : kFaces) {
        auto* face = static_cast<IUnknown*>(Query(analyzer.Get(), *from));
        ASSERT_NE(nullptr, face);
        for (const IID* to : kFaces) {
            // Each of the nine pairs is asked from the interface and from the analyzer. Equal
            // pointers show that an interface has one address, however it is reached.
            void* other = Query(face, *to);
            void* direct = Query(analyzer.Get(), *to);
            EXPECT_EQ(direct, other);
            static_cast<IUnknown*>(other)->Release();
            static_cast<IUnknown*>(direct)->Release();
        }
        void* unknown = Query(face, IID_IUnknown);
        EXPECT_EQ(identity, unknown);
        static_cast<IUnknown*>(unknown)->Release();

        // Starts as non-null, so that the null written on an unknown IID can be seen.
        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(E_NOINTERFACE, face->QueryInterface(IID_IPersist, &none));
        EXPECT_EQ(nullptr, none);
        EXPECT_EQ(E_POINTER, face->QueryInterface(IID_IPlayerDVDInfo, nullptr));
        face->Release();
    }
    // Every query and release above balanced out.
    EXPECT_EQ(1u, RefCount(analyzer.Get()));
}

TEST(DetectorFaces, ReferenceCountsAreSharedByTheFaces)
{
    ComPtr<IPlayerMediaAnalyzer> analyzer = NewDetector();
    ComPtr<IPlayerDVDInfo> dvd = As<IPlayerDVDInfo>(analyzer.Get());
    ComPtr<IFennorSourceMediaInfo> info = As<IFennorSourceMediaInfo>(dvd.Get());
    // Creation and the two queries have left three references. The count then goes to 4 and 5
    // through two interfaces and back to 4 and 3 through others, and the three smart pointers
    // release the rest.
    EXPECT_EQ(4u, dvd->AddRef());
    EXPECT_EQ(5u, info->AddRef());
    EXPECT_EQ(4u, analyzer->Release());
    EXPECT_EQ(3u, info->Release());
}

TEST(DetectorFaces, NewDetectorReadsEmpty)
{
    ComPtr<IPlayerMediaAnalyzer> analyzer = NewDetector();
    ComPtr<IFennorSourceMediaInfo> info = As<IFennorSourceMediaInfo>(analyzer.Get());
    ComPtr<IPlayerDVDInfo> dvd = As<IPlayerDVDInfo>(analyzer.Get());

    DWORD flags = 7;
    EXPECT_EQ(S_OK, analyzer->GetSourceFlags(&flags));
    EXPECT_EQ(0u, flags);
    // Pointers to members let the four GUID reads share one loop, as they have the same signature.
    HRESULT (STDMETHODCALLTYPE IPlayerMediaAnalyzer::*guidReads[])(GUID*) = {
        &IPlayerMediaAnalyzer::GetSourceKind, &IPlayerMediaAnalyzer::GetSourceFilterClsid,
        &IPlayerMediaAnalyzer::GetSplitterClsid, &IPlayerMediaAnalyzer::GetSubSplitterClsid};
    for (auto read : guidReads) {
        GUID value = IID_IUnknown;
        EXPECT_EQ(S_OK, (analyzer.Get()->*read)(&value));
        EXPECT_TRUE(IsNull(value));
        EXPECT_EQ(E_POINTER, (analyzer.Get()->*read)(nullptr));
    }
    // A null buffer of size 0 asks only for the length, which is 0 while no kind is set.
    size_t length = 99;
    EXPECT_EQ(S_OK, analyzer->GetSourceKindName(nullptr, 0, &length));
    EXPECT_EQ(0u, length);
    // Without a kind the detector counts as a media file and as none of the disc types.
    EXPECT_EQ(S_OK, analyzer->IsMediaFile());
    EXPECT_EQ(S_FALSE, analyzer->IsDVD());
    EXPECT_EQ(S_FALSE, analyzer->IsMVR());
    EXPECT_EQ(S_FALSE, analyzer->IsAudioCD());
    ExpectEveryDvdInfoCall(dvd.Get(), E_FAIL);

    long count = 5;
    EXPECT_EQ(S_OK, info->GetAudioStreamCount(&count));
    EXPECT_EQ(0, count);
    count = 5;
    EXPECT_EQ(S_OK, info->GetVideoStreamCount(&count));
    EXPECT_EQ(0, count);
    SOURCEMEDIAINFO source;
    // The fill shows that the read clears the whole record: every byte must be zero afterwards.
    std::memset(&source, 0xCD, sizeof(source));
    EXPECT_EQ(S_OK, info->GetSourceInfo(&source));
    const SOURCEMEDIAINFO zero{};
    EXPECT_EQ(0, std::memcmp(&zero, &source, sizeof(source)));

    EXPECT_EQ(E_POINTER, analyzer->GetSourceFlags(nullptr));
    EXPECT_EQ(E_POINTER, analyzer->GetSourceKindName(nullptr, 0, nullptr));
    EXPECT_EQ(E_POINTER, info->GetSourceInfo(nullptr));
    EXPECT_EQ(E_POINTER, info->GetAudioStreamCount(nullptr));
    EXPECT_EQ(E_POINTER, info->GetVideoStreamCount(nullptr));
    // A null path gives E_POINTER, while an empty one gives E_INVALIDARG in the last test.
    EXPECT_EQ(E_POINTER, analyzer->Analyze(nullptr, 0));
}

TEST(DetectorFaces, RecordReadsCheckPointerThenIndex)
{
    ComPtr<IPlayerMediaAnalyzer> analyzer = NewDetector();
    ComPtr<IFennorSourceMediaInfo> info = As<IFennorSourceMediaInfo>(analyzer.Get());
    // Without streams even index 0 is out of range.
    for (long index : {-1L, 0L, 1L, 0x7fffffffL}) {
        AUDIOSTREAMINFO audio;
        VIDEOSTREAMINFO video;
        std::memset(&audio, 0xCD, sizeof(audio));
        std::memset(&video, 0xCD, sizeof(video));
        EXPECT_EQ(E_INVALIDARG, info->GetAudioStreamInfo(index, &audio));
        EXPECT_EQ(E_INVALIDARG, info->GetSourceAudioStreamInfo(index, &audio));
        EXPECT_EQ(E_INVALIDARG, info->GetVideoStreamInfo(index, &video));
        EXPECT_EQ(E_INVALIDARG, info->GetSourceVideoStreamInfo(index, &video));
        // A refused read leaves the record alone: four bytes of 0xCD read as one DWORD give this
        // value.
        EXPECT_EQ(0xCDCDCDCDu, audio.dwSize);
        EXPECT_EQ(0xCDCDCDCDu, video.dwStreamIndex);
        // Here both arguments are bad, and E_POINTER shows that the pointer is checked before the
        // index.
        EXPECT_EQ(E_POINTER, info->GetAudioStreamInfo(index, nullptr));
        EXPECT_EQ(E_POINTER, info->GetSourceAudioStreamInfo(index, nullptr));
        EXPECT_EQ(E_POINTER, info->GetVideoStreamInfo(index, nullptr));
        EXPECT_EQ(E_POINTER, info->GetSourceVideoStreamInfo(index, nullptr));
    }
}

TEST(DetectorFaces, FailedClassificationLeavesNothing)
{
    TempFolder empty;
    ComPtr<IPlayerMediaAnalyzer> analyzer = NewDetector();
    const std::wstring menu = empty.AddFile(L"menu.ifo");
    struct Case {
        std::wstring path;
        HRESULT result;
    };
    // The folder holds only menu.ifo, which is neither a known control name nor a file the folder
    // probes look for, so both the file and the folder fail.
    const Case cases[] = {{L"", E_INVALIDARG}, {menu, E_FAIL}, {empty.Path(), E_FAIL}};
    for (const Case& c : cases) {
        // One detector takes all three paths in turn, so a failed analysis must also leave it fit
        // for the next call.
        EXPECT_EQ(c.result, analyzer->Analyze(c.path.c_str(), 0));
        GUID kind = IID_IUnknown;
        EXPECT_EQ(S_OK, analyzer->GetSourceKind(&kind));
        EXPECT_TRUE(IsNull(kind));
        size_t length = 99;
        EXPECT_EQ(S_OK, analyzer->GetSourceKindName(nullptr, 0, &length));
        EXPECT_EQ(0u, length);
        EXPECT_EQ(S_OK, analyzer->IsMediaFile());
    }
}
