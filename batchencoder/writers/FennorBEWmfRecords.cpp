/*
 * Fills the fixed-size records that describe one video or audio stream to the ASF/WMF writer
 * filter. Each builder checks its input first, then zeroes the record and writes the fields at
 * their byte offsets, so a refused input leaves the caller's record as it was. Video takes the
 * picture from the source's media type and the encoding values from the settings; audio uses the
 * settings and constants alone.
 */
#include "batchencoder/writers/FennorBEWmfRecords.h"

#include <cstdlib>
#include <cstring>

namespace FennorBEWmf {

namespace {

// Writes exactly sizeof(T) bytes, so callers cast to the field's width first; memcpy allows any
// alignment. The offset isn't checked: offset plus sizeof(T) must stay within N.
template <size_t N, typename T>
void Put(std::array<BYTE, N>* record, size_t offset, const T& value)
{
    std::memcpy(record->data() + offset, &value, sizeof(T));
}

// The chosen entry of a list, bounds-checked.
bool ChosenEntry(const CDSCFennorBECmLongVector& list, long* value)
{
    // With lUserChoice -1 and lDeafultValue 2 the third entry is taken.
    const long index = list.lUserChoice >= 0 ? list.lUserChoice : list.lDeafultValue;
    if (index < 0 || static_cast<size_t>(index) >= list.vlValues.size())
        return false;
    *value = list.vlValues[static_cast<size_t>(index)];
    return true;
}

}  // namespace

HRESULT BuildVideoRecord(const CFennorBECmVideoSettingWMV& codec, const CTQMediaType& source,
                         double fallbackFrameRate, FennorBEWmfVideoRecord* record)
{
    if (!record)
        return E_POINTER;
    const BITMAPINFOHEADER* bitmap = source.GetBitmapInfoHeader();
    if (!bitmap)
        return E_INVALIDARG;
    record->fill(0);
    Put(record, 0, static_cast<DWORD>(record->size()));
    Put(record, 4, static_cast<DWORD>(codec.bUseExternalEncoder ? 0 : 1));
    Put(record, 8, codec.guidEncoder);
    Put(record, 348, static_cast<DWORD>(codec.iBitrate.value * 1000));
    Put(record, 352, static_cast<DWORD>(3000));
    Put(record, 356, static_cast<DWORD>(100));
    const double rate = source.GetFrameRate();
    Put(record, 360, rate > 0 ? rate : fallbackFrameRate);
    Put(record, 368, static_cast<DWORD>(std::labs(bitmap->biWidth)));
    // biHeight is negative for a top-down bitmap: -480 is stored as 480.
    Put(record, 372, static_cast<DWORD>(std::labs(bitmap->biHeight)));
    // A picture aspect taken from a top-down bitmap carries its negative height: magnitudes.
    Put(record, 376, static_cast<DWORD>(std::labs(source.GetAspectRatioX())));
    Put(record, 380, static_cast<DWORD>(std::labs(source.GetAspectRatioY())));
    Put(record, 384, static_cast<DWORD>(codec.iKFInterval.value));
    const ULONG extra = source.GetExtraFormatSize();
    const BYTE* data = source.GetExtraFormatData();
    // Offset 424 plus 512 bytes ends exactly at 936, the record's size. A longer block is left out
    // whole and the count stays 0.
    if (extra >= 1 && extra <= 512 && data) {
        Put(record, 420, static_cast<DWORD>(extra));
        std::memcpy(record->data() + 424, data, extra);
    }
    return S_OK;
}

HRESULT BuildAudioRecord(CFennorBECmAudioSettingsWMAEncoder& codec, FennorBEWmfAudioRecord* record)
{
    if (!record)
        return E_POINTER;
    long rate = 0;
    long kilobits = 0;
    if (!ChosenEntry(codec.vSampletrate, &rate) || !ChosenEntry(codec.vBitrate, &kilobits))
        return E_INVALIDARG;
    record->fill(0);
    Put(record, 0, static_cast<DWORD>(record->size()));
    Put(record, 4, static_cast<DWORD>(codec.bUseExternalEncoder ? 0 : 1));
    Put(record, 8, codec.guidEncoder);
    Put(record, 348, static_cast<DWORD>(3000));
    Put(record, 372, static_cast<DWORD>(18));
    Put(record, 376, static_cast<WORD>(0x0162));
    Put(record, 378, static_cast<WORD>(codec.eStereoMode.GetValue() == 3 ? 1 : 2));
    Put(record, 380, static_cast<DWORD>(rate));
    // Kilobits per second become bytes per second: 128 gives 16000.
    Put(record, 384, static_cast<DWORD>(static_cast<DWORD>(kilobits) * 1000u / 8u));
    Put(record, 388, static_cast<WORD>(5945));
    Put(record, 390, static_cast<WORD>(16));
    return S_OK;
}

}  // namespace FennorBEWmf
