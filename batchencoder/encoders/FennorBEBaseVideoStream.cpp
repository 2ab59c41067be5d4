/*
 * Drives one video stream's encoder: picks an encoder id from the active codec's class, connects
 * the source, sends the codec's settings for each pass and hands out the resulting pin. ChooseFor
 * fills one codec view, and the later steps branch on which view is set. ConnectInput must come
 * before Configure, because that is where the encoder filter is created. The two-pass file name,
 * once made, is kept for the stream's lifetime, so that both passes of an encoding refer to the
 * same file. Windows Media video takes a short path through these steps, with a kept pin in place
 * of an encoder.
 */
#include "batchencoder/encoders/FennorBEBaseVideoStream.h"

#include <new>

#include "base/PSDOMXML.h"
#include "base/PSValueString.h"
#include "base/TextHelpers.h"
#include "batchencoder/encoders/FennorBEEncoderInterfaces.h"
#include "batchencoder/encoders/FennorBEMpeg4Record.h"
#include "settings/ZUVOx2FLVEncoderDoc.h"

using Microsoft::WRL::ComPtr;

using FennorBEEncoderStream::KnownEncoderId;
using FennorBEEncoderStream::SetView;

namespace {
// One name serves every codec, since a stream creates just the one encoder its chosen codec needs.
const wchar_t kVideoEncoderName[] = L"ZUVO Video Encoder";

// The path as narrow text in the system's ANSI code page, in which the encoder's narrow file
// functions read it (not the thread's, which follows the user's formats); false when a character
// has no equivalent there (no best-fit look-alike either: that would name another file).
bool AnsiPath(const std::wstring& path, std::string* narrow)
{
    narrow->clear();
    if (path.empty())
        return true;
    BOOL lost = FALSE;
    // The length -1 makes the call count the terminating null as well, so "a.log" gives 6 bytes,
    // not 5. A character without an equivalent does not make the call fail; it is replaced by a
    // default character and reported only through the flag, so the flag has to be tested beside
    // the byte count.
    const int bytes =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0, nullptr, &lost);
    if (bytes <= 0 || lost)
        return false;
    narrow->resize(static_cast<size_t>(bytes));
    lost = FALSE;
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, &(*narrow)[0], bytes, nullptr,
                            &lost) != bytes ||
        lost) {
        narrow->clear();
        return false;
    }
    // Drops the terminating null that the conversion wrote, so that the string's size is the
    // length of the path: 6 bytes become 5 characters.
    narrow->resize(static_cast<size_t>(bytes - 1));
    return true;
}

// The short (8.3) form of an existing folder; empty when it has none.
std::wstring ShortFolder(const std::wstring& folder)
{
    // With no buffer the call returns the size including the terminating null; on success it
    // returns the length without it. For a short form of 7 characters that is 8 here and 7 below,
    // so a second result that is not smaller than the first means the text did not fit.
    const DWORD length = GetShortPathNameW(folder.c_str(), nullptr, 0);
    if (length == 0)
        return std::wstring();
    std::wstring shortForm(length, L'\0');
    const DWORD written = GetShortPathNameW(folder.c_str(), &shortForm[0], length);
    if (written == 0 || written >= length)
        return std::wstring();
    shortForm.resize(written);
    return shortForm;
}
}  // namespace

CFennorBEBaseVideoStream::CFennorBEBaseVideoStream(CZUVODSBaseObject* parent, HRESULT* result)
    : CFennorBEEncoderStream(L"CFennorBEBaseVideoStream", parent, result)
{
}

CFennorBEBaseVideoStream::~CFennorBEBaseVideoStream()
{
    // Only the destructor deletes the file; Reset leaves the name alone. The result is ignored, so
    // a name for which no file was ever written does no harm.
    if (!m_wsTwoPassFile.empty())
        DeleteFileW(m_wsTwoPassFile.c_str());
    Reset();
}

// ---- Settings and the encoder choice

void CFennorBEBaseVideoStream::Reset()
{
    m_pPassThroughPin.Reset();
    ResetChoiceAndEncoder();
}

// Compares the codec's class name and fills the one matching view. The result starts as
// E_INVALIDARG, so a class that no branch knows is refused with the encoder id untouched.
HRESULT CFennorBEBaseVideoStream::ChooseFor(CPSDOM* codec, GUID* encoderId)
{
    using namespace ZUVOFilterAlias;
    const std::string name = codec->GetObjectClassName();
    HRESULT hr = E_INVALIDARG;
    if (name == "CFennorBECmVideoSettingZUVO") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.mpeg4)))
            *encoderId = KnownEncoderId(m_views.mpeg4, Mpeg4VideoEncoder);
    } else if (name == "ZUVOx2PropertyAVCProfile") {
        // Always the family's H.264 encoder.
        hr = SetView(codec, &m_views.h264);
        *encoderId = ZUVOFilterAliasId(H264VideoEncoder);
    } else if (name == "CFennorBECmVideoSettingWMV") {
        // The null id stands for "no encoder filter"; ConnectInput tests the view before it would
        // use the id.
        hr = SetView(codec, &m_views.wmv);
        *encoderId = GUID_NULL;
    } else if (name == "CFennorBECmVideoSettingMJPEG") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.mjpeg)))
            *encoderId = KnownEncoderId(m_views.mjpeg, MjpegVideoEncoder);
    } else if (name == "CFennorBECmVideoSettingFLV") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.flv)))
            *encoderId = KnownEncoderId(m_views.flv, H263VideoEncoder);
    } else if (name == "CFennorBECmVideoSettingMPEG1") {
        // MPEG-1 and MPEG-2 fall back to the same encoder filter. The two are told apart later,
        // when ConfigureMpeg sets the standard from whichever view is filled.
        if (SUCCEEDED(hr = SetView(codec, &m_views.mpeg1)))
            *encoderId = KnownEncoderId(m_views.mpeg1, Mpeg2VideoEncoder);
    } else if (name == "CFennorBECmVideoSettingMPEG2") {
        if (SUCCEEDED(hr = SetView(codec, &m_views.mpeg2)))
            *encoderId = KnownEncoderId(m_views.mpeg2, Mpeg2VideoEncoder);
    }
    return hr;
}

// ---- Connections

HRESULT CFennorBEBaseVideoStream::ConnectInput(IPin** upstream, const AM_MEDIA_TYPE* preferred)
{
    CAutoLock lock(m_csLock);
    GUID encoder = GUID_NULL;
    // Anything but S_OK ends the call, not just failures: S_FALSE means that the input is already
    // connected, and going on would connect it a second time.
    HRESULT hr = PrepareInput(upstream, &encoder);
    if (hr != S_OK)
        return hr;
    if (m_views.wmv) {
        if (m_views.wmv->bUseExternalEncoder)
            return Fail(E_INVALIDARG, "Windows Media video with an external encoder");
        // The smart pointer takes its own reference, so the pin stays valid for GetOutputPin
        // whatever the caller does with its own.
        m_pPassThroughPin = *upstream;
        return S_OK;
    }
    hr = CreateEncoder(encoder, kVideoEncoderName);
    return FAILED(hr) ? hr : ConnectToEncoder(upstream, preferred);
}

HRESULT CFennorBEBaseVideoStream::CreateTwoPassFileName(const wchar_t* folder)
{
    // A second call keeps the first name. A new name between the passes would leave the second
    // pass without the statistics of the first.
    if (m_wsTwoPassFile.size() > 1)
        return S_FALSE;
    m_wsTwoPassFile.clear();
    m_guidTwoPassFile = GUID_NULL;
    GUID id = GUID_NULL;
    HRESULT hr = CoCreateGuid(&id);
    if (FAILED(hr))
        return Fail(hr, "Can't make a name for the two-pass statistics file");
    LPOLESTR text = nullptr;
    hr = StringFromCLSID(id, &text);
    if (FAILED(hr) || !text)
        return Fail(FAILED(hr) ? hr : E_OUTOFMEMORY, "Can't make a name for the two-pass statistics file");
    // The GUID's text is 38 characters with its braces. Skipping the first and taking 36 leaves
    // both braces out, which makes the file name 5 + 36 + 4 = 45 characters long, all of them
    // ASCII.
    const std::wstring name = L"video" + std::wstring(text + 1, 36) + L".log";
    CoTaskMemFree(text);
    // The file goes into the writer's work folder; where none is given, or the path would not
    // fit, into the temporary folder (never a drive root).
    const std::wstring given = folder ? folder : L"";
    hr = S_OK;
    std::wstring path = given + name;
    if (given.empty() || path.size() > MAX_PATH) {
        wchar_t temp[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        // The call returns the length without the terminating null, or the size it needs when the
        // buffer is too small. A value above MAX_PATH therefore means that the buffer holds no
        // usable path.
        if (length == 0 || length > MAX_PATH || length + name.size() > MAX_PATH)
            return Fail(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), "No folder for the two-pass statistics file");
        path = std::wstring(temp, length) + name;
        // S_FALSE is still a success, so a caller that tests with FAILED carries on with the
        // temporary file.
        hr = S_FALSE;
    }
    // The members are set only when the whole path is settled. After a failure both stay empty and
    // a later call can try again.
    m_guidTwoPassFile = id;
    m_wsTwoPassFile = path;
    return hr;
}

HRESULT CFennorBEBaseVideoStream::Configure(CFennorBECmFileFormatSettings* format, long pass,
                                            const AM_MEDIA_TYPE* mediaType)
{
    CAutoLock lock(m_csLock);
    if (!format)
        return Fail(E_POINTER, "No file format settings");
    if (m_views.wmv) {
        if (pass != 0)
            return Fail(E_INVALIDARG, "Windows Media video is encoded in a single pass only");
        if (m_views.wmv->bUseExternalEncoder)
            return Fail(E_INVALIDARG, "Windows Media video with an external encoder");
        return S_OK;
    }
    const bool singlePassOnly = m_views.mjpeg || m_views.mpeg1 || m_views.mpeg2;
    if (!singlePassOnly && !m_views.mpeg4 && !m_views.h264 && !m_views.flv)
        return Fail(E_INVALIDARG, "No video codec is chosen");
    // The media type is only tested for being there; its contents are not read here.
    if (singlePassOnly && (pass != 0 || !mediaType))
        return Fail(E_INVALIDARG, "Motion JPEG and MPEG video are encoded in a single pass only");
    if (!m_pEncoder)
        return Fail(E_POINTER, "No video encoder filter to configure");
    HRESULT hr = E_INVALIDARG;
    // The codec methods build strings and XML, which can throw when memory runs out. The exception
    // is turned into an HRESULT here so that it does not reach the caller.
    try {
        // The last branch needs no test of its own: the checks above have ruled out a stream
        // without a view, so only MPEG-1 and MPEG-2 are left.
        if (m_views.mpeg4)
            hr = ConfigureMpeg4(pass);
        else if (m_views.h264)
            hr = ConfigureH264(pass);
        else if (m_views.mjpeg)
            hr = ConfigureMjpeg();
        else if (m_views.flv)
            hr = ConfigureFlv(pass);
        else
            hr = ConfigureMpeg();
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr))
        return Fail(hr, "Can't configure the video encoder for pass %ld", pass);
    RefreshOutput();
    return S_OK;
}

// Sends an empty record first and then the built record twice, with a different first argument
// each time. The order is fixed and the first failure stops the sequence.
HRESULT CFennorBEBaseVideoStream::ConfigureMpeg4(long pass)
{
    ComPtr<IFennorMpeg4EncoderSetup> setup;
    HRESULT hr = EncoderFace(setup);
    if (FAILED(hr))
        return hr;
    FennorBEMpeg4Record empty = FennorBEMpeg4::EmptyRecord();
    hr = setup->SetParameters(3, empty.data(), 0);
    if (FAILED(hr))
        return hr;
    std::string path;
    if (pass == 1) {
        hr = NarrowTwoPassFileName(&path);
        if (FAILED(hr))
            return hr;
    }
    FennorBEMpeg4Record record{};
    hr = FennorBEMpeg4::BuildRecord(*m_views.mpeg4, pass, path, &record);
    if (SUCCEEDED(hr))
        hr = setup->SetParameters(5, record.data(), 0);
    if (SUCCEEDED(hr))
        hr = setup->SetParameters(3, record.data(), 0);
    return hr;
}

HRESULT CFennorBEBaseVideoStream::NarrowTwoPassFileName(std::string* path)
{
    if (AnsiPath(m_wsTwoPassFile, path))
        return S_OK;
    // The encoder opens the file by a narrow name: where the folder's name is beyond the code
    // page, its short form names the same folder (the file's own name is plain ASCII).
    const size_t separator = m_wsTwoPassFile.find_last_of(L"\\/");
    // The separator stays with the file name. For "D:\jobs\video.log" it is at index 7, so the
    // folder is "D:\jobs" and the rest "\video.log", ready to be appended to the short folder.
    const std::wstring folder = separator == std::wstring::npos ? std::wstring() : m_wsTwoPassFile.substr(0, separator);
    const std::wstring shortFolder = folder.empty() ? std::wstring() : ShortFolder(folder);
    // The test for an empty short folder must come first. A name without a separator gives an
    // empty folder and so an empty short form, which keeps substr from being called with npos,
    // where it would throw. The short form goes through AnsiPath too, as it may itself hold
    // characters outside the code page.
    if (!shortFolder.empty() && AnsiPath(shortFolder + m_wsTwoPassFile.substr(separator), path))
        return S_OK;
    path->clear();
    return Fail(HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION),
                "The two-pass statistics folder %s has characters outside the ANSI code page and no short name "
                "within it: the MPEG-4 encoder could not open its statistics file",
                AsciiText(folder.empty() ? m_wsTwoPassFile : folder).c_str());
}

HRESULT CFennorBEBaseVideoStream::ConfigureH264(long pass)
{
    ComPtr<IFennorH264EncoderSetup> setup;
    HRESULT hr = EncoderFace(setup);
    if (FAILED(hr))
        return hr;
    ZUVOx2PropertyAVCProfile& h264 = *m_views.h264;
    if (pass == 0) {
        // In a single pass the mode comes from the settings and is only checked, so the modes that
        // belong to the two passes are refused here.
        const long mode = h264.eRateControlMode.lValue;
        if (mode != 0 && mode != 100 && mode != 200)
            return Fail(E_INVALIDARG, "H.264 rate control mode %ld in a single pass", mode);
    } else {
        // This writes into the stream's own copy of the settings, and nothing here puts the old
        // mode back. After a two-pass run the copy keeps the second-pass mode, which the check
        // above refuses, so a later single pass needs the settings set anew.
        h264.eRateControlMode.lValue =
            pass == 1 ? ZUVOx2PropertyAVCProfile::kRateControlFirstPass : ZUVOx2PropertyAVCProfile::kRateControlSecondPass;
        hr = h264.wsIntermeiateFile.SetValue(m_wsTwoPassFile);
        if (FAILED(hr))
            return hr;
    }
    std::string xml;
    if (FAILED(SaveObjectToXmlText(xml, &h264)) || xml.empty())
        return E_FAIL;
    // The XML writer's text is UTF-8.
    const std::wstring wide = PSText::Utf8ToWide(xml.data(), xml.size());
    if (wide.empty())
        return E_FAIL;
    // The length is passed explicitly, and the text is freed after the call whether it succeeded
    // or not, because the caller owns a BSTR that it passes in.
    BSTR text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!text)
        return E_OUTOFMEMORY;
    hr = setup->SetSettingsXml(text);
    SysFreeString(text);
    return hr;
}

HRESULT CFennorBEBaseVideoStream::ConfigureMjpeg()
{
    ComPtr<IFennorMjpegEncoderSetup> setup;
    HRESULT hr = EncoderFace(setup);
    if (SUCCEEDED(hr))
        hr = setup->SetOption5(1);
    // The bit rate is passed on as the settings hold it, without conversion or range check; a
    // value the encoder refuses comes back as its error.
    if (SUCCEEDED(hr))
        hr = setup->SetBitrate(m_views.mjpeg->iBitrate.value);
    return hr;
}

// Sets the standard first, then the bit rate and the picture structure, and the rate mode last.
// Each call runs only if the one before it succeeded, so the encoder may be left partly set up
// when an error is returned.
HRESULT CFennorBEBaseVideoStream::ConfigureMpeg()
{
    ComPtr<IFennorMpegEncoderSetup> setup;
    HRESULT hr = EncoderFace(setup);
    if (FAILED(hr))
        return hr;
    if (m_views.mpeg1) {
        hr = setup->SetStandard(1);
        if (SUCCEEDED(hr))
            hr = setup->SetBitrate(m_views.mpeg1->iBitrate.value);
    } else {
        hr = setup->SetStandard(2);
        if (SUCCEEDED(hr))
            hr = setup->SetOption5(4);
        if (SUCCEEDED(hr))
            hr = setup->SetOption7(8);
        if (SUCCEEDED(hr))
            hr = setup->SetBitrate(m_views.mpeg2->iBitrate.value);
    }
    if (SUCCEEDED(hr))
        hr = setup->SetGopSize(15);
    if (SUCCEEDED(hr))
        hr = setup->SetIPFrameDistance(3);
    // MPEG-1 has a fixed mode; only MPEG-2 takes it from the settings.
    if (SUCCEEDED(hr))
        hr = setup->SetRateMode(m_views.mpeg1 ? 1 : MpegRateMode(m_views.mpeg2->eBRCMode.GetValue()));
    return hr;
}

// The settings and the encoder number their modes differently, so the value can't be passed
// through: average is 1 in the settings but 3 for the encoder, whose 1 is the constant mode.
// Unknown values fall back to constant.
long CFennorBEBaseVideoStream::MpegRateMode(long bitrateControl)
{
    switch (bitrateControl) {
    case 2:  // variable
        return 2;
    case 1:  // average
        return 3;
    default:  // constant, quality-based variable, or none
        return 1;
    }
}

HRESULT CFennorBEBaseVideoStream::ConfigureFlv(long pass)
{
    // The encoder gets a whole settings document in which only the bit rate comes from the codec's
    // settings; the other values set here are fixed or follow from the pass.
    ZUVOx2FLVEncoderDoc document;
    document.iMinGOPInterval = 5;
    document.iMaxGOPInterval = 50;
    document.dBitrateVariance = 0.75;
    document.iVBVMinBitrate = 0;
    document.iVBVMaxBitrate = 0;
    document.iQuality = 85;
    document.iBitrate = m_views.flv->iBitrate.value;
    document.sMotionEstimationMethod = "normal";
    document.sTempFileName = m_wsTwoPassFile;
    // Pass 0 and pass 1 are named explicitly and any other value counts as the second pass.
    document.sEncodingMode =
        pass == 0 ? "onepass_abr" : (pass == 1 ? "twopass_abr_first_pass" : "twopass_abr_second_pass");
    ComPtr<IFennorFlvEncoderSetup> setup;
    HRESULT hr = EncoderFace(setup);
    if (FAILED(hr))
        return hr;
    std::string xml;
    if (FAILED(SaveObjectToXmlText(xml, &document)) || xml.empty())
        return E_FAIL;
    const std::wstring wide = PSText::Utf8ToWide(xml.data(), xml.size());
    if (wide.empty())
        return E_FAIL;
    return setup->SetSettingsXml(wide.c_str());
}

// Gives up silently when a piece is missing, because the encoder is already configured by then. In
// the writers' order the output is still unconnected in passes 0 and 1, so this does nothing; in
// pass 2 the output is connected first and the reconnection takes place.
void CFennorBEBaseVideoStream::RefreshOutput()
{
    // A changed output format reaches the downstream filter; what the graph answers is not news.
    ComPtr<IPin> output;
    ComPtr<IPin> peer;
    CFennorGraph* graph = GetGraph(0);
    // The leading :: selects the free function that looks up a filter's pin, not this class's
    // method of the same name.
    if (!m_pEncoder || !graph || FAILED(::GetOutputPin(m_pEncoder.Get(), 0, output.GetAddressOf())) ||
        output->ConnectedTo(peer.GetAddressOf()) != S_OK)
        return;
    if (IFilterGraph2* filters = *graph->GetFilterGraph2())
        filters->Reconnect(output.Get());
}

HRESULT CFennorBEBaseVideoStream::GetOutputPin(IPin** pin)
{
    CAutoLock lock(m_csLock);
    // The flag says whether the stream works without an encoder, and the pin is passed separately.
    // That lets a pin not yet kept be told apart from a missing encoder, which have different
    // error codes.
    return HandOutPin(pin, m_views.wmv != nullptr, m_pPassThroughPin.Get());
}

std::wstring CFennorBEBaseVideoStream::GetTwoPassFileName()
{
    CAutoLock lock(m_csLock);
    // Returns a copy made under the lock, so the caller's text does not change when the member
    // does.
    return m_wsTwoPassFile;
}
