/*
 * Gives the codec choosers their list face over vEncoders and the settings classes their setup and
 * dependency helpers. Apart from setting the default index, which is refused, a chooser method
 * takes m_lock and forwards to the vector. Lookups by name go through the FennorBECodecChoice
 * functions, which take no lock themselves and may append a new object when the search finds
 * nothing. For the rules, WatchMembers ties a controlling member to its dependants and a handler,
 * and IsWatchedMember lets that handler sort out which changes concern it.
 */
#include "settings/video/FennorBECmCodecHelpers.h"

#include <memory>

void InitSwitchProperty(PROP_BOOL& prop, bool value, bool defValue, long type, const char* name, DWORD nameSID,
                        const char* descr, DWORD descrSID)
{
    prop.SetInfo(name, nameSID, descr, descrSID, S_OK, S_OK);
    // The fields are written without a Notify call, so setting up a switch does not run a
    // dependency rule.
    prop.value = value;
    prop.defValue = defValue;
    prop.lType = type;
}

HRESULT CFennorBECmCodecShownList::SetChoice(unsigned long index)
{
    // The index is unsigned, so a -1 cast by a caller arrives as a huge number and is refused here
    // too. An empty list refuses every index.
    if (index >= Count())
        return E_FAIL;
    m_dwChosenIndex = index;
    return S_OK;
}

void WatchMembers(CPSCommonPropertyDependencies& controller, std::initializer_list<CPSDOM*> dependants,
                  CPSCommonPropertyDependenciesOnChange* handler)
{
    for (CPSDOM* dependant : dependants)
        controller.AddDependant(dependant);
    controller.SetOnChangeHandler(handler);
}

bool IsWatchedMember(CPSDOM* changed, const std::string** name)
{
    CPSCommonPropertyInfo* info = changed->GetCommonPropertyInfo();
    CPSCommonPropertyDependencies* dependencies = changed->GetDependencies();
    // On false, name is left untouched, so a caller must test the result before reading it. On
    // true it points at the member's own string, not at a copy.
    if (!info || !dependencies || dependencies->GetDependantCount() == 0)
        return false;
    *name = &info->GetName();
    return true;
}

namespace FennorBECodecChoice {

namespace {

// A new object of the named class appended to encoders; null when the class is unknown
// (*created false) or the object could not be appended (*created true, object destroyed).
CPSDOM* CreateAndAppend(CPSPropertiesVectorImpl& encoders, const char* className, bool* created)
{
    std::unique_ptr<CPSDOM> object(CreateObjectByClassName(className));
    *created = object != nullptr;
    if (!object)
        return nullptr;
    // The vector gets the bare pointer while unique_ptr still owns the object. Ownership is given
    // up only after a successful append; releasing earlier would leak the object on failure.
    if (FAILED(encoders.AddItem(object.get())))
        return nullptr;
    return object.release();
}

}  // namespace

CPSDOM* FindItem(CPSPropertiesVectorImpl& encoders, const char* name, long occurrence, long mode)
{
    if (!name)
        return nullptr;
    if (CPSDOM* found = encoders.FindItem(name, occurrence, mode))
        return found;
    // A display name does not identify a class, so nothing can be created from it.
    if (mode == PSMatchMode::DisplayName)
        return nullptr;
    bool created = false;
    // The created flag is of no use here: both kinds of failure come back as null.
    return CreateAndAppend(encoders, name, &created);
}

HRESULT SelectItem(CPSPropertiesVectorImpl& encoders, const char* name, long occurrence, long mode)
{
    // Nothing to select: nothing is done.
    if (!name)
        return S_OK;
    if (SUCCEEDED(encoders.SelectItem(name, occurrence, mode)))
        return S_OK;
    bool created = false;
    if (!CreateAndAppend(encoders, name, &created))
        return created ? E_FAIL : E_OUTOFMEMORY;
    // The new object sits at the end: with three codecs before the call, Count() is now 4 and
    // index 3 is chosen.
    encoders.SetChoice(encoders.Count() - 1);
    return S_OK;
}

}  // namespace FennorBECodecChoice

// ---------------------------------------------------------------------------------------------
// CFennorBECmCodecChooser

CFennorBECmCodecChooser::CFennorBECmCodecChooser() : CPSCommonPropertyInfoFields(S_OK, S_OK)
{
    InitSwitchProperty(bDirectStream, false, false, PSPropertyKind::Bool, "Direct stream", 25880,
                       "Accept the input stream without conversion.", 25881);
}

CFennorBECmCodecChooser::~CFennorBECmCodecChooser() = default;

CPSDOM* CFennorBECmCodecChooser::GetActiveCodec()
{
    CAutoLock lock(m_lock);
    const long choice = vEncoders.GetChoice();
    // The sign is tested before the cast, which would turn -1 into a very large index. The lock
    // covers the lookup alone, so a caller must see to it that the codec is not removed while the
    // pointer is in use.
    return choice < 0 ? nullptr : vEncoders.Item(static_cast<unsigned long>(choice));
}

CPSDOM* CFennorBECmCodecChooser::Item(unsigned long index)
{
    CAutoLock lock(m_lock);
    return vEncoders.Item(index);
}

unsigned long CFennorBECmCodecChooser::Count()
{
    CAutoLock lock(m_lock);
    return vEncoders.Count();
}

long CFennorBECmCodecChooser::GetDefaultChoice()
{
    CAutoLock lock(m_lock);
    return vEncoders.GetDefaultChoice();
}

HRESULT CFennorBECmCodecChooser::SetDefaultChoice(unsigned long)
{
    return E_NOTIMPL;
}

long CFennorBECmCodecChooser::GetChoice()
{
    CAutoLock lock(m_lock);
    return vEncoders.GetChoice();
}

HRESULT CFennorBECmCodecChooser::SetChoice(unsigned long index)
{
    CAutoLock lock(m_lock);
    return vEncoders.SetChoice(index);
}

HRESULT CFennorBECmCodecChooser::SetVisibleByName(const char* name, bool show, long mode)
{
    CAutoLock lock(m_lock);
    return vEncoders.SetVisibleByName(name, show, mode);
}

HRESULT CFennorBECmCodecChooser::SetChangeableByName(const char* name, bool changeable, long mode)
{
    CAutoLock lock(m_lock);
    return vEncoders.SetChangeableByName(name, changeable, mode);
}

CPSDOM* CFennorBECmCodecChooser::FindItem(const char* name, long occurrence, long mode)
{
    CAutoLock lock(m_lock);
    // The namespace has to be spelled out: a plain FindItem would find this class's own method
    // first.
    return FennorBECodecChoice::FindItem(vEncoders, name, occurrence, mode);
}

HRESULT CFennorBECmCodecChooser::SelectItem(const char* name, long occurrence, long mode)
{
    CAutoLock lock(m_lock);
    return FennorBECodecChoice::SelectItem(vEncoders, name, occurrence, mode);
}

HRESULT CFennorBECmCodecChooser::AddItem(CPSDOM* object)
{
    CAutoLock lock(m_lock);
    return vEncoders.AddItem(object);
}

HRESULT CFennorBECmCodecChooser::RemoveAll()
{
    CAutoLock lock(m_lock);
    return vEncoders.RemoveAll();
}

HRESULT CFennorBECmCodecChooser::RemoveItem(unsigned long index)
{
    CAutoLock lock(m_lock);
    return vEncoders.RemoveItem(index);
}
