#pragma once
// The stream records of a Windows Media profile that the ASF/WMF writer filter takes by value
// (IFennorAsfProfileSetup methods 6 and 7): little-endian, every byte not listed 0.
//
// Video, 936 bytes: 0 size (936); 4 1 unless the WMV settings ask for an external encoder;
// 8 guidEncoder; 348 bit rate (iBitrate x 1000); 352 3000; 356 100; 360 frame rate (double: the
// source type's, else the file format settings' dFrameRate); 368 |width|; 372 |height|;
// 376/380 |picture aspect X|/|picture aspect Y|; 384 iKFInterval; 420 count of extra format bytes (1 to 512, else 0);
// 424 those bytes.
//
// Audio, 888 bytes: 0 size (888); 4 1 unless the WMA settings ask for an external encoder;
// 8 guidEncoder; 348 3000; 372 18; 376 a WAVEFORMATEX: tag 0x0162, channels (1 for Mono, else 2),
// the chosen sample rate, the chosen bit rate x 1000 / 8 bytes per second, block align 5945,
// 16 bits, cbSize 0.
#include <windows.h>

#include <array>

#include "dshow/ZUVODSBCMediaType.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/video/FennorBECmVideoCodecSettings.h"

using FennorBEWmfVideoRecord = std::array<BYTE, 936>;
using FennorBEWmfAudioRecord = std::array<BYTE, 888>;

namespace FennorBEWmf {

// The record of a video stream from its WMV settings and its source's first media type.
// E_INVALIDARG for a type without a bitmap header.
HRESULT BuildVideoRecord(const CFennorBECmVideoSettingWMV& codec, const CTQMediaType& source,
                         double fallbackFrameRate, FennorBEWmfVideoRecord* record);

// The record of a Windows Media Audio stream. The chosen entry of each list is the entry at
// lUserChoice, or at lDeafultValue when no choice is made; E_INVALIDARG when that index is
// outside the list (no rate is read from beyond it).
HRESULT BuildAudioRecord(CFennorBECmAudioSettingsWMAEncoder& codec, FennorBEWmfAudioRecord* record);

}  // namespace FennorBEWmf
