#pragma once
// A list of allowed numbers (sample rates, bitrates, frame rates) with a default and a chosen
// index; the owning codec or device settings fill the numbers.
#include <windows.h>

#include <vector>

#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"

class CDSCFennorBECmLongVector : public CPSDOM, public CPSCommonPropertyInfoFields, public CPSCommonPropertyDependencies {
    PS_DECLARE_PERSISTED_CLASS(CDSCFennorBECmLongVector)
public:
    // What GetValue answers for an empty list.
    static constexpr long kNoValue = static_cast<long>(0x80000001);

    CDSCFennorBECmLongVector() : CPSCommonPropertyInfoFields(S_OK, S_OK) {}
    CDSCFennorBECmLongVector(const CDSCFennorBECmLongVector&) = delete;
    CDSCFennorBECmLongVector& operator=(const CDSCFennorBECmLongVector&) = delete;

    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::NumberList; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }
    // Announces the present choice to the owner's handler.
    HRESULT NotifyChanged() override { return Notify(this); }

    // The number at the chosen index (S_OK), else at the default index (S_FALSE), else the first
    // number (S_FALSE); kNoValue with E_INVALIDARG for an empty list. status may be null.
    long GetValue(HRESULT* status = nullptr) const;

    std::vector<long> vlValues;
    long lDeafultValue = -1;
    long lUserChoice = -1;
};
