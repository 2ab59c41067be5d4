/*
 * Registers the stored members of the number list by name and turns its two indexes into one
 * number without reading outside the list.
 */
#include "settings/DSCFennorBECmLongVector.h"

PS_IMPLEMENT_PERSISTED_CLASS(CDSCFennorBECmLongVector, "CDSCFennorBECmLongVector")
CPSPropertyMap& CDSCFennorBECmLongVector::BuildPropertyMap(CPSPropertyMap& map)
{
    AddInfoProperties<CDSCFennorBECmLongVector>(map, true);
    map.AddProperty<CDSCFennorBECmLongVector>("vlValues", &CDSCFennorBECmLongVector::vlValues);
    map.AddProperty<CDSCFennorBECmLongVector>("lDeafultValue", &CDSCFennorBECmLongVector::lDeafultValue);
    map.AddProperty<CDSCFennorBECmLongVector>("lUserChoice", &CDSCFennorBECmLongVector::lUserChoice);
    return map;
}

long CDSCFennorBECmLongVector::GetValue(HRESULT* status) const
{
    const long count = static_cast<long>(vlValues.size());
    // S_FALSE stands unless the chosen index itself is usable, so a caller can tell a fallback
    // from a real choice. With the numbers 10, 20, 30, a choice of -1 and a default of 1, the
    // answer is 20 with S_FALSE.
    HRESULT result = S_FALSE;
    long value = kNoValue;
    if (count == 0) {
        result = E_INVALIDARG;
    } else if (lUserChoice >= 0 && lUserChoice < count) {
        value = vlValues[lUserChoice];
        result = S_OK;
    } else if (lDeafultValue >= 0 && lDeafultValue < count) {
        value = vlValues[lDeafultValue];
    } else {
        value = vlValues[0];
    }
    if (status)
        *status = result;
    return value;
}
