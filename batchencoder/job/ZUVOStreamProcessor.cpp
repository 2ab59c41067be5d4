/*
 * Maps the persisted members of the processing chain's three classes to their names in a document,
 * and makes the classes that are created by name known to the class registry. Registration nests:
 * RegisterStreamProcessorClasses handles the settings documents and then the filter, whose
 * function first registers the zone, which first registers the object container. Each level can
 * therefore also be called alone.
 */
#include "batchencoder/job/ZUVOStreamProcessor.h"

#include <mutex>

#include "batchencoder/job/LockedVector.h"
#include "settings/ZUVOVideoFilterSettingsDocs.h"

PS_IMPLEMENT_PERSISTED_CLASS(CZUVOStreamProcessorFilterZone, "CZUVOStreamProcessorFilterZone")
CPSPropertyMap& CZUVOStreamProcessorFilterZone::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CZUVOStreamProcessorFilterZone;
    // The texts name the properties in stored documents, so changing one loses the match with
    // documents already written.
    map.AddProperty<Self>("m_rtStart", &Self::m_rtStart);
    map.AddProperty<Self>("m_rtStop", &Self::m_rtStop);
    map.AddProperty<Self>("m_ocFormatSettings", &Self::m_ocFormatSettings);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CZUVOStreamProcessorFilter, "CZUVOStreamProcessorFilter")
CPSPropertyMap& CZUVOStreamProcessorFilter::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CZUVOStreamProcessorFilter;
    map.AddProperty<Self>("m_wsName", &Self::m_wsName);
    map.AddProperty<Self>("m_wsDescription", &Self::m_wsDescription);
    map.AddProperty<Self>("m_eFilterType", &Self::m_eFilterType);
    map.AddProperty<Self>("m_eProcessingType", &Self::m_eProcessingType);
    map.AddProperty<Self>("m_vZones", &Self::m_vZones);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CZUVOStreamProcessorManager, "CZUVOStreamProcessorManager")
CPSPropertyMap& CZUVOStreamProcessorManager::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CZUVOStreamProcessorManager;
    map.AddProperty<Self>("m_vFilters", &Self::m_vFilters);
    map.AddProperty<Self>("m_eProcessingStreamType", &Self::m_eProcessingStreamType);
    return map;
}

unsigned long CZUVOStreamProcessorManager::GetFilterCount()
{
    return LockedCount(m_lock, m_vFilters);
}

CZUVOStreamProcessorFilter* CZUVOStreamProcessorManager::GetFilter(unsigned long index)
{
    // The lock covers the lookup only; the pointer is good as long as the filter stays in
    // m_vFilters.
    return LockedItem<CZUVOStreamProcessorFilter>(m_lock, m_vFilters, index);
}

void RegisterStreamProcessorFilterZone()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        CTQBPSObjectContainer::EnsureClassRegistered();
        CZUVOStreamProcessorFilterZone::ClassPropertyMap();
    });
}

void RegisterStreamProcessorFilter()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // Each function has its own flag, so this nested call does not wait on the one being run
        // here; entering the same flag again would deadlock.
        RegisterStreamProcessorFilterZone();
        CZUVOStreamProcessorFilter::ClassPropertyMap();
    });
}

void RegisterStreamProcessorClasses()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterZUVOVideoEnhancerSettingsDoc();
        RegisterZUVOVideoRotatorSettingsDoc();
        RegisterZUVOVideo3DSettingsDoc();
        RegisterZUVOVideoStabilisationSettingsDoc();
        RegisterStreamProcessorFilter();
    });
}
