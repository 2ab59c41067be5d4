// The muxer and file sink stand-ins of the batch encoder's writers: the AVI writer (alias 02),
// the audio writer (05), the FLV muxer (2C) and the test renderer that is also the FLAC sink
// (1B), all on the kit's file sink (tests/support/standins/StandInMuxers.h); and the MP4 muxer
// (18), the MPEG muxer (31) and the ASF/WMF writer (32), file sinks that record their setup
// calls.
#include <cstdlib>
#include <cstring>

#include "SiblingStandIns.h"
#include "batchencoder/writers/FennorBEMuxerInterfaces.h"
#include "tests/support/standins/StandInMuxers.h"

using standin::Arg;

namespace siblings {

namespace {

// Supplies the file sinks that a test graph ends in: three classes that add the writers' private
// interfaces to the kit's CStandInFileSink, and four kit classes used as they are. A writer gets a
// setup interface through NonDelegatingQueryInterface and calls it; the calls are recorded and
// mostly have no further effect. CMp4Muxer and CAsfWriter inherit their interfaces directly and so
// route IUnknown to the owner themselves, whereas CMpegMuxer gets one interface from CPrivateFace
// and a second from a member object. The MPEG muxer also reports totals from the counts the sink
// keeps.
class CMp4Muxer : public standin::CStandInFileSink, public IFennorMp4MuxerSetup, public IFennorMp4MuxerTags {
public:
    explicit CMp4Muxer(const CLSID& clsid) : CStandInFileSink(L"MP4 muxer stand-in", clsid, {L"Input 0", L"Input 1", L"Input 2"}) {}

    // Each interface base brings its own IUnknown methods, and these overrides serve them all.
    // Going through GetOwner keeps one identity and one reference count, whether the filter stands
    // alone or is aggregated.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return GetOwner()->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // The cast picks the base whose vtable the caller expects; the interfaces lie at different
        // addresses in the object, so a wrong one would send calls to other methods. GetInterface
        // adds the reference that the caller must release.
        if (IsEqualIID(riid, __uuidof(IFennorMp4MuxerSetup)))
            return GetInterface(static_cast<IFennorMp4MuxerSetup*>(this), ppv);
        if (IsEqualIID(riid, __uuidof(IFennorMp4MuxerTags)))
            return GetInterface(static_cast<IFennorMp4MuxerTags*>(this), ppv);
        return CStandInFileSink::NonDelegatingQueryInterface(riid, ppv);
    }

    // IFennorMp4MuxerSetup and IFennorMp4MuxerTags share the reserved slots' names.
    STDMETHODIMP Reserved3() override { return RecordReserved("IFennorMp4Muxer", 3); }
    STDMETHODIMP SetFlavour(DWORD flavour) override { return RecordValue(kSetup, 4, "SetFlavour", Arg(flavour)); }
    STDMETHODIMP Reserved5() override { return RecordReserved("IFennorMp4Muxer", 5); }
    STDMETHODIMP SetMaxFileSize(LONGLONG bytes) override { return RecordValue(kSetup, 6, "SetMaxFileSize", Arg(bytes)); }
    STDMETHODIMP Reserved7() override { return RecordReserved("IFennorMp4Muxer", 7); }
    STDMETHODIMP SetHintTracks(BYTE on) override { return RecordValue(kSetup, 8, "SetHintTracks", Arg(static_cast<int>(on))); }
    STDMETHODIMP AddChapter(LONGLONG time) override { return RecordValue(kSetup, 9, "AddChapter", Arg(time)); }
    // Slots 3, 5 and 7 are reserved in both interfaces, so one override answers for both and
    // cannot tell which was called; hence the neutral name IFennorMp4Muxer in their records. Slots
    // 4, 6, 8 and 9 are named calls in the setup interface, so these overrides belong to the tags
    // alone and can be recorded under its exact name.
    STDMETHODIMP Reserved4() override { return RecordReserved(kTags, 4); }
    STDMETHODIMP Reserved6() override { return RecordReserved(kTags, 6); }
    STDMETHODIMP Reserved8() override { return RecordReserved(kTags, 8); }
    STDMETHODIMP Reserved9() override { return RecordReserved(kTags, 9); }
    STDMETHODIMP Reserved10() override { return RecordReserved(kTags, 10); }
    STDMETHODIMP Reserved11() override { return RecordReserved(kTags, 11); }
    STDMETHODIMP Reserved12() override { return RecordReserved(kTags, 12); }
    STDMETHODIMP Reserved13() override { return RecordReserved(kTags, 13); }
    STDMETHODIMP SetArtist(const char* text) override { return RecordValue(kTags, 14, "SetArtist", Arg(text)); }
    STDMETHODIMP SetTitle(const char* text) override { return RecordValue(kTags, 15, "SetTitle", Arg(text)); }
    STDMETHODIMP SetComment(const char* text) override { return RecordValue(kTags, 16, "SetComment", Arg(text)); }

private:
    static constexpr const char* kSetup = "IFennorMp4MuxerSetup";
    static constexpr const char* kTags = "IFennorMp4MuxerTags";
};

// The MPEG muxer: a file sink that records its setup. The kilobytes written are the bytes it
// received / 1024, or the number the environment names in ZUVO_STANDIN_MPEG_KB ("fail" there:
// it cannot tell, E_UNEXPECTED); its statistic
// is the number of samples received.
class CMpegMuxer : public standin::CPrivateFace<standin::CStandInFileSink, IFennorMpegMuxerSetup> {
public:
    explicit CMpegMuxer(const CLSID& clsid)
        : CPrivateFace("IFennorMpegMuxerSetup", {}, L"MPEG muxer stand-in", clsid,
                       std::vector<std::wstring>{L"Input 0", L"Input 1", L"Input 2"})
    {
    }

    // The statistics interface is not part of CPrivateFace's setup interface, so it is answered
    // here first. A null ppv is left to the base.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv && IsEqualIID(riid, __uuidof(IFennorMpegMuxerStatistics)))
            return GetInterface(&m_statistics, ppv);
        return CPrivateFace::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP Initialise(DWORD value) override { return Value(3, "Initialise", Arg(value)); }
    STDMETHODIMP Reserved4() override { return Reserved(4); }
    STDMETHODIMP SetFormat(DWORD format) override { return Value(5, "SetFormat", Arg(format)); }
    STDMETHODIMP Reserved6() override { return Reserved(6); }
    STDMETHODIMP SetMaxSizeKB(DWORD kilobytes) override { return Value(7, "SetMaxSizeKB", Arg(kilobytes)); }
    STDMETHODIMP Reserved8() override { return Reserved(8); }
    // A number from the environment replaces the count and is read afresh at each call, so a test
    // can change it between calls. With "fail" the caller's variable stays untouched. This call
    // makes no record itself.
    STDMETHODIMP GetOutputSizeKB(DWORD* kilobytes) override
    {
        if (!kilobytes)
            return E_POINTER;
        char given[16] = {};
        if (GetEnvironmentVariableA("ZUVO_STANDIN_MPEG_KB", given, sizeof(given)) > 0) {
            if (std::strcmp(given, "fail") == 0)
                return E_UNEXPECTED;
            *kilobytes = static_cast<DWORD>(std::strtoul(given, nullptr, 10));
            return S_OK;
        }
        // The counts are inherited and are summed under the inherited lock, as in GetCounter.
        CAutoLock lock(m_csWrite);
        LONGLONG bytes = 0;
        // Summed first and divided once: 1,536 and 512 bytes make 2,048, so 2, where dividing each
        // would give 1. Less than 1,024 bytes in all gives 0.
        for (LONGLONG received : m_vBytes)
            bytes += received;
        *kilobytes = static_cast<DWORD>(bytes / 1024);
        return S_OK;
    }

private:
    // Has no reference count of its own: a reference to it holds the whole muxer, and asking it
    // for another interface leads back to the muxer.
    class CStatistics : public IFennorMpegMuxerStatistics {
    public:
        explicit CStatistics(CMpegMuxer* owner) : m_pOwner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_pOwner->QueryInterface(riid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return m_pOwner->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_pOwner->Release(); }
        STDMETHODIMP GetCounter(LONGLONG* value, DWORD reserved) override
        {
            // Recorded before the null check, so a refused call shows too.
            m_pOwner->Record("IFennorMpegMuxerStatistics", 3, "GetCounter", {Arg(reserved)});
            if (!value)
                return E_POINTER;
            CAutoLock lock(m_pOwner->m_csWrite);
            *value = 0;
            // Adds up the inputs: 50 samples on one and 75 on another give 125.
            for (long samples : m_pOwner->m_vSamples)
                *value += samples;
            return S_OK;
        }

    private:
        // Not a counted reference: the muxer contains this object, and a count held from inside
        // would keep the muxer from ever being released.
        CMpegMuxer* m_pOwner;
    };
    // The constructor only stores the pointer, so it does not matter that the muxer is still being
    // built.
    CStatistics m_statistics{this};
};

// The ASF/WMF writer: a file sink that records the profile's records (as hexadecimal text), the
// size limit and the notification; its stream count is the number of records it was given.
class CAsfWriter : public standin::CStandInFileSink,
                   public IFennorAsfProfileSetup,
                   public IFennorMuxerSizeLimit,
                   public IFennorAsfWriterNotify {
public:
    explicit CAsfWriter(const CLSID& clsid) : CStandInFileSink(L"ASF/WMF writer stand-in", clsid, {L"Input 0", L"Input 1", L"Input 2"}) {}

    // As in CMp4Muxer, one set of overrides leads the IUnknown methods of all the bases to the
    // owner.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return GetOwner()->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, __uuidof(IFennorAsfProfileSetup)))
            return GetInterface(static_cast<IFennorAsfProfileSetup*>(this), ppv);
        if (IsEqualIID(riid, __uuidof(IFennorMuxerSizeLimit)))
            return GetInterface(static_cast<IFennorMuxerSizeLimit*>(this), ppv);
        if (IsEqualIID(riid, __uuidof(IFennorAsfWriterNotify)))
            return GetInterface(static_cast<IFennorAsfWriterNotify*>(this), ppv);
        return CStandInFileSink::NonDelegatingQueryInterface(riid, ppv);
    }

    // Sets the count back to 0, so the streams of an earlier profile are not counted in the next;
    // it must come before the calls that add streams.
    STDMETHODIMP StartProfile() override
    {
        m_dwStreams = 0;
        Record(kProfile, 3, "StartProfile");
        return S_OK;
    }
    STDMETHODIMP Reserved4() override { return RecordReserved(kProfile, 4); }
    // Gives the records added since StartProfile, not the connected inputs: one video and one
    // audio record make 2.
    STDMETHODIMP GetStreamCount(DWORD* count) override
    {
        Record(kProfile, 5, "GetStreamCount");
        if (!count)
            return E_POINTER;
        *count = m_dwStreams;
        return S_OK;
    }
    // The record comes by value, so its type fixes the size at 936 bytes and there is no null to
    // check. Its contents are not examined.
    STDMETHODIMP AddVideoStream(std::array<BYTE, 936> record) override
    {
        ++m_dwStreams;
        return RecordValue(kProfile, 6, "AddVideoStream", standin::ArgBytes(record.data(), record.size()));
    }
    // Raises the same count as a video record, but its type holds 888 bytes.
    STDMETHODIMP AddAudioStream(std::array<BYTE, 888> record) override
    {
        ++m_dwStreams;
        return RecordValue(kProfile, 7, "AddAudioStream", standin::ArgBytes(record.data(), record.size()));
    }
    // This class only records the limit and does not act on it.
    STDMETHODIMP SetMaxFileSize(LONGLONG bytes) override
    {
        return RecordValue("IFennorMuxerSizeLimit", 3, "SetMaxFileSize", Arg(bytes));
    }
    STDMETHODIMP Notify() override
    {
        Record("IFennorAsfWriterNotify", 3, "Notify");
        return S_OK;
    }

private:
    static constexpr const char* kProfile = "IFennorAsfProfileSetup";
    DWORD m_dwStreams = 0;
};

}  // namespace

// As with the encoders, the header's extern declarations give these constants external linkage, so
// SiblingStandIns.h must stay included and list each one.
const standin::CreateFunction CreateTestRenderer = &standin::CreateObject<standin::CStandInFlacSink>;
const standin::CreateFunction CreateAviWriter = &standin::CreateObject<standin::CStandInAviWriter>;
const standin::CreateFunction CreateAudioWriter = &standin::CreateObject<standin::CStandInAudioWriter>;
const standin::CreateFunction CreateFlvMuxer = &standin::CreateObject<standin::CStandInFlvMuxer>;
const standin::CreateFunction CreateMp4Muxer = &standin::CreateObject<CMp4Muxer>;
const standin::CreateFunction CreateMpegMuxer = &standin::CreateObject<CMpegMuxer>;
const standin::CreateFunction CreateAsfWriter = &standin::CreateObject<CAsfWriter>;

}  // namespace siblings
