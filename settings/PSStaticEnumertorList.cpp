/*
 * Looks up the entries of a shown list by position or by value and stores a new choice. The
 * value-based calls share one linear scan, which turns a value into a list position, and that
 * position is then used to choose, show or return the entry. The stored choice stays a position,
 * so GetValue goes the other way, from index to entry to value.
 */
#include "settings/PSStaticEnumertorList.h"

// An item that is not a PROP_ENUM_ENTRY comes back as null, just like a missing one, so callers
// test the result.
PROP_ENUM_ENTRY* CPSStaticEnumertorList::EntryAt(unsigned long index)
{
    return dynamic_cast<PROP_ENUM_ENTRY*>(Item(index));
}

long CPSStaticEnumertorList::FindPositionByValue(long value)
{
    const unsigned long count = Count();
    for (unsigned long i = 0; i < count; ++i) {
        PROP_ENUM_ENTRY* entry = EntryAt(i);
        if (entry && entry->lValue == value)
            return static_cast<long>(i);
    }
    return -1;
}

long CPSStaticEnumertorList::GetValue(HRESULT* status)
{
    HRESULT result = S_OK;
    long value = kNoValue;
    if (PROP_ENUM_ENTRY* chosen = EntryAt(static_cast<unsigned long>(GetChoice()))) {
        value = chosen->lValue;
    } else if (PROP_ENUM_ENTRY* fallback = EntryAt(static_cast<unsigned long>(GetDefaultChoice()))) {
        value = fallback->lValue;
        result = S_FALSE;
    } else {
        result = E_FAIL;
    }
    if (status)
        *status = result;
    return value;
}

HRESULT CPSStaticEnumertorList::SelectByValue(long value)
{
    const long position = FindPositionByValue(value);
    if (position < 0)
        return E_FAIL;
    SetChoice(static_cast<unsigned long>(position));
    return S_OK;
}

HRESULT CPSStaticEnumertorList::SetEntryVisibleByValue(long value, bool show)
{
    const long position = FindPositionByValue(value);
    if (position < 0)
        return E_FAIL;
    // Needs no null test: the scan returns a position only after EntryAt gave an entry there.
    EntryAt(static_cast<unsigned long>(position))->SetVisible(show);
    return S_OK;
}

PROP_ENUM_ENTRY* CPSStaticEnumertorList::FindEntryByValue(long value)
{
    const long position = FindPositionByValue(value);
    return position < 0 ? nullptr : EntryAt(static_cast<unsigned long>(position));
}

HRESULT CPSStaticEnumertorList::StoreChoice(DWORD& choice, unsigned long index,
                                            CPSCommonPropertyDependencies* notifier, CPSDOM* changed)
{
    if (index >= Count())
        return E_FAIL;
    if (notifier) {
        if (index == choice)
            return S_OK;
        // Stored before Notify, so a handler that reads the choice already sees the new index.
        choice = index;
        notifier->Notify(changed);
        return S_OK;
    }
    choice = index;
    return S_OK;
}
