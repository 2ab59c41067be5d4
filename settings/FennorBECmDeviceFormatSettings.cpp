/*
 * Registers the stored members of a device's screen size and format settings, and keeps the
 * two-entry list that the settings show. The constructor builds that list, so a new object starts
 * with it filled and the first entry chosen.
 */
#include "settings/FennorBECmDeviceFormatSettings.h"

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmDeviceScreenSize, "CFennorBECmDeviceScreenSize")
CPSPropertyMap& CFennorBECmDeviceScreenSize::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CFennorBECmDeviceScreenSize;
    AddInfoProperties<Self>(map, true);
    map.AddProperty<Self>("dwWidth", &Self::dwWidth);
    map.AddProperty<Self>("dwHeight", &Self::dwHeight);
    map.AddProperty<Self>("lRatioWidth", &Self::lRatioWidth);
    map.AddProperty<Self>("lRatioHeight", &Self::lRatioHeight);
    return map;
}

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmDeviceFormatSettings, "CFennorBECmDeviceFormatSettings")
CPSPropertyMap& CFennorBECmDeviceFormatSettings::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CFennorBECmDeviceFormatSettings;
    AddInfoProperties<Self>(map, true);
    // m_dwChoice is not registered, so the map carries the two members but not which of them is
    // chosen.
    map.AddProperty<Self>("vDeviceFrameRate", &Self::vDeviceFrameRate);
    map.AddProperty<Self>("vDeviceScreenSizes", &Self::vDeviceScreenSizes);
    return map;
}

CFennorBECmDeviceFormatSettings::CFennorBECmDeviceFormatSettings() : CPSCommonPropertyInfoFields(S_OK, S_OK)
{
    BuildList();
}

HRESULT CFennorBECmDeviceFormatSettings::BuildList()
{
    // The entries are addresses of this object's own members and last only as long as it does.
    m_vList = {&vDeviceFrameRate, &vDeviceScreenSizes};
    m_dwChoice = 0;
    return S_OK;
}

HRESULT CFennorBECmDeviceFormatSettings::SetChoice(unsigned long index)
{
    // A refused index leaves the earlier choice standing.
    if (index >= Count())
        return E_FAIL;
    m_dwChoice = index;
    return S_OK;
}
