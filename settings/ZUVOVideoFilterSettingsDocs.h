#pragma once
// The settings documents of the four video filters of a processing chain: enhancer, rotator,
// 3D and stabilisation. Values only; the processor hands them to the filters.
#include <windows.h>

#include <string>

#include "base/PSPropertyMap.h"

class ZUVOVideoEnhancerSettingsDoc : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(ZUVOVideoEnhancerSettingsDoc)
public:
    DWORD dwEnhancementStrength = 100;
    bool bMakeAutoColorBalance = true;
};

class ZUVOVideoRotatorSettingsDoc : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(ZUVOVideoRotatorSettingsDoc)
public:
    long eRotationMode = 0;
    long eFillMode = 0;
};

class ZUVOVideo3DSettingsDoc : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(ZUVOVideo3DSettingsDoc)
public:
    long eMode3D = 8;
    bool bFlip = false;
    int nBrightness = 0;
    int nDepthEffect = 0;
    int nFrameOffset = 1;
    int nFeatureCount = 32;
    bool bDrawMotion = false;
};

class ZUVOVideoStabilisationSettingsDoc : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(ZUVOVideoStabilisationSettingsDoc)
public:
    int nFeatureCount = 64;
    bool bSecondPass = false;
    bool bDrawMotion = false;
    long eStabMode = 0;
    long eStabStrength = 1;
    bool bResize = true;
    bool bPreview = false;
    bool bFastMode = true;
    std::wstring bstrTempPath;
};

// Once per process each: makes the object container and the document's class known to the
// class registry. Safe to call from several threads.
void RegisterZUVOVideoEnhancerSettingsDoc();
void RegisterZUVOVideoRotatorSettingsDoc();
void RegisterZUVOVideo3DSettingsDoc();
void RegisterZUVOVideoStabilisationSettingsDoc();
