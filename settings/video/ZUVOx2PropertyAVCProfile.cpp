/*
 * Describes the H.264 encoder settings as one object that is both a named property map and an
 * indexed list of its own members. The constructor sets the texts and calls BuildList, which fills
 * the list and resets both indexes; the map is filled separately by BuildPropertyMap. The two
 * setters check an index against that list, so they depend on BuildList having run. A new setting
 * has to be added to the map, to the list or to both, because neither is derived from the other.
 */
#include "settings/video/ZUVOx2PropertyAVCProfile.h"

PS_IMPLEMENT_PERSISTED_CLASS(ZUVOx2PropertyAVCProfile, "ZUVOx2PropertyAVCProfile")

CPSPropertyMap& ZUVOx2PropertyAVCProfile::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = ZUVOx2PropertyAVCProfile;
    // Registers the shared description first, then the settings. Registration covers more than the
    // list: bAVCMixedRefs and bbCustomMatrix appear only here.
    CPSCommonPropertyInfoFields::AddInfoProperties<C>(map, true);
    map.AddProperty<C>("eAVCProfile", &C::eAVCProfile);
    map.AddProperty<C>("eAVCLevel", &C::eAVCLevel);
    map.AddProperty<C>("bNoiseReduction", &C::bNoiseReduction);
    map.AddProperty<C>("iNoiseReduction", &C::iNoiseReduction);
    map.AddProperty<C>("bLossless", &C::bLossless);
    map.AddProperty<C>("bPSNRCalculation", &C::bPSNRCalculation);
    map.AddProperty<C>("bSSIMCalculation", &C::bSSIMCalculation);
    map.AddProperty<C>("sFourCC", &C::sFourCC);
    // The mode and the numbers for the different modes are registered side by side, whatever the
    // mode is. A bitrate and a constant quantizer can therefore both hold values at once, and a
    // reader must look at eRateControlMode before choosing one.
    map.AddProperty<C>("eRateControlMode", &C::eRateControlMode);
    map.AddProperty<C>("iBitrate", &C::iBitrate);
    map.AddProperty<C>("iSecondPassBitrate", &C::iSecondPassBitrate);
    map.AddProperty<C>("iRFConstant", &C::iRFConstant);
    map.AddProperty<C>("iQPConstant", &C::iQPConstant);
    map.AddProperty<C>("iMinKeyFrameInterval", &C::iMinKeyFrameInterval);
    map.AddProperty<C>("iMaxKeyFrameInterval", &C::iMaxKeyFrameInterval);
    // The string is the registered name and is independent of the C++ identifier. The two happen
    // to be spelled alike, but renaming the member does not require changing the string, and
    // changing the string changes the name the property is known by.
    map.AddProperty<C>("wsIntermeiateFile", &C::wsIntermeiateFile);
    map.AddProperty<C>("iVBVBufferSize", &C::iVBVBufferSize);
    map.AddProperty<C>("iVBVMaxBitrate", &C::iVBVMaxBitrate);
    map.AddProperty<C>("dVBVInitialBuffer", &C::dVBVInitialBuffer);
    map.AddProperty<C>("dBitrateVariance", &C::dBitrateVariance);
    map.AddProperty<C>("dQuantizerCompression", &C::dQuantizerCompression);
    map.AddProperty<C>("dTempComplexityBlur", &C::dTempComplexityBlur);
    map.AddProperty<C>("dTempQuanBlurAfterCC", &C::dTempQuanBlurAfterCC);
    map.AddProperty<C>("bEnableDeblocking", &C::bEnableDeblocking);
    map.AddProperty<C>("iDeblockingStrength", &C::iDeblockingStrength);
    map.AddProperty<C>("iDeblockingThreshold", &C::iDeblockingThreshold);
    map.AddProperty<C>("bMEChroma", &C::bMEChroma);
    map.AddProperty<C>("iMERange", &C::iMERange);
    map.AddProperty<C>("eMEType", &C::eMEType);
    map.AddProperty<C>("iMESceneChangeSensitivity", &C::iMESceneChangeSensitivity);
    map.AddProperty<C>("eMESubPelRefinement", &C::eMESubPelRefinement);
    map.AddProperty<C>("bI4x4MV", &C::bI4x4MV);
    map.AddProperty<C>("bI8x8MV", &C::bI8x8MV);
    map.AddProperty<C>("bP8x8MV", &C::bP8x8MV);
    map.AddProperty<C>("bP16x16MV", &C::bP16x16MV);
    map.AddProperty<C>("bB16x16MV", &C::bB16x16MV);
    map.AddProperty<C>("bMixedRef", &C::bMixedRef);
    map.AddProperty<C>("bAdaptiveDCT", &C::bAdaptiveDCT);
    map.AddProperty<C>("bUseBFrames", &C::bUseBFrames);
    map.AddProperty<C>("iNumberOfBFrames", &C::iNumberOfBFrames);
    map.AddProperty<C>("bBFramePyramid", &C::bBFramePyramid);
    map.AddProperty<C>("bRDOforBFrames", &C::bRDOforBFrames);
    map.AddProperty<C>("bWeightedBPrediction", &C::bWeightedBPrediction);
    map.AddProperty<C>("bBidirectionalME", &C::bBidirectionalME);
    map.AddProperty<C>("eBFramePredictionMode", &C::eBFramePredictionMode);
    map.AddProperty<C>("iBFrameBias", &C::iBFrameBias);
    map.AddProperty<C>("iMinimumQuantizer", &C::iMinimumQuantizer);
    map.AddProperty<C>("iMaximumQuantizer", &C::iMaximumQuantizer);
    map.AddProperty<C>("iMaximumQuantizerDelta", &C::iMaximumQuantizerDelta);
    map.AddProperty<C>("iCreditsQuantizer", &C::iCreditsQuantizer);
    map.AddProperty<C>("dFactorBetweenIandPQuants", &C::dFactorBetweenIandPQuants);
    map.AddProperty<C>("dFactorBetweenPandBQuants", &C::dFactorBetweenPandBQuants);
    map.AddProperty<C>("dChromaQPOffset", &C::dChromaQPOffset);
    map.AddProperty<C>("eAVCTrellis", &C::eAVCTrellis);
    map.AddProperty<C>("iAVCNbOfRefFrames", &C::iAVCNbOfRefFrames);
    // A separate property from bMixedRef above, and it is bMixedRef that BuildList puts into the
    // list. Setting one does not change the other.
    map.AddProperty<C>("bAVCMixedRefs", &C::bAVCMixedRefs);
    map.AddProperty<C>("bNoFastPSkip", &C::bNoFastPSkip);
    map.AddProperty<C>("bNoDctDecimate", &C::bNoDctDecimate);
    map.AddProperty<C>("bUseCabac", &C::bUseCabac);
    map.AddProperty<C>("iCabacInitIDC", &C::iCabacInitIDC);
    map.AddProperty<C>("eQuantizationMatrixMode", &C::eQuantizationMatrixMode);
    // Registered but not listed, so it can be reached through the map or the member, not by a list
    // position.
    map.AddProperty<C>("bbCustomMatrix", &C::bbCustomMatrix);
    map.AddProperty<C>("bResize", &C::bResize);
    map.AddProperty<C>("bKeepAspectRatio", &C::bKeepAspectRatio);
    map.AddProperty<C>("iResize_width", &C::iResize_width);
    map.AddProperty<C>("iResize_height", &C::iResize_height);
    // Returns the map that was passed in, so a caller can go on using the result directly.
    return map;
}

ZUVOx2PropertyAVCProfile::ZUVOx2PropertyAVCProfile() : CPSCommonPropertyInfoFields(S_OK, S_OK)
{
    SetInfo("H264 Video Encoder", 26138, "H264 Video Encoder", 26139, S_OK, S_OK);
    // Needed before an index can be set, because the setters compare with Count(). The members
    // already exist at this point, so their addresses can be taken.
    BuildList();
}

HRESULT ZUVOx2PropertyAVCProfile::BuildList()
{
    // The order defines the index of each setting, from eAVCProfile at 0 to iResize_height at 63.
    // Inserting a setting in the middle shifts the later indexes, so an index kept from before
    // would then mean another setting. The list holds addresses of this object's members and is
    // valid only as long as the object.
    m_vList = {
        &eAVCProfile,
        &eAVCLevel,
        &bNoiseReduction,
        &iNoiseReduction,
        &bLossless,
        &bPSNRCalculation,
        &bSSIMCalculation,
        &sFourCC,
        &eRateControlMode,
        &iBitrate,
        &iSecondPassBitrate,
        &iRFConstant,
        &iQPConstant,
        &iMinKeyFrameInterval,
        &iMaxKeyFrameInterval,
        &wsIntermeiateFile,
        &iVBVBufferSize,
        &iVBVMaxBitrate,
        &dVBVInitialBuffer,
        &dBitrateVariance,
        &dQuantizerCompression,
        &dTempComplexityBlur,
        &dTempQuanBlurAfterCC,
        &bEnableDeblocking,
        &iDeblockingStrength,
        &iDeblockingThreshold,
        &bMEChroma,
        &iMERange,
        &eMEType,
        &iMESceneChangeSensitivity,
        &eMESubPelRefinement,
        &bI4x4MV,
        &bI8x8MV,
        &bP8x8MV,
        &bP16x16MV,
        &bB16x16MV,
        &bMixedRef,
        &bAdaptiveDCT,
        &bUseBFrames,
        &iNumberOfBFrames,
        &bBFramePyramid,
        &bRDOforBFrames,
        &bWeightedBPrediction,
        &bBidirectionalME,
        &eBFramePredictionMode,
        &iBFrameBias,
        &iMinimumQuantizer,
        &iMaximumQuantizer,
        &iMaximumQuantizerDelta,
        &iCreditsQuantizer,
        &dFactorBetweenIandPQuants,
        &dFactorBetweenPandBQuants,
        &dChromaQPOffset,
        &eAVCTrellis,
        &iAVCNbOfRefFrames,
        &bNoFastPSkip,
        &bNoDctDecimate,
        &bUseCabac,
        &iCabacInitIDC,
        &eQuantizationMatrixMode,
        &bResize,
        &bKeepAspectRatio,
        &iResize_width,
        &iResize_height,
    };
    // Both indexes return to the first setting, so calling BuildList again discards an earlier
    // default and choice.
    m_dwDefaultIndex = 0;
    m_dwChosenIndex = 0;
    return S_OK;
}

// A bad index is not simply refused: the default falls back to 0 before E_FAIL is returned, so the
// previous default is lost. With the 64 settings from BuildList, 63 is accepted and 64 resets the
// default.
HRESULT ZUVOx2PropertyAVCProfile::SetDefaultChoice(unsigned long index)
{
    if (index >= Count()) {
        m_dwDefaultIndex = 0;
        return E_FAIL;
    }
    m_dwDefaultIndex = index;
    return S_OK;
}

// Unlike SetDefaultChoice, a bad index leaves the current choice as it was. The parameter is
// unsigned, so a negative number passed by a caller turns into a very large one and fails the same
// test.
HRESULT ZUVOx2PropertyAVCProfile::SetChoice(unsigned long index)
{
    if (index >= Count())
        return E_FAIL;
    // Only stores the index; no handler is called from here.
    m_dwChosenIndex = index;
    return S_OK;
}
