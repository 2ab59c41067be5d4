/*
 * Defines what the four video filter documents persist and registers each document class on
 * request. Each public Register function passes its own once-flag to a shared template, which
 * registers the object container first and then builds the document's property map. The container
 * has a separate flag common to all four, so whichever document is registered first brings it in
 * and the others skip that step.
 */
#include "settings/ZUVOVideoFilterSettingsDocs.h"

#include <mutex>

#include "base/PSObjectContainer.h"

namespace {

// Shared by every instantiation of RegisterSettingsDoc, unlike the flags for the single documents.
std::once_flag g_containerRegistered;

// The container that carries a document in a processing chain, then the document's own class
// (building its map registers it).
template <class Doc>
void RegisterSettingsDoc(std::once_flag& flag)
{
    // The two call_once calls are nested but use different flags, so the inner one cannot wait on
    // the outer one. If two threads register different documents at the same time, one runs the
    // container step and the other waits for it before building its own map.
    std::call_once(flag, [] {
        std::call_once(g_containerRegistered, [] { CTQBPSObjectContainer::EnsureClassRegistered(); });
        Doc::ClassPropertyMap();
    });
}

// One flag per document class: sharing one would let the first document registered suppress the
// registration of the rest.
std::once_flag g_enhancerRegistered;
std::once_flag g_rotatorRegistered;
std::once_flag g_3DRegistered;
std::once_flag g_stabilisationRegistered;

}  // namespace

PS_IMPLEMENT_PERSISTED_CLASS(ZUVOVideoEnhancerSettingsDoc, "ZUVOVideoEnhancerSettingsDoc")
CPSPropertyMap& ZUVOVideoEnhancerSettingsDoc::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = ZUVOVideoEnhancerSettingsDoc;
    // The string is the persisted name. Renaming the C++ member alone leaves stored documents
    // readable, while changing the string changes their format.
    map.AddProperty<Self>("dwEnhancementStrength", &Self::dwEnhancementStrength);
    map.AddProperty<Self>("bMakeAutoColorBalance", &Self::bMakeAutoColorBalance);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(ZUVOVideoRotatorSettingsDoc, "ZUVOVideoRotatorSettingsDoc")
CPSPropertyMap& ZUVOVideoRotatorSettingsDoc::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = ZUVOVideoRotatorSettingsDoc;
    map.AddProperty<Self>("eRotationMode", &Self::eRotationMode);
    map.AddProperty<Self>("eFillMode", &Self::eFillMode);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(ZUVOVideo3DSettingsDoc, "ZUVOVideo3DSettingsDoc")
CPSPropertyMap& ZUVOVideo3DSettingsDoc::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = ZUVOVideo3DSettingsDoc;
    map.AddProperty<Self>("eMode3D", &Self::eMode3D);
    map.AddProperty<Self>("bFlip", &Self::bFlip);
    map.AddProperty<Self>("nBrightness", &Self::nBrightness);
    map.AddProperty<Self>("nDepthEffect", &Self::nDepthEffect);
    map.AddProperty<Self>("nFrameOffset", &Self::nFrameOffset);
    map.AddProperty<Self>("nFeatureCount", &Self::nFeatureCount);
    map.AddProperty<Self>("bDrawMotion", &Self::bDrawMotion);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(ZUVOVideoStabilisationSettingsDoc, "ZUVOVideoStabilisationSettingsDoc")
CPSPropertyMap& ZUVOVideoStabilisationSettingsDoc::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = ZUVOVideoStabilisationSettingsDoc;
    // Has the same key as a field of the 3D document but belongs to this class's own map; a new
    // object starts at 64 here and at 32 there.
    map.AddProperty<Self>("nFeatureCount", &Self::nFeatureCount);
    map.AddProperty<Self>("bSecondPass", &Self::bSecondPass);
    map.AddProperty<Self>("bDrawMotion", &Self::bDrawMotion);
    map.AddProperty<Self>("eStabMode", &Self::eStabMode);
    map.AddProperty<Self>("eStabStrength", &Self::eStabStrength);
    map.AddProperty<Self>("bResize", &Self::bResize);
    map.AddProperty<Self>("bPreview", &Self::bPreview);
    map.AddProperty<Self>("bFastMode", &Self::bFastMode);
    map.AddProperty<Self>("bstrTempPath", &Self::bstrTempPath);
    return map;
}

void RegisterZUVOVideoEnhancerSettingsDoc()
{
    RegisterSettingsDoc<ZUVOVideoEnhancerSettingsDoc>(g_enhancerRegistered);
}

void RegisterZUVOVideoRotatorSettingsDoc()
{
    RegisterSettingsDoc<ZUVOVideoRotatorSettingsDoc>(g_rotatorRegistered);
}

void RegisterZUVOVideo3DSettingsDoc()
{
    RegisterSettingsDoc<ZUVOVideo3DSettingsDoc>(g_3DRegistered);
}

void RegisterZUVOVideoStabilisationSettingsDoc()
{
    RegisterSettingsDoc<ZUVOVideoStabilisationSettingsDoc>(g_stabilisationRegistered);
}
