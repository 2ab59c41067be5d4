#pragma once
// Encoding profiles (file format settings with device limits, a picture and an identifier), the
// low/medium/high profile set, the versioned profile collection and the profile manager that
// imports profiles, sets and other collections.
#include <windows.h>

#include "base/PSPicture.h"
#include "base/PSPropertiesVector.h"
#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"
#include "base/PSStaticList.h"
#include "baseclasses/CritSec.h"
#include "settings/FennorBECmDeviceFormatSettings.h"
#include "settings/FennorBECmFileFormatSettings.h"

// The schema version that new profile documents carry.
constexpr int kFennorBEProfileSchemaVersion = 3;

// The list face that a profile and a profile set share: the shown members, a default index that
// cannot be set and a chosen index that must name a listed member.
class CFennorBEProfileList : public CPSDOM, public CPSStaticListBaseImpl, public CPSCommonPropertyInfoFields {
public:
    CFennorBEProfileList(const CFennorBEProfileList&) = delete;
    CFennorBEProfileList& operator=(const CFennorBEProfileList&) = delete;

    // CPSDOM
    CPSStaticListBase* GetStaticList() override { return this; }
    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::SettingsGroup; }

    long GetDefaultChoice() override { return static_cast<long>(m_dwDefaultProfile); }
    HRESULT SetDefaultChoice(unsigned long) override { return E_NOTIMPL; }
    long GetChoice() override { return static_cast<long>(dwUserChoice); }
    HRESULT SetChoice(unsigned long index) override;

protected:
    explicit CFennorBEProfileList(DWORD defaultIndex);
    ~CFennorBEProfileList() override = default;

    // Replaces the shown list with members and sets both indexes to defaultIndex.
    template <size_t N>
    void SetShownMembers(CPSDOM* const (&members)[N], DWORD defaultIndex)
    {
        m_vList.assign(members, members + N);
        m_dwDefaultProfile = defaultIndex;
        dwUserChoice = defaultIndex;
    }

public:
    DWORD m_dwDefaultProfile;
    DWORD dwUserChoice;
};

class CFennorBEProfile : public CFennorBEProfileList {
    PS_DECLARE_PERSISTED_CLASS(CFennorBEProfile)
public:
    CFennorBEProfile();

    // The shown list: the file format settings, then the device settings.
    HRESULT BuildList() override;

    int m_nSchemaVersion = kFennorBEProfileSchemaVersion;
    CFennorBECmFileFormatSettings m_CmFile;
    CFennorBECmDeviceFormatSettings m_CmDevice;
    CTQBPSPicture m_Picture;
    DWORD m_dwUniqueID = 0;
};

class CFennorBEThreeProfilesSet : public CFennorBEProfileList {
    PS_DECLARE_PERSISTED_CLASS(CFennorBEThreeProfilesSet)
public:
    CFennorBEThreeProfilesSet();

    // The shown list: low, medium, high.
    HRESULT BuildList() override;

    CFennorBEProfile m_ProfilLow;
    CFennorBEProfile m_ProfilMedium;
    CFennorBEProfile m_ProfilHigh;
    CTQBPSPicture m_Picture;
};

// A versioned collection of profiles. Its two accessors are safe to call from any thread.
class CFennorBEProfilesManager : public CPSDOM {
    PS_DECLARE_PERSISTED_CLASS(CFennorBEProfilesManager)
public:
    CFennorBEProfilesManager() = default;
    CFennorBEProfilesManager(const CFennorBEProfilesManager&) = delete;
    CFennorBEProfilesManager& operator=(const CFennorBEProfilesManager&) = delete;

    // The item at index, which stays the collection's; null when there is none.
    CPSDOM* GetProfile(unsigned long index);
    unsigned long GetProfileCount();

    int m_nSchemaVersion = kFennorBEProfileSchemaVersion;
    CPSPropertiesVectorImpl m_vProfiles;

private:
    CCritSec m_lock;
};

// The flat profile list of a host, which imports profiles, profile sets and collections.
class CZUVOBE1ProfileManager : public CPSDOM, public CPSCommonPropertyInfoFields, public CPSPropertiesVector {
    PS_DECLARE_PERSISTED_CLASS(CZUVOBE1ProfileManager)
public:
    CZUVOBE1ProfileManager() : CPSCommonPropertyInfoFields(S_OK, S_OK) {}
    CZUVOBE1ProfileManager(const CZUVOBE1ProfileManager&) = delete;
    CZUVOBE1ProfileManager& operator=(const CZUVOBE1ProfileManager&) = delete;

    // Makes this manager a copy of other (profiles, choice and description; not the picture).
    void Assign(const CZUVOBE1ProfileManager& other);

    // CPSStaticListBase and CPSPropertiesVector, forwarded to vProfiles.
    CPSDOM* Item(unsigned long index) override { return vProfiles.Item(index); }
    unsigned long Count() override { return vProfiles.Count(); }
    long GetDefaultChoice() override { return vProfiles.GetDefaultChoice(); }
    HRESULT SetDefaultChoice(unsigned long index) override { return vProfiles.SetDefaultChoice(index); }
    long GetChoice() override { return vProfiles.GetChoice(); }
    HRESULT SetChoice(unsigned long index) override { return vProfiles.SetChoice(index); }
    HRESULT SetVisibleByName(const char* name, bool show, long mode) override
    {
        return vProfiles.SetVisibleByName(name, show, mode);
    }
    HRESULT SetChangeableByName(const char* name, bool changeable, long mode) override
    {
        return vProfiles.SetChangeableByName(name, changeable, mode);
    }
    CPSDOM* FindItem(const char* name, long occurrence, long mode) override
    {
        return vProfiles.FindItem(name, occurrence, mode);
    }
    HRESULT SelectItem(const char* name, long occurrence, long mode) override
    {
        return vProfiles.SelectItem(name, occurrence, mode);
    }
    // Takes object over: a profile is appended itself; a profile set gives copies of its high,
    // medium and low profiles, a profile manager replaces this one's profiles, a profile
    // collection adds copies of its profiles, and those three are deleted afterwards.
    // E_POINTER for null; E_INVALIDARG (object stays the caller's) for any other class or for
    // this manager itself.
    HRESULT AddItem(CPSDOM* object) override;
    HRESULT RemoveAll() override { return vProfiles.RemoveAll(); }
    HRESULT RemoveItem(unsigned long index) override { return vProfiles.RemoveItem(index); }

    CPSPropertiesVectorImpl vProfiles;

private:
    HRESULT AddProfileCopy(const CPSDOM& profile);
    CCritSec m_lock;

public:
    CTQBPSPicture oPicture;
};
