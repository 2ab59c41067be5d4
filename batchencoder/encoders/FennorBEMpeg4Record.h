#pragma once
// The MPEG-4 video encoder's record: 420 bytes, little-endian, handed to the encoder filter's
// IFennorMpeg4EncoderSetup::SetParameters by address. Every byte not listed is 0.
//
//   offset  content
//     0     5 (record version)
//     4     profile (0 without a value)         8  quantization mode (0 without a value)
//    16     B-frames on                        20  number of B-frames
//    24     pass: 1 first, 2 second, else 0   28  fixed quantizer on
//    32     bit rate (kbit/s)                  36  quantizer, float: 31 - q * 30 / 100, q in [1, 100]
//    40     first pass only: the statistics path, zero-terminated ANSI text (260 bytes)
//   300     quality (2 without a value)       304  key-frame interval
//   308     127                               320  quarter-pixel motion on
//   340     interlacing (0 without a value)   384  FOURCC entry (1 without a value)
//   392     rate-control deviation, float     396  psychovisual level (0 without a value)
//   400     1                                 404  1
//   412     content type (0 without a value)
//
// A second-pass record carries only the version, the pass (2) and the two words at 400 and 404:
// the same encoder filter serves both passes and keeps what the first one gave it.
#include <windows.h>

#include <array>
#include <string>

#include "settings/video/FennorBECmVideoCodecSettings.h"

using FennorBEMpeg4Record = std::array<BYTE, 420>;

namespace FennorBEMpeg4 {

constexpr size_t kPathOffset = 40;
constexpr size_t kPathBytes = 260;

// 420 zero bytes whose first word is the version 5: what the encoder gets before the record.
FennorBEMpeg4Record EmptyRecord();

// The quantizer for the settings' dwQuant.
float Quantizer(unsigned long quant);

// The record for a pass. statisticsPath (ANSI text) goes into the first pass's record; a path of
// more than 259 bytes fails with HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER).
HRESULT BuildRecord(CFennorBECmVideoSettingZUVO& settings, long pass, const std::string& statisticsPath,
                    FennorBEMpeg4Record* record);

}  // namespace FennorBEMpeg4
