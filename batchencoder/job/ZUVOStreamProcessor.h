#pragma once
// The stream processing documents: the video processing chain of a destination stream as it is
// persisted in a job document. A manager holds the filters in chain order, a filter its time
// zones, a zone the filter's settings document.
#include <windows.h>

#include <climits>
#include <string>

#include "base/PSObjectContainer.h"
#include "base/PSPropertiesVector.h"
#include "base/PSPropertyMap.h"
#include "baseclasses/CritSec.h"

class CZUVOStreamProcessorFilterZone : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CZUVOStreamProcessorFilterZone)
public:
    CZUVOStreamProcessorFilterZone() = default;
    CZUVOStreamProcessorFilterZone(const CZUVOStreamProcessorFilterZone&) = delete;
    CZUVOStreamProcessorFilterZone& operator=(const CZUVOStreamProcessorFilterZone&) = delete;

    CCritSec m_lock;
    LONGLONG m_rtStart = LLONG_MIN;  // stored and loaded only
    LONGLONG m_rtStop = LLONG_MIN;   // stored and loaded only
    CTQBPSObjectContainer m_ocFormatSettings;  // the filter's settings document
};

class CZUVOStreamProcessorFilter : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CZUVOStreamProcessorFilter)
public:
    CZUVOStreamProcessorFilter() = default;
    CZUVOStreamProcessorFilter(const CZUVOStreamProcessorFilter&) = delete;
    CZUVOStreamProcessorFilter& operator=(const CZUVOStreamProcessorFilter&) = delete;

    CCritSec m_lock;
    std::wstring m_wsName;  // the name under which the filter joins the graph
    std::wstring m_wsDescription;
    long m_eFilterType = -1;  // 1001 enhancer, 1003 rotator, 1004 3D, 1005 stabilisation
    long m_eProcessingType = -1;  // stored and loaded only
    CPSPropertiesVectorImpl m_vZones;  // the processor uses the first zone's settings
};

class CZUVOStreamProcessorManager : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CZUVOStreamProcessorManager)
public:
    CZUVOStreamProcessorManager() = default;
    CZUVOStreamProcessorManager(const CZUVOStreamProcessorManager&) = delete;
    CZUVOStreamProcessorManager& operator=(const CZUVOStreamProcessorManager&) = delete;

    unsigned long GetFilterCount();
    // The filter at index, owned by the manager; null beyond the chain (or for an item of
    // another class that a document put there).
    CZUVOStreamProcessorFilter* GetFilter(unsigned long index);

    CCritSec m_lock;
    CPSPropertiesVectorImpl m_vFilters;
    long m_eProcessingStreamType = -1;  // stored and loaded only
};

// Once per process: makes the four video-filter settings documents, the filter, its zone and
// the object container known to the class registry. The manager registers when its map is
// first built (it is persisted as a member, never created by name).
void RegisterStreamProcessorClasses();
void RegisterStreamProcessorFilter();
void RegisterStreamProcessorFilterZone();
