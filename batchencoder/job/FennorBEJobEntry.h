#pragma once
// The job model: one conversion job as a tree of persisted objects. The job entry names the
// output file and its file format settings and lists the input files (each with the time
// segments to convert) and the destination streams (each with its encoder settings and its video
// processing chain). A job document is the XML text of a job entry.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "base/PSObjectContainer.h"
#include "base/PSPropertiesVector.h"
#include "base/PSPropertyMap.h"
#include "baseclasses/CritSec.h"
#include "batchencoder/job/ZUVOStreamProcessor.h"
#include "batchencoder/job/ZUVOStreamSelector.h"

// One time range of an input, in 100-ns units; a negative start or stop is not set.
class CFennorBESourceSegment : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CFennorBESourceSegment)
public:
    CFennorBESourceSegment() = default;
    CFennorBESourceSegment(const CFennorBESourceSegment& other);
    // Copies the seven members under this segment's lock.
    CFennorBESourceSegment& operator=(const CFennorBESourceSegment& other);

    // rtStop - rtStart, or -1 when either is negative or the stop is not after the start.
    LONGLONG GetLength() const;
    // The address of bookmark number index (read under the lock), or null beyond the list.
    const LONGLONG* GetBookmark(unsigned long index) const;

    mutable CCritSec m_lock;
    std::vector<__int64> vBookmark;  // bookmark times, each a chapter mark of an MP4 file
    std::string cMetaArtist;
    std::string cMetaTitle;
    std::string cMetaComment;
    LONGLONG rtStart = -1;
    LONGLONG rtStop = -1;
    DWORD dwType = 0;  // stored and loaded only
};

// One input file: a media file, or the disc path of a DVD, DVD-VR disc or audio CD.
class CFennorBEOneFileSource : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CFennorBEOneFileSource)
public:
    CFennorBEOneFileSource() = default;
    CFennorBEOneFileSource(const CFennorBEOneFileSource&) = delete;
    CFennorBEOneFileSource& operator=(const CFennorBEOneFileSource&) = delete;

    const GUID* GetFileType() const { return &guidFileType; }
    void SetFileType(GUID fileType);
    // The disc kinds; any other file type (the null GUID too) is a media file.
    bool IsDVD() const;
    bool IsMVR() const;
    bool IsAudioCD() const;
    bool IsMediaFile() const;
    long GetTitle() const;
    long GetChapter() const;

    unsigned long GetSegmentCount();
    // The segment at index, owned by this input; null beyond the list (or for an item of
    // another class that a document put there).
    CFennorBESourceSegment* GetSegment(unsigned long index);
    // Appends a copy of segment. E_OUTOFMEMORY, or the vector's refusal.
    HRESULT AddSegment(const CFennorBESourceSegment& segment);

    // The filters the media detector found; no lock is taken.
    void SetFileSourceCLSID(GUID clsid) { m_guidFileSource = clsid; }
    void SetSplitterCLSID(GUID clsid) { m_guidSourceSplitter = clsid; }
    void SetSplitter2CLSID(GUID clsid) { m_guidSourceSplitter2 = clsid; }

    // The sum of the segments' lengths; -1 without segments or when one of them has no length.
    LONGLONG GetDuration();

    mutable CCritSec m_lock;
    std::wstring sFileName;
    GUID guidFileType = GUID_NULL;
    long lTitle = -1;    // DVD title or audio CD track, from 0
    long lChapter = -1;  // DVD chapter, -1 for none
    CPSPropertiesVectorImpl vInpSegments;
    GUID m_guidFileSource = GUID_NULL;
    GUID m_guidSourceSplitter = GUID_NULL;
    GUID m_guidSourceSplitter2 = GUID_NULL;
};

// One output stream: which input stream feeds it, its encoder settings (a codec chooser or one
// codec's settings) and its video processing chain.
class CFennorBEDestStream : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CFennorBEDestStream)
public:
    CFennorBEDestStream() = default;
    CFennorBEDestStream(const CFennorBEDestStream&) = delete;
    CFennorBEDestStream& operator=(const CFennorBEDestStream&) = delete;

    // The held settings object, owned by the stream; null when the container is empty.
    CPSDOM* GetStreamSettings() const;
    // The input stream it asks for: lStreamID as a stream selector reads it.
    StreamSelector GetSelector() const;

    mutable CCritSec m_lock;
    long lStreamID = -1;  // the input stream, as a stream selector reads it
    bool bMixIntoVideoStream = false;  // stored and loaded only
    CTQBPSObjectContainer ocStreamSettings;
    CZUVOStreamProcessorManager oStreamProcessor;
};

// The key and value texts that writers ask of a job. Not part of the job document.
class CFennorMediaComment {
public:
    CFennorMediaComment() = default;
    CFennorMediaComment(const CFennorMediaComment&) = delete;
    // Replaces the entries by copies of other's.
    CFennorMediaComment& operator=(const CFennorMediaComment& other);
    virtual ~CFennorMediaComment() = default;

    // E_POINTER for null.
    HRESULT GetCount(unsigned long* count) const;
    // Copies key and value of entry index, each cut to its buffer (sizes in bytes, always
    // zero-terminated). E_POINTER for a null buffer, E_INVALIDARG for a buffer of size 0, E_FAIL
    // beyond the list.
    HRESULT GetItem(unsigned long index, char* key, size_t keySize, char* value, size_t valueSize) const;
    // The value of the first entry whose key equals key byte for byte, copied as GetItem does.
    // E_POINTER for null key or buffer, E_INVALIDARG for a buffer of size 0, E_FAIL when the list
    // is empty, E_INVALIDARG when no key matches.
    HRESULT GetValue(const char* key, char* buffer, size_t bufferSize) const;
    HRESULT Clear();
    // Appends an entry; E_POINTER for a null text.
    HRESULT Add(const char* key, const char* value);

private:
    mutable CCritSec m_lock;
    std::vector<std::pair<std::string, std::string>> m_vEntries;
};

class CFennorBEJobEntry : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CFennorBEJobEntry)
public:
    CFennorBEJobEntry() = default;
    // A deep copy.
    CFennorBEJobEntry(const CFennorBEJobEntry& other);
    // Replaces this job by a deep copy of other: the lists hold clones of other's items, the
    // format settings a clone of its object, the media comments copies of its entries.
    CFennorBEJobEntry& operator=(const CFennorBEJobEntry& other);
    // The same copy, answering whether it is complete: the failure of the first item or format
    // settings object that could not be cloned (the copy then lacks it), else S_OK.
    HRESULT CopyFrom(const CFennorBEJobEntry& other);

    // The output file name, or null when it is empty. Valid until the job changes.
    const wchar_t* GetFileName() const;
    // The held file format settings (owned by the job), or null.
    CPSDOM* GetFormatSettings() const;

    // The input files and the three kinds of destination stream. An item is owned by the job;
    // null beyond the list (or for an item of another class that a document put there).
    unsigned long GetSourceCount();
    CFennorBEOneFileSource* GetSource(unsigned long index);
    unsigned long GetVideoStreamCount();
    CFennorBEDestStream* GetVideoStream(unsigned long index);
    unsigned long GetAudioStreamCount();
    CFennorBEDestStream* GetAudioStream(unsigned long index);
    unsigned long GetSubpictureStreamCount();
    CFennorBEDestStream* GetSubpictureStream(unsigned long index);

    // The sum of the inputs' durations; -1 without inputs or when one of them has none.
    LONGLONG GetDuration();

    // Empties the name, the format settings, the media comments and the four lists.
    void Reset();
    void ClearSegments();
    void ClearVideoStreams();
    void ClearAudioStreams();
    void ClearSubpictureStreams();

    CFennorMediaComment& GetMediaComment() { return m_MediaComment; }
    const CFennorMediaComment& GetMediaComment() const { return m_MediaComment; }

    mutable CCritSec m_lock;
    std::wstring m_sFileName;
    CTQBPSObjectContainer m_FormatSettings;
    CPSPropertiesVectorImpl m_vSegments;  // the input files
    CPSPropertiesVectorImpl m_vVideoStreams;
    CPSPropertiesVectorImpl m_vAudioStreams;
    CPSPropertiesVectorImpl m_vSubpictureStreams;

private:
    CFennorMediaComment m_MediaComment;
};

// Fills job from a job document, given as the path of a file or as the document text itself.
// The job is reset first and stays empty on every failure: E_POINTER for null, the file
// reader's failure for a file, E_FAIL for a text that gives no object, E_INVALIDARG for a
// document of another class, the copy's failure for a job that cannot be copied whole.
HRESULT LoadJobEntry(CFennorBEJobEntry* job, const wchar_t* text);
