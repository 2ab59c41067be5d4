/*
 * Holds the job tree of a batch encoder and loads it from XML. A job owns a list of sources, each
 * with a list of time segments, and separate lists of output streams for video, audio and
 * subpictures; the property maps tie these members to the names they are persisted under.
 * LoadJobEntry empties the caller's job, parses a file or the text itself into a temporary object,
 * checks its class and copies it over. Durations are summed from segment to source to job, and -1
 * at a lower level makes the whole sum -1. The accessors lock the object they read, but a pointer
 * they return is used after that lock is gone.
 */
#include "batchencoder/job/FennorBEJobEntry.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "base/PSDOMXML.h"
#include "base/TextHelpers.h"
#include "batchencoder/job/LockedVector.h"
#include "player/PlayerMediaDetector.h"

namespace {

// Copies text into buffer, cut to fit and always zero-terminated.
void CopyCut(const std::string& text, char* buffer, size_t bufferSize)
{
    // bufferSize must be at least 1, because bufferSize - 1 would wrap round for 0; the callers
    // reject 0 first. With a buffer of 4, "title" becomes "tit" plus the terminator.
    const size_t length = text.size() < bufferSize - 1 ? text.size() : bufferSize - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// Makes target a copy of source: clones of its items, its choice and its default choice. The
// vector's own copy passes over an item it cannot clone: E_FAIL then.
HRESULT CopyVector(CPSPropertiesVectorImpl& target, const CPSPropertiesVectorImpl& source)
{
    target.RemoveAll();
    target = source;
    // The default choice is set explicitly, apart from the vector's assignment, so that it matches
    // the source in any case.
    target.m_lDefChoice = source.m_lDefChoice;
    // Counting reads the vector only; its accessor is not const.
    return target.Count() == const_cast<CPSPropertiesVectorImpl&>(source).Count() ? S_OK : E_FAIL;
}

// The sum of the lengths, or -1 as soon as one is missing or negative (or the sum would leave
// the 64-bit range).
template <class Length>
LONGLONG SumOfLengths(CPSPropertiesVectorImpl& items, Length lengthOf)
{
    const unsigned long count = items.Count();
    // An empty list has no known length, which is reported as -1 and not as 0.
    if (count == 0)
        return -1;
    LONGLONG total = 0;
    for (unsigned long i = 0; i < count; ++i) {
        const LONGLONG length = lengthOf(items.Item(i));
        // The limit is tested by subtraction before the addition, since a signed sum that
        // overflows is undefined. Lengths 100 and 250 give 350; 100, -1, 250 give -1 at the second
        // item, and the third is not read.
        if (length < 0 || length > LLONG_MAX - total)
            return -1;
        total += length;
    }
    return total;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CFennorBESourceSegment

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBESourceSegment, "CFennorBESourceSegment")
CPSPropertyMap& CFennorBESourceSegment::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CFennorBESourceSegment;
    // The string is the key a property is registered under and is independent of the C++ member
    // name, so a member can be renamed while its key stays.
    map.AddProperty<Self>("vBookmark", &Self::vBookmark);
    map.AddProperty<Self>("cMetaArtist", &Self::cMetaArtist);
    map.AddProperty<Self>("cMetaTitle", &Self::cMetaTitle);
    map.AddProperty<Self>("cMetaComment", &Self::cMetaComment);
    map.AddProperty<Self>("rtStart", &Self::rtStart);
    map.AddProperty<Self>("rtStop", &Self::rtStop);
    map.AddProperty<Self>("dwType", &Self::dwType);
    return map;
}

// The base is default-constructed, not copied; the assignment operator then brings over the
// segment's own fields.
CFennorBESourceSegment::CFennorBESourceSegment(const CFennorBESourceSegment& other) : CPSDOM()
{
    *this = other;
}

// Fields are copied one by one, so a new field has to be added here as well as to the property
// map. Only the target is locked: other must not change during the copy.
CFennorBESourceSegment& CFennorBESourceSegment::operator=(const CFennorBESourceSegment& other)
{
    if (this == &other)
        return *this;
    CAutoLock lock(m_lock);
    vBookmark = other.vBookmark;
    cMetaArtist = other.cMetaArtist;
    cMetaTitle = other.cMetaTitle;
    cMetaComment = other.cMetaComment;
    rtStart = other.rtStart;
    rtStop = other.rtStop;
    dwType = other.dwType;
    return *this;
}

// A length exists only when both ends are non-negative and stop lies after start. 10 to 30 gives
// 20; 10 to 10, or an end of -1, gives -1, which the duration sums pass upwards.
LONGLONG CFennorBESourceSegment::GetLength() const
{
    if (rtStart < 0 || rtStop < 0 || rtStop <= rtStart)
        return -1;
    return rtStop - rtStart;
}

// The pointer leads into the vector itself, so it holds only until the bookmarks are changed. An
// index past the end gives null.
const LONGLONG* CFennorBESourceSegment::GetBookmark(unsigned long index) const
{
    CAutoLock lock(m_lock);
    return index < vBookmark.size() ? &vBookmark[index] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// CFennorBEOneFileSource

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBEOneFileSource, "CFennorBEOneFileSource")
CPSPropertyMap& CFennorBEOneFileSource::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CFennorBEOneFileSource;
    map.AddProperty<Self>("sFileName", &Self::sFileName);
    map.AddProperty<Self>("guidFileType", &Self::guidFileType);
    map.AddProperty<Self>("lTitle", &Self::lTitle);
    map.AddProperty<Self>("lChapter", &Self::lChapter);
    map.AddProperty<Self>("vInpSegments", &Self::vInpSegments);
    map.AddProperty<Self>("m_guidFileSource", &Self::m_guidFileSource);
    map.AddProperty<Self>("m_guidSourceSplitter", &Self::m_guidSourceSplitter);
    map.AddProperty<Self>("m_guidSourceSplitter2", &Self::m_guidSourceSplitter2);
    return map;
}

void CFennorBEOneFileSource::SetFileType(GUID fileType)
{
    CAutoLock lock(m_lock);
    guidFileType = fileType;
}

bool CFennorBEOneFileSource::IsDVD() const
{
    CAutoLock lock(m_lock);
    return IsEqualGUID(guidFileType, ZUVO_SOURCE_KIND_DVD) != 0;
}

bool CFennorBEOneFileSource::IsMVR() const
{
    CAutoLock lock(m_lock);
    return IsEqualGUID(guidFileType, ZUVO_SOURCE_KIND_MVR) != 0;
}

bool CFennorBEOneFileSource::IsAudioCD() const
{
    CAutoLock lock(m_lock);
    return IsEqualGUID(guidFileType, ZUVO_SOURCE_KIND_AUDIOCD) != 0;
}

// Media file is the fallback: a type GUID that matches none of the three special kinds counts as
// one.
bool CFennorBEOneFileSource::IsMediaFile() const
{
    return !IsDVD() && !IsMVR() && !IsAudioCD();
}

long CFennorBEOneFileSource::GetTitle() const
{
    CAutoLock lock(m_lock);
    return lTitle;
}

long CFennorBEOneFileSource::GetChapter() const
{
    CAutoLock lock(m_lock);
    return lChapter;
}

unsigned long CFennorBEOneFileSource::GetSegmentCount()
{
    return LockedCount(m_lock, vInpSegments);
}

CFennorBESourceSegment* CFennorBEOneFileSource::GetSegment(unsigned long index)
{
    return LockedItem<CFennorBESourceSegment>(m_lock, vInpSegments, index);
}

// Stores a copy, so the caller keeps its own segment and may change or destroy it afterwards.
HRESULT CFennorBEOneFileSource::AddSegment(const CFennorBESourceSegment& segment)
{
    CAutoLock lock(m_lock);
    // The non-throwing new turns a failed allocation of the object into null, which is answered
    // with E_OUTOFMEMORY.
    std::unique_ptr<CFennorBESourceSegment> copy(new (std::nothrow) CFennorBESourceSegment);
    if (!copy)
        return E_OUTOFMEMORY;
    *copy = segment;
    // The smart pointer gives up the copy only after the vector has accepted it; if AddItem fails,
    // the copy is deleted on return.
    const HRESULT hr = vInpSegments.AddItem(copy.get());
    if (SUCCEEDED(hr))
        copy.release();  // held by the vector
    return hr;
}

// Segments 0 to 100 and 300 to 450 give 250: the gap between them does not count. One segment
// without a valid length makes the result -1.
LONGLONG CFennorBEOneFileSource::GetDuration()
{
    CAutoLock lock(m_lock);
    return SumOfLengths(vInpSegments, [](CPSDOM* item) {
        // An item of another class casts to null and counts as a missing length, so it spoils the
        // sum instead of being passed over.
        auto* segment = dynamic_cast<CFennorBESourceSegment*>(item);
        return segment ? segment->GetLength() : -1;
    });
}

// ---------------------------------------------------------------------------------------------
// CFennorBEDestStream

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBEDestStream, "CFennorBEDestStream")
CPSPropertyMap& CFennorBEDestStream::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CFennorBEDestStream;
    map.AddProperty<Self>("lStreamID", &Self::lStreamID);
    map.AddProperty<Self>("bMixIntoVideoStream", &Self::bMixIntoVideoStream);
    map.AddProperty<Self>("ocStreamSettings", &Self::ocStreamSettings);
    map.AddProperty<Self>("oStreamProcessor", &Self::oStreamProcessor);
    return map;
}

CPSDOM* CFennorBEDestStream::GetStreamSettings() const
{
    CAutoLock lock(m_lock);
    return ocStreamSettings.GetObject();
}

StreamSelector CFennorBEDestStream::GetSelector() const
{
    long streamId;
    {
        // The lock covers only the read of the id; the selector is then built from the local copy
        // without holding it.
        CAutoLock lock(m_lock);
        streamId = lStreamID;
    }
    StreamSelector selector;
    selector.SetFromInt(streamId);
    return selector;
}

// ---------------------------------------------------------------------------------------------
// CFennorMediaComment

CFennorMediaComment& CFennorMediaComment::operator=(const CFennorMediaComment& other)
{
    if (this == &other)
        return *this;
    // The entries go through a local copy so that the two locks are never held together. Two
    // threads assigning a to b and b to a therefore cannot block each other, and a failed
    // allocation leaves the target's entries as they were.
    std::vector<std::pair<std::string, std::string>> entries;
    {
        CAutoLock otherLock(other.m_lock);
        entries = other.m_vEntries;
    }
    CAutoLock lock(m_lock);
    m_vEntries = std::move(entries);
    return *this;
}

HRESULT CFennorMediaComment::GetCount(unsigned long* count) const
{
    if (!count)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *count = static_cast<unsigned long>(m_vEntries.size());
    return S_OK;
}

// Text longer than its buffer is cut and still reported as S_OK, so the caller cannot tell a cut
// from the result. An index past the end gives E_FAIL and leaves both buffers untouched.
HRESULT CFennorMediaComment::GetItem(unsigned long index, char* key, size_t keySize, char* value,
                                     size_t valueSize) const
{
    if (!key || !value)
        return E_POINTER;
    // A zero-terminated copy needs room for its terminator.
    if (keySize == 0 || valueSize == 0)
        return E_INVALIDARG;
    CAutoLock lock(m_lock);
    if (index >= m_vEntries.size())
        return E_FAIL;
    CopyCut(m_vEntries[index].first, key, keySize);
    CopyCut(m_vEntries[index].second, value, valueSize);
    return S_OK;
}

HRESULT CFennorMediaComment::GetValue(const char* key, char* buffer, size_t bufferSize) const
{
    if (!key || !buffer)
        return E_POINTER;
    if (bufferSize == 0)
        return E_INVALIDARG;
    CAutoLock lock(m_lock);
    // The two misses differ: E_FAIL means there are no entries at all, E_INVALIDARG below means
    // that none has this key.
    if (m_vEntries.empty())
        return E_FAIL;
    for (const auto& entry : m_vEntries) {
        // The comparison is exact, including case, and the first match wins when a key was added
        // more than once.
        if (entry.first == key) {
            CopyCut(entry.second, buffer, bufferSize);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT CFennorMediaComment::Clear()
{
    CAutoLock lock(m_lock);
    m_vEntries.clear();
    return S_OK;
}

// Appends without looking for the key, so a second value under the same key does not replace the
// first, and GetValue goes on returning the earlier one. Both strings are copied.
HRESULT CFennorMediaComment::Add(const char* key, const char* value)
{
    if (!key || !value)
        return E_POINTER;
    CAutoLock lock(m_lock);
    try {
        m_vEntries.emplace_back(key, value);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CFennorBEJobEntry

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBEJobEntry, "CFennorBEJobEntry")
CPSPropertyMap& CFennorBEJobEntry::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CFennorBEJobEntry;
    // The media comment is not registered here; it is an ordinary member that CopyFrom and Reset
    // handle themselves.
    map.AddProperty<Self>("m_sFileName", &Self::m_sFileName);
    map.AddProperty<Self>("m_FormatSettings", &Self::m_FormatSettings);
    map.AddProperty<Self>("m_vSegments", &Self::m_vSegments);
    map.AddProperty<Self>("m_vVideoStreams", &Self::m_vVideoStreams);
    map.AddProperty<Self>("m_vAudioStreams", &Self::m_vAudioStreams);
    map.AddProperty<Self>("m_vSubpictureStreams", &Self::m_vSubpictureStreams);
    return map;
}

CFennorBEJobEntry::CFennorBEJobEntry(const CFennorBEJobEntry& other) : CPSDOM()
{
    *this = other;
}

// An assignment cannot return the HRESULT, so a caller that must know whether every item was
// copied calls CopyFrom directly, as LoadJobEntry does.
CFennorBEJobEntry& CFennorBEJobEntry::operator=(const CFennorBEJobEntry& other)
{
    CopyFrom(other);
    return *this;
}

HRESULT CFennorBEJobEntry::CopyFrom(const CFennorBEJobEntry& other)
{
    // The lists' own copies append: assigning a job to itself, or to a job that holds items,
    // must not double them, so the target is emptied first.
    if (this == &other)
        return S_OK;
    CAutoLock lock(m_lock);
    HRESULT result = S_OK;
    // Remembers the first failure and lets the copying go on. After a failed result the target has
    // lost its old content and may hold only part of the new one.
    auto keep = [&result](HRESULT hr) {
        if (SUCCEEDED(result) && FAILED(hr))
            result = hr;
    };
    keep(CopyVector(m_vSegments, other.m_vSegments));
    m_sFileName = other.m_sFileName;
    // Cleared first, so that a source job without format settings leaves the target without any,
    // too.
    m_FormatSettings.Clear();
    if (const CPSDOM* settings = other.m_FormatSettings.GetObject())
        keep(m_FormatSettings.SetObject(settings));
    keep(CopyVector(m_vVideoStreams, other.m_vVideoStreams));
    keep(CopyVector(m_vAudioStreams, other.m_vAudioStreams));
    keep(CopyVector(m_vSubpictureStreams, other.m_vSubpictureStreams));
    m_MediaComment = other.m_MediaComment;
    return result;
}

// An empty name is reported as null, never as an empty string. The pointer leads into the member
// and holds only until the name changes.
const wchar_t* CFennorBEJobEntry::GetFileName() const
{
    CAutoLock lock(m_lock);
    return m_sFileName.empty() ? nullptr : m_sFileName.c_str();
}

CPSDOM* CFennorBEJobEntry::GetFormatSettings() const
{
    CAutoLock lock(m_lock);
    return m_FormatSettings.GetObject();
}

unsigned long CFennorBEJobEntry::GetSourceCount()
{
    return LockedCount(m_lock, m_vSegments);
}

CFennorBEOneFileSource* CFennorBEJobEntry::GetSource(unsigned long index)
{
    return LockedItem<CFennorBEOneFileSource>(m_lock, m_vSegments, index);
}

unsigned long CFennorBEJobEntry::GetVideoStreamCount()
{
    return LockedCount(m_lock, m_vVideoStreams);
}

CFennorBEDestStream* CFennorBEJobEntry::GetVideoStream(unsigned long index)
{
    return LockedItem<CFennorBEDestStream>(m_lock, m_vVideoStreams, index);
}

unsigned long CFennorBEJobEntry::GetAudioStreamCount()
{
    return LockedCount(m_lock, m_vAudioStreams);
}

CFennorBEDestStream* CFennorBEJobEntry::GetAudioStream(unsigned long index)
{
    return LockedItem<CFennorBEDestStream>(m_lock, m_vAudioStreams, index);
}

unsigned long CFennorBEJobEntry::GetSubpictureStreamCount()
{
    return LockedCount(m_lock, m_vSubpictureStreams);
}

CFennorBEDestStream* CFennorBEJobEntry::GetSubpictureStream(unsigned long index)
{
    return LockedItem<CFennorBEDestStream>(m_lock, m_vSubpictureStreams, index);
}

// Sources of 250 and 100 give 350, while a single source without segments makes the job's duration
// -1. Each source takes its own lock while the job's is held, so the order is job first, then
// source; the reverse order elsewhere could deadlock.
LONGLONG CFennorBEJobEntry::GetDuration()
{
    CAutoLock lock(m_lock);
    return SumOfLengths(m_vSegments, [](CPSDOM* item) {
        auto* source = dynamic_cast<CFennorBEOneFileSource*>(item);
        return source ? source->GetDuration() : -1;
    });
}

// One lock spans all the steps, so accessors that take the same lock do not see a half-emptied
// job.
void CFennorBEJobEntry::Reset()
{
    CAutoLock lock(m_lock);
    m_sFileName.clear();
    m_FormatSettings.Clear();
    m_MediaComment.Clear();
    m_vSegments.RemoveAll();
    m_vVideoStreams.RemoveAll();
    m_vAudioStreams.RemoveAll();
    m_vSubpictureStreams.RemoveAll();
}

void CFennorBEJobEntry::ClearSegments()
{
    LockedRemoveAll(m_lock, m_vSegments);
}

void CFennorBEJobEntry::ClearVideoStreams()
{
    LockedRemoveAll(m_lock, m_vVideoStreams);
}

void CFennorBEJobEntry::ClearAudioStreams()
{
    LockedRemoveAll(m_lock, m_vAudioStreams);
}

void CFennorBEJobEntry::ClearSubpictureStreams()
{
    LockedRemoveAll(m_lock, m_vSubpictureStreams);
}

// ---------------------------------------------------------------------------------------------

HRESULT LoadJobEntry(CFennorBEJobEntry* job, const wchar_t* text)
{
    if (!job || !text)
        return E_POINTER;
    // Emptied before anything is read, so a load that fails leaves an empty job and not the
    // previous one. Null arguments are refused earlier and leave the job as it was.
    job->Reset();

    CPSDOM* raw = nullptr;
    // Text that names an existing file is loaded as a file, and anything else is parsed as the
    // document itself. A mistyped path therefore ends in the parser and gives E_FAIL, whereas a
    // file that fails to load returns the loader's own code.
    if (FileExists(text)) {
        const HRESULT hr = LoadObjectFromXmlFile(text, &raw);
        if (FAILED(hr)) {
            // The loader may have set the pointer before failing, so it is deleted here; deleting
            // null does nothing.
            delete raw;
            return hr;
        }
    } else {
        CUtf8Conversion conversion;
        const char* utf8 = conversion.WideToUtf8(text);
        if (!utf8 || FAILED(LoadObjectFromXmlTextSafe(&raw, utf8, nullptr))) {
            delete raw;
            return E_FAIL;
        }
    }
    std::unique_ptr<CPSDOM> loaded(raw);
    // A loader can succeed without producing an object; that is treated as an unsuitable document.
    if (!loaded)
        return E_INVALIDARG;
    auto* loadedJob = dynamic_cast<CFennorBEJobEntry*>(loaded.get());
    // The cast alone would also accept a class derived from the job entry; the name comparison
    // demands exactly this class, and the cast supplies the typed pointer.
    if (loaded->GetObjectClassName() != CFennorBEJobEntry::StaticClassName() || !loadedJob)
        return E_INVALIDARG;
    const HRESULT hr = job->CopyFrom(*loadedJob);
    // CopyFrom carries on past a failure, so a partly filled job is emptied again here. The
    // temporary object is freed on return either way.
    if (FAILED(hr))
        job->Reset();
    return hr;
}
