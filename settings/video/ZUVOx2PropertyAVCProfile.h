#pragma once
// The settings of the H.264 video encoder: a flat parameter set that the encoder module reads
// from the object's XML text. Only the rate-control mode and the intermediate file have a
// meaning inside this system.
#include <windows.h>

#include "base/PSByteBuffer.h"
#include "base/PSProperties.h"
#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"
#include "settings/PSStaticEnumertorList.h"

class ZUVOx2PropertyAVCProfile : public CPSDOM, public CPSCommonPropertyInfoFields, public CPSStaticEnumertorList {
    PS_DECLARE_PERSISTED_CLASS(ZUVOx2PropertyAVCProfile)
public:
    // Rate-control values of eRateControlMode: single-pass modes and the two passes of a
    // two-pass encoding.
    static constexpr long kRateControlFirstPass = 300;
    static constexpr long kRateControlSecondPass = 400;

    ZUVOx2PropertyAVCProfile();
    ZUVOx2PropertyAVCProfile(const ZUVOx2PropertyAVCProfile&) = delete;
    ZUVOx2PropertyAVCProfile& operator=(const ZUVOx2PropertyAVCProfile&) = delete;

    CPSStaticListBase* GetStaticList() override { return this; }
    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::SettingsGroup; }

    // Shown list: an index below Count is stored (S_OK); any other is refused with E_FAIL,
    // which for the default index also resets it to 0.
    long GetDefaultChoice() override { return static_cast<long>(m_dwDefaultIndex); }
    HRESULT SetDefaultChoice(unsigned long index) override;
    long GetChoice() override { return static_cast<long>(m_dwChosenIndex); }
    HRESULT SetChoice(unsigned long index) override;
    HRESULT BuildList() override;

    DWORD m_dwDefaultIndex = 0;
    DWORD m_dwChosenIndex = 0;
    PROP_ENUM_ENTRY eAVCProfile{0};
    PROP_ENUM_ENTRY eAVCLevel{0};
    PROP_BOOL bNoiseReduction;
    CPSTemplProp<int> iNoiseReduction;
    PROP_BOOL bLossless;
    PROP_BOOL bPSNRCalculation;
    PROP_BOOL bSSIMCalculation;
    PROP_STRING sFourCC;
    PROP_ENUM_ENTRY eRateControlMode{0};
    CPSTemplProp<int> iBitrate;
    CPSTemplProp<int> iSecondPassBitrate;
    CPSTemplProp<int> iRFConstant;
    CPSTemplProp<int> iQPConstant;
    CPSTemplProp<int> iMinKeyFrameInterval;
    CPSTemplProp<int> iMaxKeyFrameInterval;
    PROP_WSTRING wsIntermeiateFile;
    CPSTemplProp<int> iVBVBufferSize;
    CPSTemplProp<int> iVBVMaxBitrate;
    CPSTemplProp<double> dVBVInitialBuffer;
    CPSTemplProp<double> dBitrateVariance;
    CPSTemplProp<double> dQuantizerCompression;
    CPSTemplProp<double> dTempComplexityBlur;
    CPSTemplProp<double> dTempQuanBlurAfterCC;
    PROP_BOOL bEnableDeblocking;
    CPSTemplProp<int> iDeblockingStrength;
    CPSTemplProp<int> iDeblockingThreshold;
    PROP_BOOL bMEChroma;
    CPSTemplProp<int> iMERange;
    PROP_ENUM_ENTRY eMEType{0};
    CPSTemplProp<int> iMESceneChangeSensitivity;
    PROP_ENUM_ENTRY eMESubPelRefinement{0};
    PROP_BOOL bI4x4MV;
    PROP_BOOL bI8x8MV;
    PROP_BOOL bP8x8MV;
    PROP_BOOL bP16x16MV;
    PROP_BOOL bB16x16MV;
    PROP_BOOL bMixedRef;
    PROP_BOOL bAdaptiveDCT;
    PROP_BOOL bUseBFrames;
    CPSTemplProp<int> iNumberOfBFrames;
    PROP_BOOL m_bReserved;  // kept with the object, neither shown nor persisted
    PROP_BOOL bBFramePyramid;
    PROP_BOOL bRDOforBFrames;
    PROP_BOOL bWeightedBPrediction;
    PROP_BOOL bBidirectionalME;
    PROP_ENUM_ENTRY eBFramePredictionMode{0};
    CPSTemplProp<int> iBFrameBias;
    CPSTemplProp<int> iMinimumQuantizer;
    CPSTemplProp<int> iMaximumQuantizer;
    CPSTemplProp<int> iMaximumQuantizerDelta;
    CPSTemplProp<int> iCreditsQuantizer;
    CPSTemplProp<double> dFactorBetweenIandPQuants;
    CPSTemplProp<double> dFactorBetweenPandBQuants;
    CPSTemplProp<double> dChromaQPOffset;
    PROP_ENUM_ENTRY eAVCTrellis{0};
    CPSTemplProp<int> iAVCNbOfRefFrames;
    PROP_BOOL bAVCMixedRefs;
    PROP_BOOL bNoFastPSkip;
    PROP_BOOL bNoDctDecimate;
    PROP_BOOL bUseCabac;
    PROP_BOOL iCabacInitIDC;
    PROP_ENUM_ENTRY eQuantizationMatrixMode{0};
    CPSByteBuffer bbCustomMatrix;
    PROP_BOOL bResize;
    PROP_BOOL bKeepAspectRatio;
    CPSTemplProp<int> iResize_width;
    CPSTemplProp<int> iResize_height;
};
