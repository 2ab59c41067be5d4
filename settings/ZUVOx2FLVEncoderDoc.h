#pragma once
// The settings document of the FLV video encoder: built for one configuration call, written as
// XML text and handed to the encoder module, so its names and text forms are that module's.
#include <string>

#include "base/PSPropertyMap.h"

class ZUVOx2FLVEncoderDoc : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(ZUVOx2FLVEncoderDoc)
public:
    ZUVOx2FLVEncoderDoc() = default;

    std::wstring sTempFileName;
    int iMinGOPInterval = 0;
    int iMaxGOPInterval = 0;
    double dBitrateVariance = 0.0;
    int iVBVMinBitrate = 0;
    int iVBVMaxBitrate = 0;
    int iQuality = 0;
    int iBitrate = 0;
    std::string sEncodingMode;
    std::string sMotionEstimationMethod;
};
