/*
 * Holds encoding profiles and brings them into a host's flat list. A profile and a three-profile
 * set each expose their members as a shown list with a default and a chosen index, which BuildList
 * fills and resets. The import path starts at AddItem, which sorts the incoming object by exact
 * class name and then stores it, copies its profiles or replaces the whole list. Single copies go
 * through AddProfileCopy, which owns the clone until the list has accepted it. Containers that
 * were taken over are deleted when the import ends, even if it failed.
 */
#include "settings/FennorBEProfiles.h"

#include <memory>
#include <string>

// ---------------------------------------------------------------------------------------------
// CFennorBEProfileList

CFennorBEProfileList::CFennorBEProfileList(DWORD defaultIndex)
    : CPSCommonPropertyInfoFields(S_OK, S_OK), m_dwDefaultProfile(defaultIndex), dwUserChoice(defaultIndex)
{
}

// A refused index leaves the former choice in place. As the index is unsigned, a -1 passed in
// turns into a very large number and is refused as well.
HRESULT CFennorBEProfileList::SetChoice(unsigned long index)
{
    if (index >= Count())
        return E_FAIL;
    dwUserChoice = index;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CFennorBEProfile

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBEProfile, "CFennorBEProfile")
CPSPropertyMap& CFennorBEProfile::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CFennorBEProfile;
    map.AddProperty<Self>("m_nSchemaVersion", &Self::m_nSchemaVersion);
    AddInfoProperties<Self>(map, true);
    map.AddProperty<Self>("m_dwDefaultProfile", &Self::m_dwDefaultProfile);
    map.AddProperty<Self>("dwUserChoice", &Self::dwUserChoice);
    map.AddProperty<Self>("m_CmFile", &Self::m_CmFile);
    map.AddProperty<Self>("m_CmDevice", &Self::m_CmDevice);
    map.AddProperty<Self>("m_Picture", &Self::m_Picture);
    map.AddProperty<Self>("m_dwUniqueID", &Self::m_dwUniqueID);
    return map;
}

CFennorBEProfile::CFennorBEProfile() : CFennorBEProfileList(0)
{
    // The members are already constructed when this body runs, so their addresses can be listed. A
    // virtual call inside a constructor reaches this class's own BuildList, not an override
    // further down.
    BuildList();
}

HRESULT CFennorBEProfile::BuildList()
{
    CPSDOM* const members[] = {&m_CmFile, &m_CmDevice};
    SetShownMembers(members, 0);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CFennorBEThreeProfilesSet

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBEThreeProfilesSet, "CFennorBEThreeProfilesSet")
CPSPropertyMap& CFennorBEThreeProfilesSet::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CFennorBEThreeProfilesSet;
    // The set maps no schema version of its own; each of its three profiles maps one.
    AddInfoProperties<Self>(map, true);
    map.AddProperty<Self>("m_dwDefaultProfile", &Self::m_dwDefaultProfile);
    map.AddProperty<Self>("dwUserChoice", &Self::dwUserChoice);
    map.AddProperty<Self>("m_ProfilLow", &Self::m_ProfilLow);
    map.AddProperty<Self>("m_ProfilMedium", &Self::m_ProfilMedium);
    map.AddProperty<Self>("m_ProfilHigh", &Self::m_ProfilHigh);
    map.AddProperty<Self>("m_Picture", &Self::m_Picture);
    return map;
}

CFennorBEThreeProfilesSet::CFennorBEThreeProfilesSet() : CFennorBEProfileList(1)
{
    BuildList();
}

// Low, medium and high get the indexes 0, 1 and 2, so the 1 passed below selects medium as default
// and choice. Reordering the array means adapting that number. Calling this again discards a
// choice made since.
HRESULT CFennorBEThreeProfilesSet::BuildList()
{
    CPSDOM* const members[] = {&m_ProfilLow, &m_ProfilMedium, &m_ProfilHigh};
    SetShownMembers(members, 1);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CFennorBEProfilesManager

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBEProfilesManager, "CFennorBEProfilesManager")
CPSPropertyMap& CFennorBEProfilesManager::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CFennorBEProfilesManager;
    map.AddProperty<Self>("m_nSchemaVersion", &Self::m_nSchemaVersion);
    map.AddProperty<Self>("m_vProfiles", &Self::m_vProfiles);
    return map;
}

// The lock covers the lookup only, not later use of the returned pointer. Count and item are
// fetched under separate locks, so a caller looping over both must be ready for null.
CPSDOM* CFennorBEProfilesManager::GetProfile(unsigned long index)
{
    CAutoLock lock(m_lock);
    return m_vProfiles.Item(index);
}

unsigned long CFennorBEProfilesManager::GetProfileCount()
{
    CAutoLock lock(m_lock);
    return m_vProfiles.Count();
}

// ---------------------------------------------------------------------------------------------
// CZUVOBE1ProfileManager

PS_IMPLEMENT_PERSISTED_CLASS(CZUVOBE1ProfileManager, "CZUVOBE1ProfileManager")
CPSPropertyMap& CZUVOBE1ProfileManager::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CZUVOBE1ProfileManager;
    AddInfoProperties<Self>(map, true);
    map.AddProperty<Self>("vProfiles", &Self::vProfiles);
    map.AddProperty<Self>("oPicture", &Self::oPicture);
    return map;
}

void CZUVOBE1ProfileManager::Assign(const CZUVOBE1ProfileManager& other)
{
    // Without this test RemoveAll would empty the very list that is about to be copied.
    if (&other == this)
        return;
    // Takes this manager's lock only; other is read without locking it.
    CAutoLock lock(m_lock);
    vProfiles.RemoveAll();
    sName = other.sName;
    dwNameSID = other.dwNameSID;
    sDescr = other.sDescr;
    dwDescrSID = other.dwDescrSID;
    hrVisible = other.hrVisible;
    hrChangeable = other.hrChangeable;
    vProfiles = other.vProfiles;
}

// Clones profile and hands the clone to vProfiles. The source is left alone, so callers can delete
// its container afterwards.
HRESULT CZUVOBE1ProfileManager::AddProfileCopy(const CPSDOM& profile)
{
    CPSDOM* raw = nullptr;
    HRESULT hr = CloneObject(&raw, &profile);
    // Wrapped before the result is checked, so an object left behind by a failed clone is deleted
    // too.
    std::unique_ptr<CPSDOM> copy(raw);
    if (FAILED(hr))
        return hr;
    if (!copy)
        return E_FAIL;
    hr = vProfiles.AddItem(copy.get());
    if (FAILED(hr))
        return hr;
    // Must follow a successful AddItem: releasing earlier would leak the clone on failure, and not
    // releasing would delete an object the list holds.
    copy.release();  // now held by vProfiles
    return hr;
}

HRESULT CZUVOBE1ProfileManager::AddItem(CPSDOM* object)
{
    if (!object)
        return E_POINTER;
    // Importing this manager into itself would end with the object deleting itself in the manager
    // branch.
    if (object == this)
        return E_INVALIDARG;
    // The exact class name decides, so an object reporting any other name is refused even if it
    // derives from one of these classes.
    const std::string className = object->GetObjectClassName();

    if (className == CFennorBEProfile::StaticClassName())
        return vProfiles.AddItem(object);

    if (className == CFennorBEThreeProfilesSet::StaticClassName()) {
        auto* set = dynamic_cast<CFennorBEThreeProfilesSet*>(object);
        if (!set)
            return E_INVALIDARG;
        // Ownership starts only after the cast has succeeded; until then an E_INVALIDARG return
        // leaves the object with the caller. From here the set is deleted on every return.
        std::unique_ptr<CFennorBEThreeProfilesSet> owned(set);
        // Runs from high to low, the reverse of the set's shown order, so an empty list ends up as
        // high, medium, low. The first failure stops the import, and copies added before it stay
        // in the list.
        for (const CFennorBEProfile* profile : {&set->m_ProfilHigh, &set->m_ProfilMedium, &set->m_ProfilLow}) {
            const HRESULT hr = AddProfileCopy(*profile);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    if (className == CZUVOBE1ProfileManager::StaticClassName()) {
        auto* manager = dynamic_cast<CZUVOBE1ProfileManager*>(object);
        if (!manager)
            return E_INVALIDARG;
        std::unique_ptr<CZUVOBE1ProfileManager> owned(manager);
        Assign(*manager);
        return S_OK;
    }

    if (className == CFennorBEProfilesManager::StaticClassName()) {
        auto* collection = dynamic_cast<CFennorBEProfilesManager*>(object);
        if (!collection)
            return E_INVALIDARG;
        std::unique_ptr<CFennorBEProfilesManager> owned(collection);
        // Profiles whose copy cannot be made or taken are passed over; when there were profiles
        // and not one of them could be imported, the import failed.
        HRESULT firstFailure = S_OK;
        bool imported = false;
        const unsigned long count = collection->GetProfileCount();
        for (unsigned long i = 0; i < count; ++i) {
            const CPSDOM* profile = collection->GetProfile(i);
            // Null entries and objects of other classes are skipped without counting as failures.
            if (!profile || profile->GetObjectClassName() != CFennorBEProfile::StaticClassName())
                continue;
            const HRESULT hr = AddProfileCopy(*profile);
            if (SUCCEEDED(hr))
                imported = true;
            else if (SUCCEEDED(firstFailure))
                firstFailure = hr;
        }
        // One success is enough: if the first of three copies fails and the second is taken, the
        // result is S_OK. If all three fail, the first error is returned. An empty collection, or
        // one with nothing but skipped entries, gives S_OK because firstFailure was never changed.
        return imported ? S_OK : firstFailure;
    }

    return E_INVALIDARG;
}
