/*
 * Gives six enumerations their entries, their order and their registered names. One table per
 * class pairs each entry's name with a pointer to its member and feeds two paths: BuildPropertyMap
 * registers the entries under those names, and BuildList puts pointers to the object's own entries
 * in m_vList. Each constructor sets its description and then calls BuildList, so a new object
 * already has its list and its starting choice. A choice is a position in the table, not the code
 * that the entry carries, so reordering a table changes what a stored choice means.
 */
#include "settings/FennorBECmEnumerations.h"

namespace {

// Appends the entries of a table to an enumeration's shown list.
template <class Owner, std::size_t N>
void AppendEntries(Owner& owner, std::vector<CPSDOM*>& list, const PSEnumEntryRow<Owner> (&rows)[N])
{
    // Clearing first makes the call replace the list. Without it a second BuildList would show
    // every entry twice, 12 resize modes in place of 6.
    list.clear();
    // A row holds a pointer to member, which owner.*row.entry resolves to the entry inside this
    // owner, so one constant table serves every object of the class. The list gets plain addresses
    // and must not be used after the owner is gone.
    for (const PSEnumEntryRow<Owner>& row : rows)
        list.push_back(&(owner.*row.entry));
}

// Shows the entries of a table in an indexed enumeration and sets both its indexes to the first.
template <class Owner, std::size_t N>
void ListIndexedEntries(Owner& owner, std::vector<CPSDOM*>& list, const PSEnumEntryRow<Owner> (&rows)[N])
{
    AppendEntries(owner, list, rows);
    // Both fields are written directly and not through SetChoice, so a rebuild drops the earlier
    // choice without telling the owner's handler.
    owner.dwDefPropIndex = 0;
    owner.dwUserChoice = 0;
}

// The description, the two indexes and the entries of an indexed enumeration.
template <class Owner, std::size_t N>
void AddIndexedEnumerationProperties(CPSPropertyMap& map, const PSEnumEntryRow<Owner> (&rows)[N])
{
    CPSCommonPropertyInfoFields::AddInfoProperties<Owner>(map, true);
    // The two indexes are declared in the base that the four indexed enumerations share, so this
    // one function can register them for each of those classes.
    map.AddProperty<Owner>("dwDefPropIndex", &CFennorBEIndexedEnumeration::dwDefPropIndex);
    map.AddProperty<Owner>("dwUserChoice", &CFennorBEIndexedEnumeration::dwUserChoice);
    // These rows are also the ones BuildList shows. An entry added to a table is therefore both
    // shown and registered, and a member left out of it is neither.
    AddEnumEntryProperties(map, rows);
}

// The container entries in the order of the shown list (FLAC, declared among the audio
// formats, is shown last).
const PSEnumEntryRow<CPropContainerFormat> kContainerEntries[] = {
    {"eCONTAINERFORMAT_AVI", &CPropContainerFormat::eCONTAINERFORMAT_AVI},
    {"eCONTAINERFORMAT_WMV", &CPropContainerFormat::eCONTAINERFORMAT_WMV},
    {"eCONTAINERFORMAT_MPEG1", &CPropContainerFormat::eCONTAINERFORMAT_MPEG1},
    {"eCONTAINERFORMAT_MPEG2", &CPropContainerFormat::eCONTAINERFORMAT_MPEG2},
    {"eCONTAINERFORMAT_MP4", &CPropContainerFormat::eCONTAINERFORMAT_MP4},
    {"eCONTAINERFORMAT_3GPP", &CPropContainerFormat::eCONTAINERFORMAT_3GPP},
    {"eCONTAINERFORMAT_PSP", &CPropContainerFormat::eCONTAINERFORMAT_PSP},
    {"eCONTAINERFORMAT_NINTENDO", &CPropContainerFormat::eCONTAINERFORMAT_NINTENDO},
    {"eCONTAINERFORMAT_ASF", &CPropContainerFormat::eCONTAINERFORMAT_ASF},
    {"eCONTAINERFORMAT_FLV", &CPropContainerFormat::eCONTAINERFORMAT_FLV},
    {"eCONTAINERFORMAT_AUDIO_MP3", &CPropContainerFormat::eCONTAINERFORMAT_AUDIO_MP3},
    {"eCONTAINERFORMAT_AUDIO_MPA", &CPropContainerFormat::eCONTAINERFORMAT_AUDIO_MPA},
    {"eCONTAINERFORMAT_AUDIO_OGG", &CPropContainerFormat::eCONTAINERFORMAT_AUDIO_OGG},
    {"eCONTAINERFORMAT_AUDIO_WMA", &CPropContainerFormat::eCONTAINERFORMAT_AUDIO_WMA},
    {"eCONTAINERFORMAT_AUDIO_WAVE", &CPropContainerFormat::eCONTAINERFORMAT_AUDIO_WAVE},
    {"eCONTAINERFORMAT_AUDIO_MP4", &CPropContainerFormat::eCONTAINERFORMAT_AUDIO_MP4},
    {"eCONTAINERFORMAT_VIDEO_VCD", &CPropContainerFormat::eCONTAINERFORMAT_VIDEO_VCD},
    {"eCONTAINERFORMAT_VIDEO_SVCD", &CPropContainerFormat::eCONTAINERFORMAT_VIDEO_SVCD},
    {"eCONTAINERFORMAT_VIDEO_MVCD", &CPropContainerFormat::eCONTAINERFORMAT_VIDEO_MVCD},
    {"eCONTAINERFORMAT_VIDEO_DVD", &CPropContainerFormat::eCONTAINERFORMAT_VIDEO_DVD},
    {"eCONTAINERFORMAT_VIDEO_MPEG2_TS", &CPropContainerFormat::eCONTAINERFORMAT_VIDEO_MPEG2_TS},
    {"eCONTAINERFORMAT_VIDEO_MPEG_TS_HD", &CPropContainerFormat::eCONTAINERFORMAT_VIDEO_MPEG_TS_HD},
    {"eCONTAINERFORMAT_AUDIO_FLAC", &CPropContainerFormat::eCONTAINERFORMAT_AUDIO_FLAC},
};

// The owner reads the chosen index of this enumeration itself, so the order of the rows is part of
// what it relies on: index 3 has to stay the KDDI flavour.
const PSEnumEntryRow<CPropContainer3GPPSpecification> k3GPPEntries[] = {
    {"eSPECIFICATION_3GPP", &CPropContainer3GPPSpecification::eSPECIFICATION_3GPP},
    {"eSPECIFICATION_3GPP_DOCO", &CPropContainer3GPPSpecification::eSPECIFICATION_3GPP_DOCO},
    {"eSPECIFICATION_3GPP2", &CPropContainer3GPPSpecification::eSPECIFICATION_3GPP2},
    {"eSPECIFICATION_3GPP2_KDDI", &CPropContainer3GPPSpecification::eSPECIFICATION_3GPP2_KDDI},
    {"eSPECIFICATION_3GPP2_VODA", &CPropContainer3GPPSpecification::eSPECIFICATION_3GPP2_VODA},
};

// Index and code are one apart in this table: eRESIZEMODE_OFF is index 0 with code -1, and
// eRESIZEMODE_LETTERBOX is index 2 with code 1.
const PSEnumEntryRow<CPropResizeMode> kResizeEntries[] = {
    {"eRESIZEMODE_OFF", &CPropResizeMode::eRESIZEMODE_OFF},
    {"eRESIZEMODE_STRETCH", &CPropResizeMode::eRESIZEMODE_STRETCH},
    {"eRESIZEMODE_LETTERBOX", &CPropResizeMode::eRESIZEMODE_LETTERBOX},
    {"eRESIZEMODE_NONLINSTRETCH", &CPropResizeMode::eRESIZEMODE_NONLINSTRETCH},
    {"eRESIZEMODE_CUT", &CPropResizeMode::eRESIZEMODE_CUT},
    {"eRESIZEMODE_PAN_SCAN", &CPropResizeMode::eRESIZEMODE_PAN_SCAN},
};

// The entries marked S_FALSE in the class are listed too and hold their positions. Dropping those
// rows would move eIMAGEENHANCEMODE_BALANCED from index 7 to index 2, and a stored 7 would no
// longer name it.
const PSEnumEntryRow<CPropImageEnhanceMode> kEnhanceEntries[] = {
    {"eIMAGEENHANCEMODE_OFF", &CPropImageEnhanceMode::eIMAGEENHANCEMODE_OFF},
    {"eIMAGEENHANCEMODE_FAST", &CPropImageEnhanceMode::eIMAGEENHANCEMODE_FAST},
    {"eIMAGEENHANCEMODE_BICUBIC", &CPropImageEnhanceMode::eIMAGEENHANCEMODE_BICUBIC},
    {"eIMAGEENHANCEMODE_NN", &CPropImageEnhanceMode::eIMAGEENHANCEMODE_NN},
    {"eIMAGEENHANCEMODE_SPLINE16", &CPropImageEnhanceMode::eIMAGEENHANCEMODE_SPLINE16},
    {"eIMAGEENHANCEMODE_SPLINE32", &CPropImageEnhanceMode::eIMAGEENHANCEMODE_SPLINE32},
    {"eIMAGEENHANCEMODE_LANC3", &CPropImageEnhanceMode::eIMAGEENHANCEMODE_LANC3},
    {"eIMAGEENHANCEMODE_BALANCED", &CPropImageEnhanceMode::eIMAGEENHANCEMODE_BALANCED},
    {"eIMAGEENHANCEMODE_BEST", &CPropImageEnhanceMode::eIMAGEENHANCEMODE_BEST},
    {"eIMAGEENHANCEMODE_ODU", &CPropImageEnhanceMode::eIMAGEENHANCEMODE_ODU},
};

// New modes belong at the end: a row put in front would shift the positions of those after it, and
// with them the meaning of a stored dwUserChoice.
const PSEnumEntryRow<CDSCFennorBECmAudioBitrateMode> kBitrateModeEntries[] = {
    {"eeCBR", &CDSCFennorBECmAudioBitrateMode::eeCBR},
    {"eeABR", &CDSCFennorBECmAudioBitrateMode::eeABR},
    {"eeVBR", &CDSCFennorBECmAudioBitrateMode::eeVBR},
    {"eeQBR", &CDSCFennorBECmAudioBitrateMode::eeQBR},
};

// The first row is not the default here. BuildList picks position 1, so a row inserted before
// eeJSTEREO would silently change the default mode.
const PSEnumEntryRow<CDSCFennorBECmAudioSettingsStereomode> kStereoModeEntries[] = {
    {"eeSTEREO", &CDSCFennorBECmAudioSettingsStereomode::eeSTEREO},
    {"eeJSTEREO", &CDSCFennorBECmAudioSettingsStereomode::eeJSTEREO},
    {"eeDUALCHANNEL", &CDSCFennorBECmAudioSettingsStereomode::eeDUALCHANNEL},
    {"eeMONO", &CDSCFennorBECmAudioSettingsStereomode::eeMONO},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// CPropContainerFormat

PS_IMPLEMENT_PERSISTED_CLASS(CPropContainerFormat, "CPropContainerFormat")
CPSPropertyMap& CPropContainerFormat::BuildPropertyMap(CPSPropertyMap& map)
{
    // Owner and N are both deduced from the table, so passing another class's table would register
    // that class's entries here.
    AddIndexedEnumerationProperties(map, kContainerEntries);
    return map;
}

// The bases and the entry members are complete before the body runs, so BuildList can take the
// entries' addresses.
CPropContainerFormat::CPropContainerFormat()
{
    SetInfo("Container Format", 25804, "Sets the used container format.", 25805, S_FALSE, S_OK);
    // BuildList is virtual, but a call from a constructor reaches this class's version and never
    // that of a class derived from it.
    BuildList();
}

HRESULT CPropContainerFormat::BuildList()
{
    // The list starts at AVI, where index and code are both 0. Further down they part: index 6 is
    // PSP with code 7, and index 22 is FLAC with code 106.
    ListIndexedEntries(*this, m_vList, kContainerEntries);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CPropContainer3GPPSpecification

PS_IMPLEMENT_PERSISTED_CLASS(CPropContainer3GPPSpecification, "CPropContainer3GPPSpecification")
CPSPropertyMap& CPropContainer3GPPSpecification::BuildPropertyMap(CPSPropertyMap& map)
{
    AddIndexedEnumerationProperties(map, k3GPPEntries);
    return map;
}

CPropContainer3GPPSpecification::CPropContainer3GPPSpecification()
{
    SetInfo("3GPP Specification", 25792, "3GPP Specification: 3GPP or 3GPP2", 25793, S_FALSE, S_OK);
    BuildList();
}

HRESULT CPropContainer3GPPSpecification::BuildList()
{
    // The starting flavour is eSPECIFICATION_3GPP at index 0, though its code is 2; being first
    // does not mean having code 0.
    ListIndexedEntries(*this, m_vList, k3GPPEntries);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CPropResizeMode

PS_IMPLEMENT_PERSISTED_CLASS(CPropResizeMode, "CPropResizeMode")
CPSPropertyMap& CPropResizeMode::BuildPropertyMap(CPSPropertyMap& map)
{
    AddIndexedEnumerationProperties(map, kResizeEntries);
    return map;
}

CPropResizeMode::CPropResizeMode()
{
    SetInfo("Resize Mode", 26098, "Sets the used resize mode.", 26099, S_FALSE, S_OK);
    BuildList();
}

HRESULT CPropResizeMode::BuildList()
{
    // A new object has resizing off: its choice is 0, while the entry at that position carries -1.
    ListIndexedEntries(*this, m_vList, kResizeEntries);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CPropImageEnhanceMode

PS_IMPLEMENT_PERSISTED_CLASS(CPropImageEnhanceMode, "CPropImageEnhanceMode")
CPSPropertyMap& CPropImageEnhanceMode::BuildPropertyMap(CPSPropertyMap& map)
{
    AddIndexedEnumerationProperties(map, kEnhanceEntries);
    return map;
}

CPropImageEnhanceMode::CPropImageEnhanceMode()
{
    SetInfo("Image Enhance Mode", 26110, "Sets the used image enhancer mode.", 26111, S_OK, S_OK);
    BuildList();
}

HRESULT CPropImageEnhanceMode::BuildList()
{
    // This puts the choice back to eIMAGEENHANCEMODE_OFF, so a stored choice has to be loaded
    // after it, not before.
    ListIndexedEntries(*this, m_vList, kEnhanceEntries);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CDSCFennorBECmAudioBitrateMode

PS_IMPLEMENT_PERSISTED_CLASS(CDSCFennorBECmAudioBitrateMode, "CDSCFennorBECmAudioBitrateMode")
CPSPropertyMap& CDSCFennorBECmAudioBitrateMode::BuildPropertyMap(CPSPropertyMap& map)
{
    // Here the entries are registered before the indexes, the reverse of
    // AddIndexedEnumerationProperties, and the default has another name. Calling that helper
    // instead would change both the order and the names.
    AddInfoProperties<CDSCFennorBECmAudioBitrateMode>(map, true);
    AddEnumEntryProperties(map, kBitrateModeEntries);
    // The registered name repeats the member's spelling; changing the string changes the name the
    // default is known by in the map.
    map.AddProperty<CDSCFennorBECmAudioBitrateMode>("dwDeafultMode", &CDSCFennorBECmAudioBitrateMode::dwDeafultMode);
    map.AddProperty<CDSCFennorBECmAudioBitrateMode>("dwUserChoice", &CDSCFennorBECmAudioBitrateMode::dwUserChoice);
    return map;
}

CDSCFennorBECmAudioBitrateMode::CDSCFennorBECmAudioBitrateMode()
{
    SetInfo("Bitrate control mode", 25912, "Bitrate control mode", 25913, S_OK, S_OK);
    BuildList();
}

HRESULT CDSCFennorBECmAudioBitrateMode::BuildList()
{
    // ListIndexedEntries does not fit this class, since it writes dwDefPropIndex, which the class
    // does not have. The list is filled alone and the indexes are set here.
    AppendEntries(*this, m_vList, kBitrateModeEntries);
    dwDeafultMode = 0;
    dwUserChoice = 0;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CDSCFennorBECmAudioSettingsStereomode

PS_IMPLEMENT_PERSISTED_CLASS(CDSCFennorBECmAudioSettingsStereomode, "CDSCFennorBECmAudioSettingsStereomode")
CPSPropertyMap& CDSCFennorBECmAudioSettingsStereomode::BuildPropertyMap(CPSPropertyMap& map)
{
    AddInfoProperties<CDSCFennorBECmAudioSettingsStereomode>(map, true);
    AddEnumEntryProperties(map, kStereoModeEntries);
    map.AddProperty<CDSCFennorBECmAudioSettingsStereomode>("dwDeafultMode",
                                                           &CDSCFennorBECmAudioSettingsStereomode::dwDeafultMode);
    map.AddProperty<CDSCFennorBECmAudioSettingsStereomode>("dwUserChoice",
                                                           &CDSCFennorBECmAudioSettingsStereomode::dwUserChoice);
    return map;
}

// This class does not derive from CFennorBENotifyingEnumeration, which passes the two S_OK on
// behalf of the other enumerations, so it passes them itself.
CDSCFennorBECmAudioSettingsStereomode::CDSCFennorBECmAudioSettingsStereomode()
    : CPSCommonPropertyInfoFields(S_OK, S_OK)
{
    SetInfo("Stereo mode", 25894, "MP3(Layer III)stereo mode", 25895, S_OK, S_OK);
    BuildList();
}

HRESULT CDSCFennorBECmAudioSettingsStereomode::BuildList()
{
    AppendEntries(*this, m_vList, kStereoModeEntries);
    // Position 1 is eeJSTEREO, so joint stereo is both the default and the first choice; the other
    // five enumerations start at 0. The initialisers in the class hold the same 1, and the two
    // places have to agree.
    dwDeafultMode = 1;
    dwUserChoice = 1;
    return S_OK;
}
