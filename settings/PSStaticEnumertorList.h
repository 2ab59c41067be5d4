#pragma once
// The enumeration base: a shown list whose children are the enumeration's entries. The stored
// choice is an index into that list; callers that need the chosen value ask GetValue.
#include <windows.h>

#include <cstddef>

#include "base/PSProperties.h"
#include "base/PSPropertyMap.h"
#include "base/PSStaticList.h"

class CPSStaticEnumertorList : public CPSStaticListBaseImpl {
public:
    // The value GetValue answers when neither the chosen nor the default index names an entry.
    static constexpr long kNoValue = static_cast<long>(0x80000001);

    HRESULT SetDefaultChoice(unsigned long) override { return E_NOTIMPL; }

    // The value of the chosen entry (status S_OK); else that of the default entry (S_FALSE);
    // else kNoValue (E_FAIL). status may be null.
    virtual long GetValue(HRESULT* status = nullptr);
    // Chooses the first entry in list order with that value; E_FAIL when there is none.
    virtual HRESULT SelectByValue(long value);
    // Shows or hides the first entry with that value; E_FAIL when there is none.
    virtual HRESULT SetEntryVisibleByValue(long value, bool show);
    // The first entry in list order with that value, or null.
    virtual PROP_ENUM_ENTRY* FindEntryByValue(long value);

protected:
    CPSStaticEnumertorList() = default;
    ~CPSStaticEnumertorList() = default;

    // The entry at a list index given in the stored (unsigned) form; null when out of range.
    PROP_ENUM_ENTRY* EntryAt(unsigned long index);
    // The list index of the first entry with that value, or -1.
    long FindPositionByValue(long value);
    // The common SetChoice body: E_FAIL for an index not below Count; an index equal to the
    // stored one changes nothing; a new one is stored and, when notifier is given, announced
    // with changed as the changed object.
    HRESULT StoreChoice(DWORD& choice, unsigned long index, CPSCommonPropertyDependencies* notifier,
                        CPSDOM* changed);
};

// One entry member of an enumeration class with the name under which it persists.
template <class Owner>
struct PSEnumEntryRow {
    const char* key;
    PROP_ENUM_ENTRY Owner::*entry;
};

// Adds every entry of the table to a class's map.
template <class Owner, std::size_t N>
void AddEnumEntryProperties(CPSPropertyMap& map, const PSEnumEntryRow<Owner> (&rows)[N])
{
    for (const PSEnumEntryRow<Owner>& row : rows)
        map.AddProperty<Owner>(row.key, row.entry);
}
