#include "dshow/ZUVODSBCDecodersManager.h"

#include <ocidl.h>
#include <uuids.h>

#include <cwchar>
#include <initializer_list>
#include <vector>

#include "base/ScopedHandle.h"
#include "base/ZUVOFilterAliases.h"
#include "baseclasses/CritSec.h"
#include "com/ComBoundary.h"
#include "dshow/SiblingInterfaces.h"
#include "dshow/ZUVODSBCFilterHelpers.h"
#include "dshow/ZUVODSBCGuids.h"
#include "dshow/ZUVODSBCPinHelpers.h"

using Microsoft::WRL::ComPtr;

namespace {

const char* TypeTag()
{
    return ZUVODSBCLogTypeName<CZUVODSBCDecodersManager>();
}

// What the filter mapper answered for one input type: the CLSID of the DirectShow filter of the
// enumeration's first moniker, where that moniker bound. The mapper reads every registered filter
// (and asks the sound devices) for each query, while its answer changes only with a
// registration: the answers are kept, process wide, until the registry of classes or codecs
// changes. Where that cannot be watched nothing is kept and every query asks the mapper.
//
// The mapper is asked outside the lock, so a registration can come in while a query runs: each
// query takes the generation of the watch before it asks, and its answer is kept only while the
// generation is the same, that is when no change has been seen since and the watch has stood all
// the while. Each watched key has its own notification, and only the one that fired is armed
// again: a notification asked for again while it is still pending is one more wait on the key.
class MapperAnswers {
public:
    static MapperAnswers& Instance()
    {
        static MapperAnswers answers;
        return answers;
    }

    // The kept answer for the type, if any; *generation is the watch's generation now, for Keep.
    bool Find(const GUID& major, const GUID& subtype, CLSID* clsid, unsigned* generation)
    {
        CAutoLock lock(m_lock);
        const bool current = Current();
        *generation = m_generation;
        if (!current)
            return false;
        for (const Answer& answer : m_answers) {
            if (IsEqualGUID(answer.major, major) && IsEqualGUID(answer.subtype, subtype)) {
                *clsid = answer.clsid;
                return true;
            }
        }
        return false;
    }

    // Keeps the answer of a query that began at the generation, unless the registry has changed
    // since (or was not watched all the while).
    void Keep(unsigned generation, const GUID& major, const GUID& subtype, const CLSID& clsid)
    {
        CAutoLock lock(m_lock);
        if (!Current() || generation != m_generation)
            return;
        Forget(major, subtype);
        m_answers.push_back({major, subtype, clsid});
    }

    void Forget(const GUID& major, const GUID& subtype)
    {
        CAutoLock lock(m_lock);
        for (auto it = m_answers.begin(); it != m_answers.end(); ++it) {
            if (IsEqualGUID(it->major, major) && IsEqualGUID(it->subtype, subtype)) {
                m_answers.erase(it);
                return;
            }
        }
    }

private:
    struct Answer {
        GUID major;
        GUID subtype;
        CLSID clsid;
    };

    // One watched key: its handle and the event its pending notification sets.
    struct Watch {
        CScopedRegKey key;
        CScopedHandle changed{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        bool armed = false;
    };

    static constexpr int kWatchedKeys = 3;

    MapperAnswers() = default;

    // Whether the kept answers still stand. A key that changed, or is not watched yet, drops them,
    // moves the generation on and is armed again; the keys still pending are left as they are.
    // False while a key cannot be watched.
    bool Current()
    {
        bool current = true;
        for (int i = 0; i < kWatchedKeys; ++i) {
            Watch& watch = m_watches[i];
            if (watch.armed && WaitForSingleObject(watch.changed.Get(), 0) == WAIT_TIMEOUT)
                continue;
            m_answers.clear();
            ++m_generation;
            watch.armed = Arm(watch, i);
            current = current && watch.armed;
        }
        return current;
    }

    // Asks for one notification of a change under the key. Thread-agnostic: the engine threads
    // that ask come and go.
    static bool Arm(Watch& watch, int index)
    {
        // The classes of the machine and of the user (filters, their categories, DMOs; a user
        // without classes of their own gets them under the software key) and the installed
        // compression-manager codecs.
        struct Place {
            HKEY root;
            const wchar_t* path;
            const wchar_t* parent;  // watched instead where the key does not exist yet
        };
        static const Place kPlaces[kWatchedKeys] = {
            {HKEY_LOCAL_MACHINE, L"Software\\Classes", nullptr},
            {HKEY_CURRENT_USER, L"Software\\Classes", L"Software"},
            {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32",
             L"Software\\Microsoft\\Windows NT\\CurrentVersion"},
        };
        if (!watch.changed)
            return false;
        const Place& place = kPlaces[index];
        CScopedRegKey& key = watch.key;
        if (!key && RegOpenKeyExW(place.root, place.path, 0, KEY_NOTIFY, key.Put()) != ERROR_SUCCESS &&
            (!place.parent || RegOpenKeyExW(place.root, place.parent, 0, KEY_NOTIFY, key.Put()) != ERROR_SUCCESS)) {
            key.Reset();
            return false;
        }
        constexpr DWORD kThreadAgnostic = 0x10000000;  // REG_NOTIFY_THREAD_AGNOSTIC
        constexpr DWORD kChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET | kThreadAgnostic;
        ResetEvent(watch.changed.Get());
        if (RegNotifyChangeKeyValue(key.Get(), TRUE, kChanges, watch.changed.Get(), TRUE) != ERROR_SUCCESS) {
            key.Reset();
            return false;
        }
        return true;
    }

    CCritSec m_lock;
    Watch m_watches[kWatchedKeys];
    unsigned m_generation = 0;
    std::vector<Answer> m_answers;
};

// The CLSID a moniker of the DirectShow filter category creates its filter from; false for
// monikers of other kinds (wrappers that the moniker configures, devices).
bool PlainFilterClsid(IMoniker* moniker, IPropertyBag* bag, CLSID* clsid)
{
    static const wchar_t kFilterCategory[] = L"@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\";
    ComPtr<IBindCtx> context;
    if (FAILED(CreateBindCtx(0, context.GetAddressOf())))
        return false;
    LPOLESTR name = nullptr;
    if (FAILED(moniker->GetDisplayName(context.Get(), nullptr, &name)) || !name)
        return false;
    const bool plain = _wcsnicmp(name, kFilterCategory, wcslen(kFilterCategory)) == 0;
    CoTaskMemFree(name);
    if (!plain)
        return false;
    VARIANT value;
    VariantInit(&value);
    bool found = SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR &&
                 SUCCEEDED(CLSIDFromString(value.bstrVal, clsid));
    VariantClear(&value);
    return found;
}

// A subtype of the form {code-0000-0010-8000-00AA00389B71}.
GUID CodeSubtype(DWORD code)
{
    return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
}

// One subtype of the known-decoder table: a FOURCC text, a 32-bit code or a whole GUID.
struct SubtypeSpec {
    SubtypeSpec(const char (&fourcc)[5])
        : guid(CodeSubtype(static_cast<DWORD>(static_cast<unsigned char>(fourcc[0])) |
                           static_cast<DWORD>(static_cast<unsigned char>(fourcc[1])) << 8 |
                           static_cast<DWORD>(static_cast<unsigned char>(fourcc[2])) << 16 |
                           static_cast<DWORD>(static_cast<unsigned char>(fourcc[3])) << 24))
    {
    }
    SubtypeSpec(DWORD code) : guid(CodeSubtype(code)) {}
    SubtypeSpec(const GUID& value) : guid(value) {}
    GUID guid;
};

constexpr GUID kMpeg1Packet = {0xe436eb80, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID kMpeg1Payload = {0xe436eb81, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID kMpeg1System = {0xe436eb85, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID kMpeg1VideoCD = {0xe436eb86, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID kMpeg1AudioPayloadOgg = {0xe436eb8e, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID kMpeg2Video = {0xe06d8026, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
constexpr GUID kMpeg2Audio = {0xe06d802b, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
constexpr GUID kDolbyAc3 = {0xe06d802c, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
constexpr GUID kDvdLpcm = {0xe06d8032, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
constexpr GUID kDts = {0xe06d8033, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};

struct KnownRow {
    const wchar_t* name;
    GUID idOrClsid;
    GUID major;
    bool dmo;
    std::initializer_list<SubtypeSpec> subtypes;
};

std::vector<CZUVODSBCDecoderEntry> BuildKnownDecoders()
{
    using namespace ZUVOFilterAlias;
    const GUID video = MEDIATYPE_Video;
    const GUID audio = MEDIATYPE_Audio;
    const KnownRow rows[] = {
        {L"YRK Mpeg1/2 Decoder", ZUVOFilterAliasId(Mpeg2SubtitleDecoder), video, false, {kMpeg1System, kMpeg2Video}},
        {L"Microsoft Mpeg1Decoder", {0xfeb50740, 0x7bef, 0x11ce, {0x9b, 0xd9, 0x00, 0x00, 0xe2, 0x02, 0x59, 0x9c}}, video,
         false, {kMpeg1Payload, kMpeg1VideoCD, kMpeg1Packet}},
        {L"ZUVO MJpeg Decoder", {0x301056d0, 0x6dff, 0x11d2, {0x9e, 0xeb, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}}, video,
         false, {"MJPG"}},
        {L"Microsoft WMV DMO decoder", {0x82d353df, 0x90bd, 0x4382, {0x8b, 0xc2, 0x3f, 0x61, 0x92, 0xb7, 0x6e, 0x34}},
         video, true, {"WMV3", "WMV1", "WMV2", "WMV3", "WMVP"}},
        {L"Microsoft Mpeg43 DMO decoder", {0xcba9e78b, 0x49a3, 0x49ea, {0x93, 0xd4, 0x6b, 0xcb, 0xa8, 0xc4, 0xde, 0x07}},
         video, true, {"MP43", "mp43"}},
        {L"Microsoft Mpeg4 DMO decoder", {0xf371728a, 0x6052, 0x4d47, {0x82, 0x7c, 0xd0, 0x39, 0x33, 0x5d, 0xfe, 0x0a}},
         video, true, {"MP42", "mp42", "MPG4", "mpg4"}},
        {L"ZUVO Mpeg4 Decoder", ZUVOFilterAliasId(Mpeg4VideoDecoder), video, false,
         {"DX50", "dx50", "ZUVO", "zuvo", "DIV3", "DIV4", "DIV5", "DIV6", "DIVX", "divx", "MP4V",
          "mp4v", "MP4S", "mp4s", "xvid", "XVID", "XVIX", "RMP4", "AMP4", "NDIG", "DM4V", "AP41",
          "COL0", "COL1", "SAN3", "3IV0", "3IV1", "3IV2", "3IV3", "3IVD", "3IVX"}},
        {L"ZUVO H.264 Decoder", ZUVOFilterAliasId(H264VideoDecoder), video, false,
         {"H264", "h264", "AVCC", "AVC1", "avc1", "X264", "x264", "VSSH"}},
        {L"ZUVO H.263/FLV/VP6 Decoder", ZUVOFilterAliasId(H263VideoDecoder), video, false,
         {"h263", "H263", "flv1", "FLV1", "VP60", "vp60", "VP61", "vp61", "VP62", "vp62"}},
        {L"Microsoft DV25 Decoder", CLSID_ZUVODVVideoDecoder, video, false,
         {"dvsd", "dvhd", "dvsl", "dv25", "dv50", "dvh1"}},
        {L"Real Media Video Decoder (Alternative)",
         {0x238d0f23, 0x5dc9, 0x45a6, {0x9b, 0xe2, 0x66, 0x61, 0x60, 0xc3, 0x24, 0xdd}}, video, false,
         {"RV10", "RV20", "RV30", "RV40"}},
        {L"ZUVO Mpeg Audio Decoder", ZUVOFilterAliasId(MpegAudioDecoder), audio, false,
         {kMpeg1Packet, kMpeg1Payload, DWORD(0x50), kMpeg2Audio, DWORD(0x55), DWORD(0x50)}},
        {L"AC3 Audio Decoder (AC3Filter)", ZUVOFilterAliasId(Ac3AudioDecoder), audio, false,
         {kDolbyAc3, DWORD(0x92), DWORD(0x240), DWORD(0x241), DWORD(0x92), DWORD(0x241), DWORD(0x2000)}},
        {L"ZUVO LPCM DVD Audio Decoder", ZUVOFilterAliasId(DvdLpcmAudioDecoder), audio, false, {kDvdLpcm}},
        {L"ZUVO DTS DVD Audio Decoder", ZUVOFilterAliasId(DtsAudioDecoder), audio, false, {kDts, DWORD(0xFFAA)}},
        {L"ZUVO AAC Decoder", ZUVOFilterAliasId(AacAudioDecoder), audio, false,
         {DWORD(0x1600), DWORD(0x1601), DWORD(0x1608), DWORD(0x1609), DWORD(0x160A), DWORD(0x160B), DWORD(0xA106),
          DWORD(0xAAC)}},
        {L"ZUVO AMR Decoder", ZUVOFilterAliasId(AmrAudioDecoder), audio, false, {DWORD(0x3A), "NRMA", "WRMA"}},
        {L"ZUVO G726/ADPCM Audio Decoder", ZUVOFilterAliasId(G726AudioCodec), audio, false, {DWORD(0x45)}},
        {L"Real Media Audio Decoder (Alternative)",
         {0x941a4793, 0xa705, 0x4312, {0x8d, 0xfc, 0xc1, 0x1c, 0xa0, 0x5f, 0x39, 0x7e}}, audio, false,
         {"14_4", "28_8", "DNET", "SIPR", "COOK", "ATRC", "RAAC", "RACP", "RALF", "WHRL"}},
        {L"Vorbis Audio Decoder", ZUVOFilterAliasId(VorbisAudioDecoder), MEDIATYPE_SecondAudio, false, {kMpeg1AudioPayloadOgg}},
        {L"Microsoft WMA Audio Decoder(DMO)", {0x2eeb4adf, 0x4578, 0x4d10, {0xbc, 0xa7, 0xbb, 0x95, 0x5f, 0x56, 0x32, 0x0a}},
         audio, true, {DWORD(0x163), DWORD(0x161), DWORD(0x161), DWORD(0x161), DWORD(0x162)}},
    };

    std::vector<CZUVODSBCDecoderEntry> entries;
    entries.reserve(sizeof(rows) / sizeof(rows[0]));
    for (const KnownRow& row : rows) {
        CZUVODSBCDecoderEntry entry;
        entry.wsFriendlyName = row.name;
        entry.guidIdOrClsid = row.idOrClsid;
        entry.guidMajorType = row.major;
        entry.bDmo = row.dmo;
        for (const SubtypeSpec& spec : row.subtypes)
            entry.vSubtypes.push_back(spec.guid);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The output of a trial decoder offers a type the renderers take for the input's kind.
bool OffersUncompressedOutput(const CTQMediaType* input, const std::vector<CTQMediaType>& outputs)
{
    const bool audio = input && IsAudioMajorType(input->majortype);
    const bool video = input && IsEqualGUID(input->majortype, MEDIATYPE_Video);
    for (const CTQMediaType& type : outputs) {
        if (audio && IsEqualGUID(type.subtype, MEDIASUBTYPE_PCM))
            return true;
        if (video && (IsEqualGUID(type.subtype, MEDIASUBTYPE_RGB24) || IsEqualGUID(type.subtype, MEDIASUBTYPE_RGB32) ||
                      IsEqualGUID(type.subtype, MEDIASUBTYPE_YV12) || IsEqualGUID(type.subtype, MEDIASUBTYPE_YUY2)))
            return true;
    }
    return false;
}

} // namespace

bool IsCompressedSubtype(const GUID* subtype)
{
    if (!subtype)
        return true;
    return !(IsEqualGUID(*subtype, MEDIASUBTYPE_RGB24) || IsEqualGUID(*subtype, MEDIASUBTYPE_RGB32) ||
             IsEqualGUID(*subtype, MEDIASUBTYPE_YUY2) || IsEqualGUID(*subtype, MEDIASUBTYPE_PCM));
}

HRESULT TuneAudioDecoder(IBaseFilter* decoder, int /*option*/)
{
    if (!decoder)
        return E_POINTER;
    ComPtr<IZUVOAC3DecoderConfig> config;
    if (FAILED(decoder->QueryInterface(__uuidof(IZUVOAC3DecoderConfig),
                                       reinterpret_cast<void**>(config.GetAddressOf()))) ||
        !config)
        return S_FALSE;
    double first = 0.0;
    double second = 0.0;
    HRESULT hr = config->GetLevels(&first, &second);
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = config->SetLevel(6.0)))
        return hr;
    if (FAILED(hr = config->SetOption23(1)))
        return hr;
    if (FAILED(hr = config->SetOption21(1)))
        return hr;
    if (FAILED(hr = config->SetLevel(6.0)))
        return hr;
    bool flag = false;
    double a = 0.0;
    double b = 0.0;
    config->SetOption25(&flag, &a, &b);
    return S_OK;
}

CZUVODSBCDecodersManager::CZUVODSBCDecodersManager(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result)
    : CZUVODSBaseObject(name, parent, result, false), m_vDecoders(BuildKnownDecoders())
{
}

CZUVODSBCDecodersManager::~CZUVODSBCDecodersManager() = default;

HRESULT CZUVODSBCDecodersManager::CreateKnownDecoder(const CZUVODSBCDecoderEntry& entry, const GUID& majorType,
                                                     IBaseFilter** decoder)
{
    if (entry.bDmo) {
        const GUID& category =
            IsAudioMajorType(majorType) ? ZUVO_DMOCATEGORY_AUDIO_DECODER : ZUVO_DMOCATEGORY_VIDEO_DECODER;
        return CreateDMOWrapperFilter(decoder, &entry.guidIdOrClsid, &category);
    }
    return CreateFilterWithLoader(decoder, &entry.guidIdOrClsid);
}

HRESULT CZUVODSBCDecodersManager::GetDecoder(IBaseFilter** decoder, GUID* clsid, bool* notNeeded,
                                             IFilterGraph2** graph, IPin** pin)
{
    LogInfo("CZUVODSBCDecodersManager::GetDecoder() Begin.");
    if (!decoder || !clsid || !notNeeded)
        return E_POINTER;
    ReleaseOut(decoder);
    *notNeeded = false;
    *clsid = GUID_NULL;
    if (!graph || !*graph || !pin || !*pin)
        return E_POINTER;

    std::vector<CTQMediaType> types;
    if (EnumPinMediaTypes(&types, pin, nullptr, nullptr, nullptr) != S_OK)
        return E_FAIL;

    LogInfo("CZUVODSBCDecodersManager::GetDecoder() First try - get known decoder from the list.");
    for (CTQMediaType& type : types) {
        if (!IsCompressedSubtype(&type.subtype)) {
            *notNeeded = true;
            LogInfo("CZUVODSBCDecodersManager::GetDecoder() Decoder is not needed - not compressed stream.");
            return S_FALSE;
        }
        for (const CZUVODSBCDecoderEntry& entry : m_vDecoders) {
            if (!IsEqualGUID(entry.guidMajorType, type.majortype))
                continue;
            for (const GUID& subtype : entry.vSubtypes) {
                if (!IsEqualGUID(subtype, type.subtype))
                    continue;
                ComPtr<IBaseFilter> candidate;
                if (FAILED(CreateKnownDecoder(entry, type.majortype, candidate.GetAddressOf())) || !candidate)
                    continue;
                IBaseFilter* raw = candidate.Get();
                if (ConnectDecoder(pin, &raw, &type, graph) == S_OK) {
                    LogInfo("CZUVODSBCDecodersManager::GetDecoder() Return known decoder[%S]",
                            entry.wsFriendlyName.c_str());
                    *decoder = candidate.Detach();
                    *clsid = entry.guidIdOrClsid;
                    return S_OK;
                }
            }
        }
    }

    LogInfo("CZUVODSBCDecodersManager::GetDecoder() WARNING!!! Second try - get decoder from the DirectShow "
            "subsystem. Can be from the therad part or Microsoft.");
    for (CTQMediaType& type : types) {
        ComPtr<IBaseFilter> candidate;
        if (FindDecoderWithMapper(candidate.GetAddressOf(), &type) == S_OK && candidate) {
            IBaseFilter* raw = candidate.Get();
            if (ConnectDecoder(pin, &raw, &type, graph) == S_OK) {
                LogInfo("CZUVODSBCDecodersManager::GetDecoder() Return unknown native DirectShow decoder.");
                *decoder = candidate.Detach();
                return S_OK;
            }
        }
        candidate.Reset();
        if (GetVfwDecoder(candidate.GetAddressOf(), &type, graph, pin) == S_OK && candidate) {
            IBaseFilter* raw = candidate.Get();
            if (ConnectDecoder(pin, &raw, &type, graph) == S_OK) {
                LogInfo("CZUVODSBCDecodersManager::GetDecoder() Return unknown VCM/ACM (VFW) decoder.");
                *decoder = candidate.Detach();
                return S_OK;
            }
        }
    }

    LogInfo("CZUVODSBCDecodersManager::GetDecoder() Error: decoder not found.");
    return E_FAIL;
}

HRESULT CZUVODSBCDecodersManager::ConnectDecoder(IPin** output, IBaseFilter** decoder, CTQMediaType* type,
                                                 IFilterGraph2** graph)
{
    if (!output || !*output || !decoder || !*decoder || !graph || !*graph)
        return S_FALSE;
    IFilterGraph2* filterGraph = *graph;
    IBaseFilter* filter = *decoder;
    if (FAILED(filterGraph->AddFilter(filter, nullptr)))
        return S_FALSE;

    std::vector<CTQMediaType> outputs;
    ComPtr<IPin> input;
    ComPtr<IPin> decoderOutput;
    bool tried = SUCCEEDED(GetInputPin(filter, 0, input.GetAddressOf())) &&
                 SUCCEEDED(filterGraph->ConnectDirect(*output, input.Get(), type)) &&
                 SUCCEEDED(GetOutputPin(filter, 0, decoderOutput.GetAddressOf())) &&
                 SUCCEEDED(EnumPinMediaTypes(&outputs, decoderOutput.GetAddressOf(), nullptr, nullptr, nullptr));
    // Removing the filter also breaks the trial connection.
    filterGraph->RemoveFilter(filter);
    if (!tried)
        return S_FALSE;
    return OffersUncompressedOutput(type, outputs) ? S_OK : S_FALSE;
}

HRESULT CZUVODSBCDecodersManager::FindDecoderWithMapper(IBaseFilter** decoder, CTQMediaType* type)
{
    if (!decoder || !type)
        return E_POINTER;
    ReleaseOut(decoder);
    const bool audio = IsAudioMajorType(type->majortype);
    const bool video = IsEqualGUID(type->majortype, MEDIATYPE_Video);
    if (!audio && !video)
        return E_INVALIDARG;

    // The mapper's answer to the same question before, while no registration has changed.
    MapperAnswers& answers = MapperAnswers::Instance();
    CLSID known = GUID_NULL;
    unsigned generation = 0;
    if (answers.Find(type->majortype, type->subtype, &known, &generation)) {
        if (SUCCEEDED(CoCreateInstance(known, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                       reinterpret_cast<void**>(decoder))) &&
            *decoder)
            return S_OK;
        ReleaseOut(decoder);
        answers.Forget(type->majortype, type->subtype);
    }

    if (!m_pFilterMapper) {
        HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                      IID_IFilterMapper2, reinterpret_cast<void**>(m_pFilterMapper.GetAddressOf()));
        if (FAILED(hr))
            return hr;
    }

    const GUID inputTypes[2] = {type->majortype, type->subtype};
    const GUID videoOutputs[10] = {MEDIATYPE_Video, MEDIASUBTYPE_RGB24, MEDIATYPE_Video, MEDIASUBTYPE_RGB32,
                                   MEDIATYPE_Video, MEDIASUBTYPE_YV12,  MEDIATYPE_Video, MEDIASUBTYPE_YUY2,
                                   MEDIATYPE_Video, GUID_NULL};
    const GUID audioOutputs[2] = {MEDIATYPE_Audio, MEDIASUBTYPE_PCM};
    ComPtr<IEnumMoniker> monikers;
    HRESULT hr = m_pFilterMapper->EnumMatchingFilters(
        monikers.GetAddressOf(), 0, TRUE, 0x200001, TRUE, 1, inputTypes, nullptr, nullptr, FALSE, TRUE,
        video ? 5 : 1, video ? videoOutputs : audioOutputs, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    if (!monikers)
        return S_FALSE;

    // Only the enumeration's first moniker is the mapper's answer: one after a moniker that did
    // not bind (a filter that failed for a moment) is taken this time but not kept.
    ComPtr<IMoniker> moniker;
    for (bool first = true; monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK && moniker;
         first = false) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                          reinterpret_cast<void**>(bag.GetAddressOf()))))
            continue;
        ComPtr<IBaseFilter> bound;
        if (SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                            reinterpret_cast<void**>(bound.GetAddressOf()))) &&
            bound) {
            // Kept only where creating the class is all that binding did: a filter that loads
            // settings from its moniker is bound through the mapper every time.
            CLSID clsid = GUID_NULL;
            ComPtr<IPersistPropertyBag> configured;
            if (first && PlainFilterClsid(moniker.Get(), bag.Get(), &clsid) && FAILED(bound.As(&configured)))
                answers.Keep(generation, type->majortype, type->subtype, clsid);
            *decoder = bound.Detach();
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT CZUVODSBCDecodersManager::GetVfwDecoder(IBaseFilter** decoder, CTQMediaType* type, IFilterGraph2** graph,
                                                IPin** pin)
{
    if (!graph || !*graph || !pin || !*pin || !decoder || !type)
        return E_POINTER;
    LogInfo("Try to get a decoder from the Audio/Video Compression Manager.");

    const bool video = IsEqualGUID(type->majortype, MEDIATYPE_Video);
    const bool audio = IsAudioMajorType(type->majortype);
    if (!video && !audio) {
        LogInfo("This is not Audio/Video Compression Manager stream...");
        return E_INVALIDARG;
    }
    const GUID& wrapper = video ? CLSID_ZUVOAVIDecompressor : CLSID_ZUVOACMWrapper;
    const wchar_t* name = video ? L"Decoder from VCM wrapper" : L"Decoder from ACM wrapper";

    ReleaseOut(decoder);
    // A wrapper that was created but not added goes with the failure.
    ComPtr<IBaseFilter> filter;
    HRESULT hr = CreateFilterAndAddToGraph(graph, &wrapper, name, filter.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    ComPtr<IPin> input;
    hr = GetInputPin(filter.Get(), 0, input.GetAddressOf());
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        (*graph)->RemoveFilter(filter.Get());
        return hr;
    }
    IPin* in = input.Get();
    hr = ConnectPinsAnyMediaType(pin, &in, *graph, nullptr);
    (*graph)->RemoveFilter(filter.Get());
    if (FAILED(hr)) {
        LogInfo("Can not create a %s decoder from Audio/Video Compression Manager", video ? "Video" : "Audio");
        return S_FALSE;
    }
    *decoder = filter.Detach();
    return S_OK;
}

HRESULT CZUVODSBCDecodersManager::SetupDVDecoder(IBaseFilter** decoder, const CLSID* clsid)
{
    if (!decoder || !*decoder || !clsid || IsEqualGUID(*clsid, GUID_NULL))
        return S_FALSE;
    if (!IsEqualCLSID(*clsid, CLSID_ZUVODVVideoDecoder))
        return S_OK;
    ComPtr<IIPDVDec> dv;
    HRESULT hr = (*decoder)->QueryInterface(IID_IIPDVDec, reinterpret_cast<void**>(dv.GetAddressOf()));
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    int resolution = 0;
    hr = dv->get_IPDisplay(&resolution);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    hr = dv->put_IPDisplay(1000);
    if (FAILED(hr)) {
        LogError(hr, TypeTag(), nullptr);
        return hr;
    }
    return S_OK;
}
