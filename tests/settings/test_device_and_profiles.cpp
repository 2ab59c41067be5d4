// Device format settings, profiles, profile sets and the two profile collections.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SettingsTestSupport.h"
#include "settings/FennorBEProfiles.h"
#include "settings/RegisterEncodingSettingsClasses.h"

namespace {

// Returns an owning pointer, so the profile is freed if a test stops before a collection has taken
// it. The callers release it when they hand it over.
std::unique_ptr<CFennorBEProfile> MakeProfile(const char* name, DWORD id)
{
    auto profile = std::make_unique<CFennorBEProfile>();
    profile->sName = name;
    profile->m_dwUniqueID = id;
    return profile;
}

std::string ProfileName(CPSPropertiesVectorImpl& vector, unsigned long index)
{
    auto* profile = dynamic_cast<CFennorBEProfile*>(vector.Item(index));
    return profile ? profile->sName : std::string("<none>");
}

}  // namespace

// For tests that load documents or have the manager copy profiles, which needs registered classes.
// Tests that do neither use plain TEST under the suite names Profile and DeviceFormatSettings, as
// GoogleTest doesn't allow TEST and TEST_F in one suite.
class Profiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEncodingSettingsClasses(); }
};

TEST(DeviceFormatSettings, ListAndChoice)
{
    CFennorBECmDeviceFormatSettings d;
    ASSERT_EQ(2u, d.Count());
    // Comparing addresses shows that Item hands out the members themselves, so changes made
    // through the list reach the settings object.
    EXPECT_EQ(&d.vDeviceFrameRate, d.Item(0));
    EXPECT_EQ(&d.vDeviceScreenSizes, d.Item(1));
    EXPECT_EQ(nullptr, d.Item(2));
    EXPECT_EQ(S_OK, d.SetChoice(1));
    EXPECT_EQ(1, d.GetChoice());
    // With two items the valid choices are 0 and 1. A refused choice must leave the earlier one in
    // place, which the next line checks.
    EXPECT_EQ(E_FAIL, d.SetChoice(2));
    EXPECT_EQ(1, d.GetChoice());
    // The default stays at 0 although the choice is now 1, and the line below shows that it can't
    // be set.
    EXPECT_EQ(0, d.GetDefaultChoice());
    EXPECT_EQ(E_NOTIMPL, d.SetDefaultChoice(1));
    EXPECT_EQ(S_OK, d.OnChange(&d.vDeviceFrameRate, 0));
    EXPECT_EQ(nullptr, d.GetCommonPropertyInfo());
    EXPECT_EQ(PSObjectKind::SettingsGroup, d.GetObjectKind());

    CFennorBECmDeviceScreenSize size;
    EXPECT_EQ(0u, size.dwWidth);
    EXPECT_EQ(0u, size.dwHeight);
    EXPECT_EQ(-1, size.lRatioWidth);
    EXPECT_EQ(0, size.lRatioHeight);
    EXPECT_EQ(nullptr, size.GetCommonPropertyInfo());
    EXPECT_EQ(PSObjectKind::SingleValue, size.GetObjectKind());
}

TEST_F(Profiles, DeviceFormatSettingsRoundTrip)
{
    CFennorBECmDeviceFormatSettings d;
    d.sName = "Phone";
    d.vDeviceFrameRate.vlValues = {15, 25, 30};
    d.vDeviceFrameRate.lDeafultValue = 1;
    d.vDeviceFrameRate.lUserChoice = 2;
    // The height is an integer result: 176 * 3 / 4 is 132 and 320 * 3 / 4 is 240. Both divide
    // without remainder, so the expected texts and values below are exact.
    for (DWORD width : {176u, 320u}) {
        auto size = std::make_unique<CFennorBECmDeviceScreenSize>();
        size->dwWidth = width;
        size->dwHeight = width * 3 / 4;
        size->lRatioWidth = 4;
        size->lRatioHeight = 3;
        size->sName = "size " + std::to_string(width);
        ASSERT_EQ(S_OK, d.vDeviceScreenSizes.AddItem(size.get()));
        // Released only after AddItem has succeeded. If the check above ends the test, the
        // unique_ptr still owns the size and frees it.
        size.release();
    }
    const std::string text = SaveText(d);
    // List items are written under an element name made of v, a four-digit position and the class
    // name. The position keeps the names distinct and, with sorted elements, the items in list
    // order.
    EXPECT_NE(std::string::npos,
              text.find("<v0000CFennorBECmDeviceScreenSize dwDescrSID=\"0\" dwHeight=\"132\" dwNameSID=\"0\""
                        " dwWidth=\"176\" hrChangeable=\"0\" hrVisible=\"0\" lRatioHeight=\"3\" lRatioWidth=\"4\""
                        " sDescr=\"\" sName=\"size 176\" />"))
        << text;
    auto loaded = LoadText<CFennorBECmDeviceFormatSettings>(text);
    ASSERT_TRUE(loaded);
    EXPECT_EQ("Phone", loaded->sName);
    EXPECT_EQ(d.vDeviceFrameRate.vlValues, loaded->vDeviceFrameRate.vlValues);
    EXPECT_EQ(1, loaded->vDeviceFrameRate.lDeafultValue);
    // lUserChoice is 2, a position in {15, 25, 30}, so the value is 30. The default position 1
    // would have given 25, which makes a mix-up of the two visible.
    EXPECT_EQ(30, loaded->vDeviceFrameRate.GetValue());
    ASSERT_EQ(2u, loaded->vDeviceScreenSizes.Count());
    // Item returns the base type, so the cast also proves that loading has created an object of
    // the right class.
    auto* second = dynamic_cast<CFennorBECmDeviceScreenSize*>(loaded->vDeviceScreenSizes.Item(1));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(320u, second->dwWidth);
    EXPECT_EQ(240u, second->dwHeight);
    EXPECT_EQ("size 320", second->sName);
    EXPECT_EQ(text, SaveText(*loaded));
}

TEST(Profile, NewProfileDocument)
{
    CFennorBEProfile profile;
    const std::string text = SaveText(profile);
    // A result of 0 means that the document begins with this text. It pins the root attributes and
    // m_CmDevice as the first child without spelling out the long device and file parts.
    EXPECT_EQ(0u, text.find("<CFennorBEProfile dwDescrSID=\"0\" dwNameSID=\"0\" dwUserChoice=\"0\""
                            " hrChangeable=\"0\" hrVisible=\"0\" m_dwDefaultProfile=\"0\" m_dwUniqueID=\"0\""
                            " m_nSchemaVersion=\"3\" sDescr=\"\" sName=\"\"><m_CmDevice "))
        << text;
    const size_t file = text.find("<m_CmFile><bChangeFrameRate ");
    // The closing root tag is part of the searched text, so the picture has to be the last child.
    const size_t picture = text.find("<m_Picture dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"0\" hrVisible=\"0\""
                                     " m_bbPicture=\"00000000\" m_lHeight=\"0\" m_lWidth=\"0\" m_sType=\"\""
                                     " sDescr=\"\" sName=\"\" /></CFennorBEProfile>");
    EXPECT_NE(std::string::npos, file);
    EXPECT_NE(std::string::npos, picture);
    EXPECT_LT(file, picture);

    ASSERT_EQ(2u, profile.Count());
    // The list order differs from the document order: Item gives the file settings first and the
    // device second, while the document sorts m_CmDevice before m_CmFile.
    EXPECT_EQ(&profile.m_CmFile, profile.Item(0));
    EXPECT_EQ(&profile.m_CmDevice, profile.Item(1));
    EXPECT_EQ(E_FAIL, profile.SetChoice(2));
    EXPECT_EQ(S_OK, profile.SetChoice(1));
    EXPECT_EQ(1, profile.GetChoice());
    EXPECT_EQ(E_NOTIMPL, profile.SetDefaultChoice(0));
    // The cast selects the base part of the profile, so that both sides are pointers of the same
    // type.
    EXPECT_EQ(static_cast<CPSCommonPropertyInfo*>(&profile), profile.GetCommonPropertyInfo());
}

TEST_F(Profiles, ProfileRoundTrip)
{
    CFennorBEProfile profile;
    profile.sName = "Handheld";
    // The top bit is set, so the id exceeds the range of a signed 32-bit number. It survives only
    // if it is written and read as unsigned.
    profile.m_dwUniqueID = 0xDEADBEEF;
    profile.m_CmFile.eContainerFormat.SelectByValue(FennorBEContainer::GPP3);
    profile.m_CmDevice.vDeviceFrameRate.vlValues = {15};
    profile.m_Picture.m_sType = "PNG";
    profile.m_Picture.m_lWidth = 2;
    const std::string text = SaveText(profile);
    auto loaded = LoadText<CFennorBEProfile>(text);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(3, loaded->m_nSchemaVersion);
    EXPECT_EQ(0xDEADBEEFu, loaded->m_dwUniqueID);
    EXPECT_EQ(FennorBEContainer::GPP3, loaded->m_CmFile.eContainerFormat.GetValue());
    EXPECT_EQ(15, loaded->m_CmDevice.vDeviceFrameRate.GetValue());
    EXPECT_EQ("PNG", loaded->m_Picture.m_sType);
    EXPECT_EQ(text, SaveText(*loaded));
}

TEST(Profile, ThreeProfilesSet)
{
    CFennorBEThreeProfilesSet set;
    // A new set starts on position 1, the medium profile, and not on the first one as the device
    // settings do.
    EXPECT_EQ(1, set.GetChoice());
    EXPECT_EQ(1, set.GetDefaultChoice());
    ASSERT_EQ(3u, set.Count());
    EXPECT_EQ(&set.m_ProfilLow, set.Item(0));
    EXPECT_EQ(&set.m_ProfilMedium, set.Item(1));
    EXPECT_EQ(&set.m_ProfilHigh, set.Item(2));
    EXPECT_EQ(E_FAIL, set.SetChoice(3));
    EXPECT_EQ(0u, SaveText(set).find("<CFennorBEThreeProfilesSet dwDescrSID=\"0\" dwNameSID=\"0\" dwUserChoice=\"1\""
                                     " hrChangeable=\"0\" hrVisible=\"0\" m_dwDefaultProfile=\"1\" sDescr=\"\""
                                     " sName=\"\"><m_Picture "));
}

TEST_F(Profiles, ProfilesManagerAccessors)
{
    CFennorBEProfilesManager collection;
    EXPECT_EQ(0u, collection.GetProfileCount());
    EXPECT_EQ(nullptr, collection.GetProfile(0));
    auto profile = MakeProfile("one", 1);
    ASSERT_EQ(S_OK, collection.m_vProfiles.AddItem(profile.get()));
    // Keeps the plain address for the comparison below, now that the collection owns the profile.
    CPSDOM* held = profile.release();
    EXPECT_EQ(1u, collection.GetProfileCount());
    EXPECT_EQ(held, collection.GetProfile(0));
    EXPECT_EQ(nullptr, collection.GetProfile(1));
    auto loaded = LoadText<CFennorBEProfilesManager>(SaveText(collection));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(1u, loaded->GetProfileCount());
    EXPECT_EQ(3, loaded->m_nSchemaVersion);
}

TEST_F(Profiles, ManagerAddsProfilesAndRefusesOthers)
{
    CZUVOBE1ProfileManager manager;
    EXPECT_EQ(E_POINTER, manager.AddItem(nullptr));
    EXPECT_EQ(E_INVALIDARG, manager.AddItem(&manager));

    CFennorBECmFileFormatSettings settings;
    // The settings object lives on the stack, so a refused item must stay with the caller. If the
    // manager took it over, it would be deleted twice.
    EXPECT_EQ(E_INVALIDARG, manager.AddItem(&settings));
    EXPECT_EQ(0u, manager.Count());

    auto profile = MakeProfile("one", 1);
    ASSERT_EQ(S_OK, manager.AddItem(profile.get()));
    CFennorBEProfile* held = profile.release();
    // The same profile twice is refused and stays where it is.
    EXPECT_EQ(E_INVALIDARG, manager.AddItem(held));
    EXPECT_EQ(1u, manager.Count());
    EXPECT_EQ(held, manager.Item(0));
    EXPECT_EQ(nullptr, manager.Item(1));
    EXPECT_EQ(S_OK, manager.SetChoice(0));
    EXPECT_EQ(0, manager.GetChoice());
    EXPECT_EQ(held, manager.FindItem("one", 0, PSMatchMode::DisplayName));
    EXPECT_EQ(S_OK, manager.RemoveItem(0));
    EXPECT_EQ(0u, manager.Count());
}

// The profiles are members of the set and can't be handed over one by one, so the manager has to
// copy them. They arrive in reverse: the set lists low, medium, high, the manager high, medium,
// low.
TEST_F(Profiles, ManagerImportsASetAsCopiesHighToLow)
{
    CZUVOBE1ProfileManager manager;
    auto set = std::make_unique<CFennorBEThreeProfilesSet>();
    set->m_ProfilLow.sName = "low";
    set->m_ProfilMedium.sName = "medium";
    set->m_ProfilHigh.sName = "high";
    set->m_ProfilHigh.m_CmFile.eContainerFormat.SelectByValue(FennorBEContainer::MP4);
    ASSERT_EQ(S_OK, manager.AddItem(set.release()));  // the manager deletes the set
    ASSERT_EQ(3u, manager.Count());
    EXPECT_EQ("high", ProfileName(manager.vProfiles, 0));
    EXPECT_EQ("medium", ProfileName(manager.vProfiles, 1));
    EXPECT_EQ("low", ProfileName(manager.vProfiles, 2));
    auto* high = dynamic_cast<CFennorBEProfile*>(manager.Item(0));
    ASSERT_NE(nullptr, high);
    // The container format shows that the settings inside the profile are copied too, not just its
    // name.
    EXPECT_EQ(FennorBEContainer::MP4, high->m_CmFile.eContainerFormat.GetValue());
}

TEST_F(Profiles, ManagerImportsACollectionsProfilesOnly)
{
    CZUVOBE1ProfileManager manager;
    auto collection = std::make_unique<CFennorBEProfilesManager>();
    for (const char* name : {"a", "b"}) {
        auto profile = MakeProfile(name, 0);
        ASSERT_EQ(S_OK, collection->m_vProfiles.AddItem(profile.get()));
        profile.release();
    }
    // The collection accepts an object that is no profile, so it holds three items while the
    // manager ends up with two.
    auto stranger = std::make_unique<CFennorBECmDeviceScreenSize>();
    ASSERT_EQ(S_OK, collection->m_vProfiles.AddItem(stranger.get()));
    stranger.release();
    // Remembered before the collection is handed over. Afterwards it serves only for comparing
    // addresses and must not be dereferenced.
    CPSDOM* original = collection->GetProfile(0);
    ASSERT_EQ(S_OK, manager.AddItem(collection.release()));
    ASSERT_EQ(2u, manager.Count());
    EXPECT_EQ("a", ProfileName(manager.vProfiles, 0));
    EXPECT_EQ("b", ProfileName(manager.vProfiles, 1));
    EXPECT_NE(original, manager.Item(0));  // copies, not the collection's objects
}

TEST_F(Profiles, ManagerReportsACollectionOfWhichNoProfileCouldBeImported)
{
    // A profile whose document cannot be written (a list item holding the list separator) cannot
    // be copied.
    const auto unwritable = [] {
        auto profile = MakeProfile("unwritable", 0);
        profile->m_CmFile.m_CmAudio.vEncoders.m_vsItemsName.AddItem("bad;A_Zname");
        return profile;
    };
    const struct {
        bool withGoodProfile;
        bool succeeds;
        unsigned long count;
    } cases[] = {{false, false, 0}, {true, true, 1}};
    // The bad profile is added before the good one, so the second case also proves that a failed
    // copy doesn't stop the import of those after it.
    for (const auto& c : cases) {
        CZUVOBE1ProfileManager manager;
        auto collection = std::make_unique<CFennorBEProfilesManager>();
        auto bad = unwritable();
        ASSERT_EQ(S_OK, collection->m_vProfiles.AddItem(bad.get()));
        bad.release();
        if (c.withGoodProfile) {
            auto good = MakeProfile("good", 0);
            ASSERT_EQ(S_OK, collection->m_vProfiles.AddItem(good.get()));
            good.release();
        }
        const HRESULT hr = manager.AddItem(collection.release());
        // Only success or failure is compared, so a success code other than S_OK would also pass
        // when some profiles were skipped.
        EXPECT_EQ(c.succeeds, SUCCEEDED(hr)) << std::hex << hr;
        EXPECT_EQ(c.count, manager.Count());
    }
    // A collection without profiles imports nothing and that is no failure.
    CZUVOBE1ProfileManager manager;
    EXPECT_EQ(S_OK, manager.AddItem(new CFennorBEProfilesManager));
    EXPECT_EQ(0u, manager.Count());
}

// Importing a manager replaces the contents instead of appending: three profiles remain and not
// four, and name, ids, visibility and choice come from the other manager. The picture is the
// exception and stays BMP.
TEST_F(Profiles, ManagerImportsAnotherManagerWithoutItsPicture)
{
    CZUVOBE1ProfileManager manager;
    auto kept = MakeProfile("replaced", 0);
    ASSERT_EQ(S_OK, manager.AddItem(kept.release()));
    manager.oPicture.m_sType = "BMP";

    auto other = std::make_unique<CZUVOBE1ProfileManager>();
    other->sName = "Theirs";
    other->dwNameSID = 7;
    other->hrVisible = 1;
    other->oPicture.m_sType = "GIF";
    for (const char* name : {"x", "y", "z"}) {
        auto profile = MakeProfile(name, 0);
        ASSERT_EQ(S_OK, other->AddItem(profile.release()));
    }
    // Position 2 is the last of three profiles and would be out of range for the single profile
    // held before, so the list and the choice have to be taken over together.
    ASSERT_EQ(S_OK, other->SetChoice(2));
    ASSERT_EQ(S_OK, manager.AddItem(other.release()));
    ASSERT_EQ(3u, manager.Count());
    EXPECT_EQ("x", ProfileName(manager.vProfiles, 0));
    EXPECT_EQ("z", ProfileName(manager.vProfiles, 2));
    EXPECT_EQ(2, manager.GetChoice());
    EXPECT_EQ("Theirs", manager.sName);
    EXPECT_EQ(7u, manager.dwNameSID);
    EXPECT_EQ(1, manager.hrVisible);
    EXPECT_EQ("BMP", manager.oPicture.m_sType);
}

TEST_F(Profiles, ManagerDocumentRoundTrip)
{
    CZUVOBE1ProfileManager manager;
    manager.sName = "Mine";
    for (const char* name : {"p", "q"}) {
        auto profile = MakeProfile(name, 0);
        ASSERT_EQ(S_OK, manager.AddItem(profile.release()));
    }
    const std::string text = SaveText(manager);
    // The name is the only root attribute changed by the test. oPicture comes first because its
    // name sorts before vProfiles.
    EXPECT_EQ(0u, text.find("<CZUVOBE1ProfileManager dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"0\""
                            " hrVisible=\"0\" sDescr=\"\" sName=\"Mine\"><oPicture "))
        << text;
    // Positions count from 0, so v0001 is the second profile, q.
    EXPECT_NE(std::string::npos, text.find("<v0001CFennorBEProfile "));
    auto loaded = LoadText<CZUVOBE1ProfileManager>(text);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(2u, loaded->Count());
    EXPECT_EQ("q", ProfileName(loaded->vProfiles, 1));
    EXPECT_EQ(text, SaveText(*loaded));
    EXPECT_EQ(nullptr, loaded->GetCommonPropertyInfo());
    EXPECT_EQ(nullptr, loaded->GetStaticList());
    EXPECT_EQ(PSObjectKind::Record, loaded->GetObjectKind());
}
