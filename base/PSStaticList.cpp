/*
 * Answers lookups by name for a list that offers the CPSStaticListBase interface, holding no state
 * of its own. Matches decides whether one item fits a name; FindPosition counts such matches up to
 * the wanted occurrence, and FindItem and SelectItem act on the position it returns. The two
 * setters pass a small lambda to ApplyByName, which runs it on the information face of matching
 * items.
 */
#include "base/PSStaticList.h"

#include <cstring>

#include "base/PSPropertyInfo.h"

namespace {

// A null item, an unknown mode, or a missing information face in display-name mode counts as no
// match.
bool Matches(CPSDOM* item, const char* name, long mode)
{
    if (!item)
        return false;
    if (mode == PSMatchMode::ClassName)
        return item->GetObjectClassName() == name;
    if (mode == PSMatchMode::DisplayName) {
        CPSCommonPropertyInfo* info = item->GetCommonPropertyInfo();
        return info && info->GetName() == name;
    }
    return false;
}

// Applies a setter of the information face by name: every class-name match, or the first
// display-name match (whose result is returned).
template <class Apply>
HRESULT ApplyByName(CPSStaticListBase& list, const char* name, long mode, Apply apply)
{
    if (!name)
        return E_POINTER;
    const unsigned long count = list.Count();
    for (unsigned long i = 0; i < count; ++i) {
        CPSDOM* item = list.Item(i);
        if (!Matches(item, name, mode))
            continue;
        CPSCommonPropertyInfo* info = item->GetCommonPropertyInfo();
        // In this mode Matches has already seen a non-null information face, so info can be
        // dereferenced; a class-name match proves nothing about it, hence the test below.
        if (mode == PSMatchMode::DisplayName)
            return apply(*info);
        if (info)
            apply(*info);
    }
    // Also the result when nothing matched, and in class-name mode whatever the setters returned.
    return S_OK;
}

}  // namespace

namespace PSListLookup {

long FindPosition(CPSStaticListBase& list, const char* name, long occurrence, long mode)
{
    if (!name || occurrence < 0)
        return -1;
    const unsigned long count = list.Count();
    long seen = 0;
    for (unsigned long i = 0; i < count; ++i) {
        // The && lets seen advance on matches only: with matches at positions 1 and 4, occurrence
        // 1 gives 4.
        if (Matches(list.Item(i), name, mode) && seen++ == occurrence)
            return static_cast<long>(i);
    }
    return -1;
}

HRESULT SetVisibleByName(CPSStaticListBase& list, const char* name, bool show, long mode)
{
    return ApplyByName(list, name, mode, [show](CPSCommonPropertyInfo& info) { return info.SetVisible(show); });
}

HRESULT SetChangeableByName(CPSStaticListBase& list, const char* name, bool changeable, long mode)
{
    return ApplyByName(list, name, mode,
                       [changeable](CPSCommonPropertyInfo& info) { return info.SetChangeable(changeable); });
}

CPSDOM* FindItem(CPSStaticListBase& list, const char* name, long occurrence, long mode)
{
    const long position = FindPosition(list, name, occurrence, mode);
    return position < 0 ? nullptr : list.Item(static_cast<unsigned long>(position));
}

HRESULT SelectItem(CPSStaticListBase& list, const char* name, long occurrence, long mode)
{
    if (!name)
        return E_POINTER;
    const long position = FindPosition(list, name, occurrence, mode);
    if (position < 0)
        return E_FAIL;
    return list.SetChoice(static_cast<unsigned long>(position));
}

}  // namespace PSListLookup
