#include "baseclasses/FilterMapperScope.h"

HRESULT RegisterFilterWithMapper(IFilterMapper2* mapper, const CLSID& clsid, const wchar_t* name, DWORD merit,
                                 UINT pinCount, const REGFILTERPINS* pins)
{
    if (!mapper)
        return E_POINTER;
    REGFILTER2 filter{};
    filter.dwVersion = 1;
    filter.dwMerit = merit;
    filter.cPins = pinCount;
    filter.rgPins = pins;
    // No category: the mapper writes the filter to the DirectShow filter category.
    return mapper->RegisterFilter(clsid, name ? name : L"", nullptr, nullptr, nullptr, &filter);
}
