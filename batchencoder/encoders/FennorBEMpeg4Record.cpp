/*
 * Turns MPEG-4 codec settings into the encoder's 420-byte record. BuildRecord starts from
 * EmptyRecord, so unwritten bytes stay 0, and stores each value at a fixed offset through Put. The
 * pass decides what follows: the second stops early, the first adds the statistics path.
 */
#include "batchencoder/encoders/FennorBEMpeg4Record.h"

#include <cstring>

namespace FennorBEMpeg4 {

namespace {

// The offset is not checked here, so callers must keep offset + 4 within the record. memcpy avoids
// alignment and aliasing trouble in the byte array.
template <typename T>
void Put(FennorBEMpeg4Record* record, size_t offset, T value)
{
    static_assert(sizeof(T) == 4, "the record holds 32-bit words");
    std::memcpy(record->data() + offset, &value, sizeof(T));
}

// An enumeration's value, or the fallback when it names no entry.
template <class Enumeration>
long ValueOr(Enumeration& enumeration, long fallback)
{
    HRESULT status = S_OK;
    const long value = enumeration.GetValue(&status);
    return FAILED(status) ? fallback : value;
}

long Flag(bool value) { return value ? 1 : 0; }

}  // namespace

FennorBEMpeg4Record EmptyRecord()
{
    FennorBEMpeg4Record record{};
    Put<long>(&record, 0, 5);
    return record;
}

float Quantizer(unsigned long quant)
{
    // Clamping keeps the result between 30.7 (0 counts as 1) and 1.0 (100 and above); 50 gives 31
    // - 15 = 16.
    const unsigned long q = quant == 0 ? 1 : (quant > 100 ? 100 : quant);
    return static_cast<float>(31.0 - q * 30.0 / 100.0);
}

HRESULT BuildRecord(CFennorBECmVideoSettingZUVO& settings, long pass, const std::string& statisticsPath,
                    FennorBEMpeg4Record* record)
{
    if (!record)
        return E_POINTER;
    *record = EmptyRecord();
    Put<long>(record, 24, pass == 1 || pass == 2 ? pass : 0);
    Put<long>(record, 400, 1);
    Put<long>(record, 404, 1);
    if (pass == 2)
        return S_OK;
    if (pass == 1) {
        // The terminating zero needs a byte too: a 260-byte path would put it at offset 300, where
        // quality starts. On this failure the record is already partly filled.
        if (statisticsPath.size() >= kPathBytes)
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(record->data() + kPathOffset, statisticsPath.c_str(), statisticsPath.size() + 1);
    }
    Put<long>(record, 4, ValueOr(settings.profile, 0));
    Put<long>(record, 8, ValueOr(settings.quantizationMode, 0));
    Put<long>(record, 16, Flag(settings.bBFrames.value));
    Put<long>(record, 20, settings.iNumBFrames.value);
    Put<long>(record, 28, Flag(settings.bUseQuant.value));
    Put<long>(record, 32, settings.iBitrate.value);
    Put<float>(record, 36, Quantizer(settings.dwQuant.value));
    Put<long>(record, 300, ValueOr(settings.quality, 2));
    Put<long>(record, 304, settings.iKFInterval.value);
    Put<long>(record, 308, 127);
    Put<long>(record, 320, Flag(settings.bQuarterpel.value));
    Put<long>(record, 340, ValueOr(settings.interlaced, 0));
    Put<long>(record, 384, ValueOr(settings.fourcc, 1));
    Put<float>(record, 392, static_cast<float>(settings.dRCDeviation.value));
    Put<long>(record, 396, ValueOr(settings.psychovisualLevel, 0));
    Put<long>(record, 412, ValueOr(settings.contentType, 0));
    return S_OK;
}

}  // namespace FennorBEMpeg4
