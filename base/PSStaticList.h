#pragma once
// The list interface that shown lists and object vectors share, and the shown list of the
// child property objects that a settings object presents.
#include <windows.h>

#include <vector>

#include "base/PSDOM.h"

// How FindItem and the other lookups compare a name with an item.
namespace PSMatchMode {
constexpr long ClassName = 0;    // the item's GetObjectClassName (every match)
constexpr long DisplayName = 1;  // the display name of its information face (first match)
}  // namespace PSMatchMode

class CPSStaticListBase {
public:
    virtual CPSDOM* Item(unsigned long index) = 0;
    virtual unsigned long Count() = 0;
    virtual long GetDefaultChoice() = 0;
    virtual HRESULT SetDefaultChoice(unsigned long index) = 0;
    virtual long GetChoice() = 0;
    virtual HRESULT SetChoice(unsigned long index) = 0;
    virtual HRESULT SetVisibleByName(const char* name, bool show, long mode) = 0;
    virtual HRESULT SetChangeableByName(const char* name, bool changeable, long mode) = 0;
    virtual CPSDOM* FindItem(const char* name, long occurrence, long mode) = 0;
    virtual HRESULT SelectItem(const char* name, long occurrence, long mode) = 0;

protected:
    ~CPSStaticListBase() = default;
};

// The lookups by name over any list of items, as both list kinds answer them.
namespace PSListLookup {
// Position of match number occurrence (from 0), or -1.
long FindPosition(CPSStaticListBase& list, const char* name, long occurrence, long mode);
HRESULT SetVisibleByName(CPSStaticListBase& list, const char* name, bool show, long mode);
HRESULT SetChangeableByName(CPSStaticListBase& list, const char* name, bool changeable, long mode);
CPSDOM* FindItem(CPSStaticListBase& list, const char* name, long occurrence, long mode);
// E_POINTER for a null name, E_FAIL when nothing matches, else the list's SetChoice.
HRESULT SelectItem(CPSStaticListBase& list, const char* name, long occurrence, long mode);
}  // namespace PSListLookup

// The shown list: pointers to members of the settings object, which it does not own, filled by
// the settings class's BuildList. Not persisted.
class CPSStaticListBaseImpl : public CPSStaticListBase {
public:
    CPSDOM* Item(unsigned long index) override { return index < m_vList.size() ? m_vList[index] : nullptr; }
    unsigned long Count() override { return static_cast<unsigned long>(m_vList.size()); }
    long GetDefaultChoice() override { return 0; }
    HRESULT SetDefaultChoice(unsigned long index) override = 0;
    long GetChoice() override { return 0; }
    HRESULT SetChoice(unsigned long) override { return E_NOTIMPL; }
    HRESULT SetVisibleByName(const char* name, bool show, long mode) override
    {
        return PSListLookup::SetVisibleByName(*this, name, show, mode);
    }
    HRESULT SetChangeableByName(const char* name, bool changeable, long mode) override
    {
        return PSListLookup::SetChangeableByName(*this, name, changeable, mode);
    }
    CPSDOM* FindItem(const char* name, long occurrence, long mode) override
    {
        return PSListLookup::FindItem(*this, name, occurrence, mode);
    }
    HRESULT SelectItem(const char* name, long occurrence, long mode) override
    {
        return PSListLookup::SelectItem(*this, name, occurrence, mode);
    }
    virtual HRESULT BuildList() = 0;

protected:
    CPSStaticListBaseImpl() = default;
    CPSStaticListBaseImpl(const CPSStaticListBaseImpl&) {}  // a copy builds its own list
    CPSStaticListBaseImpl& operator=(const CPSStaticListBaseImpl&) { return *this; }
    ~CPSStaticListBaseImpl() = default;

    std::vector<CPSDOM*> m_vList;
};
