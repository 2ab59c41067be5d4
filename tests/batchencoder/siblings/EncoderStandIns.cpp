// Stand-ins of the family's encoder modules, on the stand-in kit. Each passes its input through
// unchanged (the video encoders their frames, the audio encoders their PCM; the FLAC encoder
// announces its output in the FLAC format type with the sample rate as the third value) and
// records every call of its private interface.
//
// The MPEG-4 video encoder keeps two passes honest: in the first pass (record pass word 1) it
// writes its statistics file, named by the record, when the graph stops; in the second (pass
// word 2) it refuses the record with E_FAIL unless that file exists, and records what it read.
// Every video encoder records the names of the graph's filters when the graph runs, and, when
// the environment names ZUVO_STANDIN_FRAME_DELAY_MS, takes that long per frame (so that a short
// conversion lasts long enough for progress reports).
//
// The MPEG audio encoder takes a sample rate only in its MPEG version (1: 32000-48000 Hz, 2:
// 16000-24000, 3: 8000-12000) and a bit rate only where the version has it (1: 32-320 kbit/s,
// 2 and 3: 8-160), as the real encoder does; the writers' version retries depend on it.
#include <windows.h>
#include <strmif.h>
#include <uuids.h>
#include <mmreg.h>
#include <amvideo.h>
#include <dvdmedia.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SiblingStandIns.h"
#include "batchencoder/encoders/FennorBEEncoderInterfaces.h"
#include "batchencoder/writers/FennorBEMuxerInterfaces.h"
#include "tests/support/StandInModuleKit.h"
#include "tests/support/standins/PcmFrames.h"
#include "tests/support/standins/StandInFilter.h"

using Microsoft::WRL::ComPtr;
using standin::Arg;
using standin::CStandInFilter;

namespace siblings {

namespace {

// Builds encoder filters that a test graph can load in place of real ones, each reached through a
// creation function at the end. CVideoEncoder and CAudioEncoder settle which input types connect;
// CPrivateFace lays a codec's setup interface over one of them, while the AMR and FLAC classes
// have none. Most settings are recorded and not kept. The exceptions are the MPEG-4 pass and file
// name, the MJPEG bit rate and the MPEG audio version: later type checks, output types or Stop
// read them, so they must be set before the step that depends on them.
#define ZUVO_RESERVED(slot) \
    STDMETHODIMP Reserved##slot() override { return Reserved(slot); }

const std::vector<std::wstring> kIn = {L"In"};
const std::vector<std::wstring> kOut = {L"Out"};

// ---- Video encoders

class CVideoEncoder : public CStandInFilter {
public:
    // The delay is read once, when the filter is created, so the variable must be set before then.
    // Unset, or holding text that does not start with a number, it leaves the delay at 0.
    CVideoEncoder(const wchar_t* name, const CLSID& clsid) : CStandInFilter(name, clsid, kIn, kOut)
    {
        char delay[16] = {};
        if (GetEnvironmentVariableA("ZUVO_STANDIN_FRAME_DELAY_MS", delay, sizeof(delay)) > 0)
            m_dwFrameDelay = static_cast<DWORD>(std::strtoul(delay, nullptr, 10));
    }

    HRESULT CheckInputType(int, const CMediaType& type) override
    {
        return IsEqualGUID(type.majortype, MEDIATYPE_Video) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    // The count goes up before the wait and before the sample is passed on, so it includes a frame
    // whose delivery fails. With a delay of 40, 50 frames take about 2 seconds longer.
    HRESULT OnReceive(int input, IMediaSample* sample) override
    {
        ++m_lFrames;
        if (m_dwFrameDelay)
            Sleep(m_dwFrameDelay);
        return CStandInFilter::OnReceive(input, sample);
    }

    // Joins the names with semicolons into one record, made before the base class runs the filter.
    // Without a graph the names are empty, but the call is still recorded.
    STDMETHODIMP Run(REFERENCE_TIME start) override
    {
        std::string names;
        ComPtr<IEnumFilters> filters;
        if (GetFilterGraph() && SUCCEEDED(GetFilterGraph()->EnumFilters(&filters))) {
            // ReleaseAndGetAddressOf drops the previous filter before Next writes the following
            // one; otherwise each turn would leak a reference.
            for (ComPtr<IBaseFilter> filter; filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK;) {
                FILTER_INFO info{};
                if (SUCCEEDED(filter->QueryFilterInfo(&info))) {
                    names += (names.empty() ? "" : ";") + Arg(info.achName);
                    // QueryFilterInfo adds a reference to the graph it returns; without this
                    // Release the graph would never be destroyed.
                    if (info.pGraph)
                        info.pGraph->Release();
                }
            }
        }
        Record("IBaseFilter", 0, "Run", {names});
        return CStandInFilter::Run(start);
    }

protected:
    long m_lFrames = 0;

private:
    DWORD m_dwFrameDelay = 0;
};

template <class Face>
using CVideoEncoderWith = standin::CPrivateFace<CVideoEncoder, Face>;

class CMpeg4Encoder : public CVideoEncoderWith<IFennorMpeg4EncoderSetup> {
public:
    explicit CMpeg4Encoder(const CLSID& clsid) : CPrivateFace("IFennorMpeg4EncoderSetup", {}, L"MPEG-4 encoder stand-in", clsid) {}

    // Only code 5 is interpreted; other codes are recorded and answered with S_OK. In that record
    // the pass is the 32-bit value at byte 24 and the file name starts at byte 40. The caller must
    // supply at least the 420 bytes that are recorded. A pass other than 1 or 2 is accepted and
    // makes Stop write no file.
    STDMETHODIMP SetParameters(long code, void* record, long reserved) override
    {
        const auto* bytes = static_cast<const BYTE*>(record);
        // Recorded before the checks, so a call that is then refused still shows.
        Record(FaceName(), 3, "SetParameters", {Arg(code), standin::ArgBytes(bytes, 420), Arg(reserved)});
        if (!bytes)
            return E_POINTER;
        if (code != 5)
            return S_OK;
        long pass = 0;
        std::memcpy(&pass, bytes + 24, 4);
        m_lPass = pass;
        if (pass == 1) {
            // strnlen stops after 260 characters, so a name without a terminator ends at byte 300,
            // inside the 420-byte record. An empty name is refused.
            m_sStatistics.assign(reinterpret_cast<const char*>(bytes + 40), strnlen(reinterpret_cast<const char*>(bytes + 40), 260));
            return m_sStatistics.empty() ? E_INVALIDARG : S_OK;
        }
        if (pass == 2) {
            // The statistics of the first pass must be there.
            FILE* file = m_sStatistics.empty() ? nullptr : std::fopen(m_sStatistics.c_str(), "rb");
            if (!file) {
                Record(FaceName(), 3, "StatisticsMissing", {Arg(m_sStatistics.c_str())});
                return E_FAIL;
            }
            char text[64] = {};
            // Reads at most 63 bytes, enough for the short text that Stop writes.
            const size_t read = std::fread(text, 1, sizeof(text) - 1, file);
            std::fclose(file);
            Record(FaceName(), 3, "StatisticsRead", {Arg(m_sStatistics.c_str()), std::string(text, read)});
        }
        return S_OK;
    }

    // Ends the first pass: 50 frames leave the text "frames 50" in the file. A file that cannot be
    // opened does not change the result of Stop; only the StatisticsWritten record is then absent.
    STDMETHODIMP Stop() override
    {
        // A filter may be stopped more than once, or before a frame has come. The frame test keeps
        // such a Stop from overwriting the statistics with a count of 0.
        if (m_lPass == 1 && !m_sStatistics.empty() && m_lFrames > 0) {
            if (FILE* file = std::fopen(m_sStatistics.c_str(), "wb")) {
                std::fprintf(file, "frames %ld", m_lFrames);
                std::fclose(file);
                Record(FaceName(), 3, "StatisticsWritten", {Arg(m_sStatistics.c_str()), Arg(m_lFrames)});
            }
        }
        // Without this the next run would add its frames to this one's.
        m_lFrames = 0;
        return CPrivateFace::Stop();
    }

private:
    long m_lPass = 0;
    std::string m_sStatistics;
};

class CH264Encoder : public CVideoEncoderWith<IFennorH264EncoderSetup> {
public:
    explicit CH264Encoder(const CLSID& clsid) : CPrivateFace("IFennorH264EncoderSetup", {}, L"H.264 encoder stand-in", clsid) {}
    STDMETHODIMP SetSettingsXml(BSTR xml) override
    {
        return Value(3, "SetSettingsXml", Arg(static_cast<const wchar_t*>(xml)));
    }
};

class CFlvEncoder : public CVideoEncoderWith<IFennorFlvEncoderSetup> {
public:
    explicit CFlvEncoder(const CLSID& clsid) : CPrivateFace("IFennorFlvEncoderSetup", {}, L"FLV encoder stand-in", clsid) {}
    STDMETHODIMP SetSettingsXml(const wchar_t* xml) override { return Value(3, "SetSettingsXml", Arg(xml)); }
};

// Its output: the input's type with the bit rate it was told (kbit/s) in the format's dwBitRate,
// so that a configuration shows downstream once the output is connected again.
class CMjpegEncoder : public CVideoEncoderWith<IFennorMjpegEncoderSetup> {
public:
    explicit CMjpegEncoder(const CLSID& clsid) : CPrivateFace("IFennorMjpegEncoderSetup", {}, L"MJPEG encoder stand-in", clsid) {}
    // The macro makes the method name and the recorded number from one argument: ZUVO_RESERVED(3)
    // becomes Reserved3(), which returns Reserved(3). Numbers start at 3 because the methods of
    // IUnknown take 0 to 2.
    ZUVO_RESERVED(3)
    ZUVO_RESERVED(4)
    STDMETHODIMP SetOption5(long value) override { return Value(5, "SetOption5", Arg(value)); }
    ZUVO_RESERVED(6)
    STDMETHODIMP SetBitrate(long value) override
    {
        m_lBitrate = value;
        return Value(7, "SetBitrate", Arg(value));
    }

    // Lets the base propose the type, then changes one field of it. After SetBitrate(1500)
    // dwBitRate is 1,500,000; without a positive rate or a format block the proposal goes out as
    // it is.
    HRESULT GetOutputType(int output, int position, CMediaType* type) override
    {
        const HRESULT hr = CPrivateFace::GetOutputType(output, position, type);
        // Compared with S_OK rather than tested with FAILED, because the end of the list,
        // VFW_S_NO_MORE_ITEMS, is a success code that brings no type to change.
        if (hr != S_OK || m_lBitrate <= 0 || !type->Format())
            return hr;
        const DWORD bits = static_cast<DWORD>(m_lBitrate) * 1000;
        // The length is checked before the cast, so a short block is not written past its end;
        // other format types are left alone.
        if (IsEqualGUID(type->formattype, FORMAT_VideoInfo) && type->FormatLength() >= sizeof(VIDEOINFOHEADER))
            reinterpret_cast<VIDEOINFOHEADER*>(type->Format())->dwBitRate = bits;
        else if (IsEqualGUID(type->formattype, FORMAT_VideoInfo2) && type->FormatLength() >= sizeof(VIDEOINFOHEADER2))
            reinterpret_cast<VIDEOINFOHEADER2*>(type->Format())->dwBitRate = bits;
        return S_OK;
    }

private:
    long m_lBitrate = 0;
};

class CMpegEncoder : public CVideoEncoderWith<IFennorMpegEncoderSetup> {
public:
    explicit CMpegEncoder(const CLSID& clsid) : CPrivateFace("IFennorMpegEncoderSetup", {}, L"MPEG encoder stand-in", clsid) {}
    // The number given to Value is typed by hand at each setter and must match the method's slot;
    // the compiler does not check it.
    STDMETHODIMP SetStandard(long value) override { return Value(3, "SetStandard", Arg(value)); }
    ZUVO_RESERVED(4)
    STDMETHODIMP SetOption5(long value) override { return Value(5, "SetOption5", Arg(value)); }
    ZUVO_RESERVED(6)
    STDMETHODIMP SetOption7(long value) override { return Value(7, "SetOption7", Arg(value)); }
    ZUVO_RESERVED(8)
    STDMETHODIMP SetBitrate(long value) override { return Value(9, "SetBitrate", Arg(value)); }
    ZUVO_RESERVED(10)
    STDMETHODIMP SetIPFrameDistance(long value) override { return Value(11, "SetIPFrameDistance", Arg(value)); }
    ZUVO_RESERVED(12)
    STDMETHODIMP SetGopSize(long value) override { return Value(13, "SetGopSize", Arg(value)); }
    ZUVO_RESERVED(14)
    ZUVO_RESERVED(15)
    ZUVO_RESERVED(16)
    ZUVO_RESERVED(17)
    ZUVO_RESERVED(18)
    ZUVO_RESERVED(19)
    ZUVO_RESERVED(20)
    ZUVO_RESERVED(21)
    ZUVO_RESERVED(22)
    STDMETHODIMP SetRateMode(long value) override { return Value(23, "SetRateMode", Arg(value)); }
};

// ---- Audio encoders

class CAudioEncoder : public CStandInFilter {
public:
    CAudioEncoder(const wchar_t* name, const CLSID& clsid) : CStandInFilter(name, clsid, kIn, kOut) {}
    // The MPEG audio encoder narrows this check by sample rate; the other audio classes use it as
    // it is.
    HRESULT CheckInputType(int, const CMediaType& type) override
    {
        return standin::PcmFormatOf(type).Valid() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
};

template <class Face>
using CAudioEncoderWith = standin::CPrivateFace<CAudioEncoder, Face>;

class CMpegAudioEncoder : public CAudioEncoderWith<IFennorMpegAudioEncoder> {
public:
    explicit CMpegAudioEncoder(const CLSID& clsid)
        : CPrivateFace("IFennorMpegAudioEncoder", {}, L"MPEG audio encoder stand-in", clsid)
    {
    }

    // The base check comes first, so the rate is read from a valid PCM type. The version in force
    // at that moment decides: 22,050 Hz is refused under version 1 and accepted under version 2,
    // so the version must be set before the input is connected.
    HRESULT CheckInputType(int input, const CMediaType& type) override
    {
        const HRESULT hr = CPrivateFace::CheckInputType(input, type);
        if (FAILED(hr))
            return hr;
        const DWORD rate = standin::PcmFormatOf(type).samplesPerSecond;
        // The top of each range is one and a half times its bottom: 16,000 gives 24,000. Rates
        // between the ranges, such as 14,000, fit no version.
        const DWORD lowest = m_lVersion == 1 ? 32000 : (m_lVersion == 2 ? 16000 : 8000);
        return rate >= lowest && rate <= lowest * 3 / 2 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    // A refused version is recorded too and leaves the earlier one in force. A bit rate set before
    // is not checked again.
    STDMETHODIMP SetMpegVersion(long version) override
    {
        Value(3, "SetMpegVersion", Arg(version));
        if (version < 1 || version > 3)
            return E_INVALIDARG;
        m_lVersion = version;
        return S_OK;
    }
    ZUVO_RESERVED(4)
    STDMETHODIMP SetLayer(long layer) override { return Value(5, "SetLayer", Arg(layer)); }
    ZUVO_RESERVED(6)
    STDMETHODIMP SetChannelMode(long mode) override { return Value(7, "SetChannelMode", Arg(mode)); }
    ZUVO_RESERVED(8)
    STDMETHODIMP SetBitrate(long kilobits) override
    {
        Value(9, "SetBitrate", Arg(kilobits));
        // Judged by the version in force now, so SetMpegVersion comes first: 192 passes under
        // version 1 and fails under 2, 24 the other way round. Only the ends of the range are
        // checked.
        const long highest = m_lVersion == 1 ? 320 : 160;
        const long lowest = m_lVersion == 1 ? 32 : 8;
        return kilobits >= lowest && kilobits <= highest ? S_OK : E_INVALIDARG;
    }
    ZUVO_RESERVED(10)
    ZUVO_RESERVED(11)
    ZUVO_RESERVED(12)
    ZUVO_RESERVED(13)
    ZUVO_RESERVED(14)
    ZUVO_RESERVED(15)
    ZUVO_RESERVED(16)
    ZUVO_RESERVED(17)
    ZUVO_RESERVED(18)
    ZUVO_RESERVED(19)
    ZUVO_RESERVED(20)
    STDMETHODIMP SetBitrateMode(long mode) override { return Value(21, "SetBitrateMode", Arg(mode)); }

private:
    long m_lVersion = 1;
};

// The settings are recorded without a range check and are not kept, so they change neither the
// accepted input nor the output type.
class CAacEncoder : public CAudioEncoderWith<IFennorAacEncoder> {
public:
    explicit CAacEncoder(const CLSID& clsid) : CPrivateFace("IFennorAacEncoder", {}, L"AAC encoder stand-in", clsid) {}
    ZUVO_RESERVED(3)
    ZUVO_RESERVED(4)
    ZUVO_RESERVED(5)
    ZUVO_RESERVED(6)
    ZUVO_RESERVED(7)
    ZUVO_RESERVED(8)
    ZUVO_RESERVED(9)
    ZUVO_RESERVED(10)
    ZUVO_RESERVED(11)
    STDMETHODIMP SetBitrate(long bps) override { return Value(12, "SetBitrate", Arg(bps)); }
    ZUVO_RESERVED(13)
    ZUVO_RESERVED(14)
    ZUVO_RESERVED(15)
    STDMETHODIMP SetQuality(long quality) override { return Value(16, "SetQuality", Arg(quality)); }
    ZUVO_RESERVED(17)
    STDMETHODIMP SetOption18(long value) override { return Value(18, "SetOption18", Arg(value)); }
};

class CVorbisEncoder : public CAudioEncoderWith<IFennorVorbisEncoder> {
public:
    explicit CVorbisEncoder(const CLSID& clsid) : CPrivateFace("IFennorVorbisEncoder", {}, L"Vorbis encoder stand-in", clsid) {}
    STDMETHODIMP SetEncodingParameters(long minimum, long nominal, long maximum, long quality) override
    {
        Record(FaceName(), 3, "SetEncodingParameters", {Arg(minimum), Arg(nominal), Arg(maximum), Arg(quality)});
        return S_OK;
    }
    // Fills the pointers with -1 whatever SetEncodingParameters was given, since that call stores
    // nothing. Null pointers are skipped, so a caller may ask for only some values.
    STDMETHODIMP GetEncodingParameters(long* a, long* b, long* c, long* d, long* e, long* f) override
    {
        Record(FaceName(), 4, "GetEncodingParameters");
        for (long* value : {a, b, c, d, e, f})
            if (value)
                *value = -1;
        return S_OK;
    }
};

class CAdpcmEncoder : public CAudioEncoderWith<IFennorAdpcmCodec> {
public:
    explicit CAdpcmEncoder(const CLSID& clsid) : CPrivateFace("IFennorAdpcmCodec", {}, L"ADPCM encoder stand-in", clsid) {}
    STDMETHODIMP SetFormatTag(long tag) override { return Value(3, "SetFormatTag", Arg(tag)); }
};

class CAmrEncoder : public CAudioEncoder {
public:
    explicit CAmrEncoder(const CLSID& clsid) : CAudioEncoder(L"AMR encoder stand-in", clsid) {}
};

// Its output: the input's bytes in the FLAC format type, whose block holds the sample rate as its
// third 32-bit value.
class CFlacEncoder : public CAudioEncoder {
public:
    explicit CFlacEncoder(const CLSID& clsid) : CAudioEncoder(L"FLAC encoder stand-in", clsid) {}
    // Offers one type, at position 0. The rate comes from the input's current type, so the input
    // must be connected first; a 44,100 Hz input gives the block 0, 0, 44100.
    HRESULT GetOutputType(int, int position, CMediaType* type) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        const DWORD block[3] = {0, 0, standin::PcmFormatOf(Input(0).CurrentMediaType()).samplesPerSecond};
        type->Clear();
        type->SetType(MEDIATYPE_Audio);
        type->SetSubtype(MEDIASUBTYPE_NULL);
        type->SetFormatType(ZUVO_FORMAT_FLAC);
        type->SetVariableSize();
        return type->SetFormat(reinterpret_cast<const BYTE*>(block), sizeof(block));
    }
};

}  // namespace

// A const at namespace scope is local to its source file by default; the extern declarations in
// SiblingStandIns.h make these visible to others, so a new encoder needs its line there too.
const standin::CreateFunction CreateMpeg4Encoder = &standin::CreateObject<CMpeg4Encoder>;
const standin::CreateFunction CreateH264Encoder = &standin::CreateObject<CH264Encoder>;
const standin::CreateFunction CreateFlvEncoder = &standin::CreateObject<CFlvEncoder>;
const standin::CreateFunction CreateMjpegEncoder = &standin::CreateObject<CMjpegEncoder>;
const standin::CreateFunction CreateMpegVideoEncoder = &standin::CreateObject<CMpegEncoder>;
const standin::CreateFunction CreateMpegAudioEncoder = &standin::CreateObject<CMpegAudioEncoder>;
const standin::CreateFunction CreateAacEncoder = &standin::CreateObject<CAacEncoder>;
const standin::CreateFunction CreateVorbisEncoder = &standin::CreateObject<CVorbisEncoder>;
const standin::CreateFunction CreateAdpcmEncoder = &standin::CreateObject<CAdpcmEncoder>;
const standin::CreateFunction CreateAmrEncoder = &standin::CreateObject<CAmrEncoder>;
const standin::CreateFunction CreateFlacEncoder = &standin::CreateObject<CFlacEncoder>;

}  // namespace siblings
