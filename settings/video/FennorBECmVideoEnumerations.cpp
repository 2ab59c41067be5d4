/*
 * Builds the selectable lists of the video codec settings and registers their parts by name in
 * property maps. A constructor sets the texts and then calls BuildList, which puts the entry
 * members into the shown list in index order and gives a starting index. BuildPropertyMap
 * registers the description, both indexes and the entries through the two helper templates at the
 * top. Map and list need not hold the same entries, so a new entry needs a decision about both.
 * The display aspect ratio also turns its chosen index into numbers, which ties its list order to
 * a second table.
 */
#include "settings/video/FennorBECmVideoEnumerations.h"

namespace {

// The description, the two indexes and the entries of an enumeration class.
template <class Owner, class IndexOwner, size_t N>
void AddEnumerationProperties(CPSPropertyMap& map, const char* defaultIndexName, DWORD IndexOwner::*defaultIndex,
                              DWORD IndexOwner::*choice, const PSEnumEntryRow<Owner> (&entries)[N])
{
    // Owner is the class being mapped, while IndexOwner is deduced from the two member pointers.
    // They can differ because a pointer to an inherited member has the type of the class that
    // declares it: &C::dwUserChoice on a derived C points into the base. Both indexes must
    // therefore be declared in the same class, or the deduction fails.
    CPSCommonPropertyInfoFields::AddInfoProperties<Owner>(map, true);
    // The default index takes its name from the caller because the resize method registers it as
    // "m_dwDefaultMethod" and the other enumerations as "dwDefPropIndex". The choice has one name
    // for all of them.
    map.AddProperty<Owner>(defaultIndexName, defaultIndex);
    map.AddProperty<Owner>("dwUserChoice", choice);
    AddEnumEntryProperties(map, entries);
}

// For classes whose indexes come from CFennorBEPlainEnumeration. Owner and N are deduced from the
// row table, so callers need no template arguments. The encoder profile and the resize method call
// the general helper instead, because their indexes are declared in other classes.
template <class Owner, size_t N>
void AddPlainEnumerationProperties(CPSPropertyMap& map, const PSEnumEntryRow<Owner> (&entries)[N])
{
    AddEnumerationProperties<Owner>(map, "dwDefPropIndex", &CFennorBEPlainEnumeration::dwDefPropIndex,
                                    &CFennorBEPlainEnumeration::dwUserChoice, entries);
}

}  // namespace

// Completes the description only; filling the list is left to the derived constructors. A virtual
// BuildList call made here could not reach the derived version, because the derived part does not
// exist yet.
CFennorBESilentEnumeration::CFennorBESilentEnumeration(const char* name, DWORD nameSID, const char* descr,
                                                       DWORD descrSID, HRESULT visible, HRESULT changeable)
    : CPSCommonPropertyInfoFields(visible, changeable)
{
    SetInfo(name, nameSID, descr, descrSID, visible, changeable);
}

// ---- CPropZUVOEncoderFOURCCs

PS_IMPLEMENT_PERSISTED_CLASS(CPropZUVOEncoderFOURCCs, "CPropZUVOEncoderFOURCCs")

CPSPropertyMap& CPropZUVOEncoderFOURCCs::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CPropZUVOEncoderFOURCCs;
    // A row pairs a registered name with a pointer to member, not with an address inside an
    // object, so one static table serves all instances.
    static const PSEnumEntryRow<C> kEntries[] = {
        {"eFOURCC_ZUVO", &C::eFOURCC_ZUVO}, {"eFOURCC_DX50", &C::eFOURCC_DX50}, {"eFOURCC_XVID", &C::eFOURCC_XVID},
        {"eFOURCC_MP4V", &C::eFOURCC_MP4V}, {"eFOURCC_MP4S", &C::eFOURCC_MP4S},
    };
    AddPlainEnumerationProperties(map, kEntries);
    return map;
}

CPropZUVOEncoderFOURCCs::CPropZUVOEncoderFOURCCs()
    : CFennorBEPlainEnumeration("ZUVO encoders FOURCCs", 26066, "", 26067, S_FALSE, S_OK)
{
    // Member initializers run before the constructor body, so the entries already exist when
    // BuildList takes their addresses.
    BuildList();
}

HRESULT CPropZUVOEncoderFOURCCs::BuildList()
{
    PROP_ENUM_ENTRY* const entries[] = {&eFOURCC_ZUVO, &eFOURCC_DX50, &eFOURCC_XVID, &eFOURCC_MP4V, &eFOURCC_MP4S};
    // Position 1 is eFOURCC_DX50. An entry inserted before it would make the same number mean
    // another code.
    SetEntries(entries, 1);
    return S_OK;
}

// ---- CPropEncoderProfile

PS_IMPLEMENT_PERSISTED_CLASS(CPropEncoderProfile, "CPropEncoderProfile")

CPSPropertyMap& CPropEncoderProfile::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CPropEncoderProfile;
    // ePROFILE_ASL5 has a row here although BuildList leaves it out, so its data is registered
    // while no list position leads to it.
    static const PSEnumEntryRow<C> kEntries[] = {
        {"ePROFILE_UNRESTRICTED", &C::ePROFILE_UNRESTRICTED}, {"ePROFILE_HHD", &C::ePROFILE_HHD},
        {"ePROFILE_PORTABLE", &C::ePROFILE_PORTABLE},         {"ePROFILE_HOMETHEATRE", &C::ePROFILE_HOMETHEATRE},
        {"ePROFILE_HIGHDEF", &C::ePROFILE_HIGHDEF},           {"ePROFILE_ASL5", &C::ePROFILE_ASL5},
    };
    AddEnumerationProperties<C>(map, "dwDefPropIndex", &C::dwDefPropIndex, &C::dwUserChoice, kEntries);
    return map;
}

CPropEncoderProfile::CPropEncoderProfile()
{
    // The only enumeration here that passes S_FALSE for changeable as well as for visible.
    SetInfo("Encoder Profile", 25968, "", 25969, S_FALSE, S_FALSE);
    BuildList();
}

HRESULT CPropEncoderProfile::BuildList()
{
    // The five positions equal the entry values 0 to 4. ePROFILE_ASL5 has the value 5, so only
    // appending it at the end would keep position and value equal.
    PROP_ENUM_ENTRY* const entries[] = {&ePROFILE_UNRESTRICTED, &ePROFILE_HHD, &ePROFILE_PORTABLE,
                                        &ePROFILE_HOMETHEATRE, &ePROFILE_HIGHDEF};
    SetEntries(entries, 0);
    return S_OK;
}

// ---- CPropVideoQuality

PS_IMPLEMENT_PERSISTED_CLASS(CPropVideoQuality, "CPropVideoQuality")

CPSPropertyMap& CPropVideoQuality::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CPropVideoQuality;
    static const PSEnumEntryRow<C> kEntries[] = {
        {"qQUALITY_HIGHEST", &C::qQUALITY_HIGHEST}, {"qQUALITY_HIGH", &C::qQUALITY_HIGH},
        {"qQUALITY_MEDIUM", &C::qQUALITY_MEDIUM},   {"qQUALITY_LOW", &C::qQUALITY_LOW},
        {"qQUALITY_LOWEST", &C::qQUALITY_LOWEST},   {"qQUALITY_REALTIME", &C::qQUALITY_REALTIME},
    };
    AddPlainEnumerationProperties(map, kEntries);
    return map;
}

CPropVideoQuality::CPropVideoQuality()
    : CFennorBEPlainEnumeration("Quality", 25996, "The quality indicates the compression/quality level", 25997, S_OK,
                                S_OK)
{
    BuildList();
}

HRESULT CPropVideoQuality::BuildList()
{
    PROP_ENUM_ENTRY* const entries[] = {&qQUALITY_HIGHEST, &qQUALITY_HIGH,   &qQUALITY_MEDIUM,
                                        &qQUALITY_LOW,     &qQUALITY_LOWEST, &qQUALITY_REALTIME};
    // Position 2 is qQUALITY_MEDIUM, with two better and two lower levels around it and
    // qQUALITY_REALTIME at the end.
    SetEntries(entries, 2);
    return S_OK;
}

// ---- CPropQuantizationMode

PS_IMPLEMENT_PERSISTED_CLASS(CPropQuantizationMode, "CPropQuantizationMode")

CPSPropertyMap& CPropQuantizationMode::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CPropQuantizationMode;
    static const PSEnumEntryRow<C> kEntries[] = {{"QUANT_H263", &C::QUANT_H263}, {"QUANT_MPEG", &C::QUANT_MPEG}};
    AddPlainEnumerationProperties(map, kEntries);
    return map;
}

CPropQuantizationMode::CPropQuantizationMode()
    : CFennorBEPlainEnumeration("Quantization mode", 26052,
                                "The quant_type field indicates the quantization mode, and shall be set to one of the "
                                "following constants. If the interoperability profile does not support MPEG "
                                "quantization, the encoder will default to H.263 quantization.",
                                26053, S_OK, S_OK)
{
    BuildList();
}

HRESULT CPropQuantizationMode::BuildList()
{
    PROP_ENUM_ENTRY* const entries[] = {&QUANT_H263, &QUANT_MPEG};
    // Position 0 is H.263, the same mode that the description names as the fallback when a profile
    // lacks MPEG quantization.
    SetEntries(entries, 0);
    return S_OK;
}

// ---- CPropPsychovisualLevel

PS_IMPLEMENT_PERSISTED_CLASS(CPropPsychovisualLevel, "CPropPsychovisualLevel")

CPSPropertyMap& CPropPsychovisualLevel::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CPropPsychovisualLevel;
    static const PSEnumEntryRow<C> kEntries[] = {
        {"ePSYLEVEL_OFF", &C::ePSYLEVEL_OFF},   {"ePSYLEVEL_LOW", &C::ePSYLEVEL_LOW},
        {"ePSYLEVEL_BALANCED", &C::ePSYLEVEL_BALANCED}, {"ePSYLEVEL_HIGH", &C::ePSYLEVEL_HIGH},
        {"ePSYLEVEL_ULTRA", &C::ePSYLEVEL_ULTRA},
    };
    AddPlainEnumerationProperties(map, kEntries);
    return map;
}

CPropPsychovisualLevel::CPropPsychovisualLevel()
    : CFennorBEPlainEnumeration("Psychovisual Level", 25982,
                                "The Psychovisual Level indicates the complexity level of the psychovisual "
                                "enhancement algorithms employed by the encoder. The psychovisual enhancements aim "
                                "at specifically improving the perceived quality of a coded video stream.",
                                25983, S_OK, S_OK)
{
    BuildList();
}

HRESULT CPropPsychovisualLevel::BuildList()
{
    PROP_ENUM_ENTRY* const entries[] = {&ePSYLEVEL_OFF, &ePSYLEVEL_LOW, &ePSYLEVEL_BALANCED, &ePSYLEVEL_HIGH,
                                        &ePSYLEVEL_ULTRA};
    // Position 1 is ePSYLEVEL_LOW, so the enhancements start switched on at their cheapest level;
    // 0 would start them off.
    SetEntries(entries, 1);
    return S_OK;
}

// ---- CPropContentType

PS_IMPLEMENT_PERSISTED_CLASS(CPropContentType, "CPropContentType")

CPSPropertyMap& CPropContentType::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CPropContentType;
    // The cartoon entry is registered here but is absent from BuildList, whose positions end at 1.
    static const PSEnumEntryRow<C> kEntries[] = {
        {"eCONTENT_GENERIC", &C::eCONTENT_GENERIC},
        {"eCONTENT_FILM", &C::eCONTENT_FILM},
        {"eCONTENT_CARTOON", &C::eCONTENT_CARTOON},
    };
    AddPlainEnumerationProperties(map, kEntries);
    return map;
}

CPropContentType::CPropContentType()
    : CFennorBEPlainEnumeration("Content Type", 25944,
                                "The Content Type indicates the content-specific optimizations that are used by the "
                                "encoder. Content specific optimizations aim at improving the picture quality of the "
                                "coded video for specific content types.",
                                25945, S_FALSE, S_OK)
{
    BuildList();
}

HRESULT CPropContentType::BuildList()
{
    PROP_ENUM_ENTRY* const entries[] = {&eCONTENT_GENERIC, &eCONTENT_FILM};
    SetEntries(entries, 0);
    return S_OK;
}

// ---- CPropInterlaced

PS_IMPLEMENT_PERSISTED_CLASS(CPropInterlaced, "CPropInterlaced")

CPSPropertyMap& CPropInterlaced::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CPropInterlaced;
    static const PSEnumEntryRow<C> kEntries[] = {
        {"eINTERLACED_PROGRESSIVE", &C::eINTERLACED_PROGRESSIVE},
        {"eINTERLACED_TOP", &C::eINTERLACED_TOP},
        {"eINTERLACED_BOTTOM", &C::eINTERLACED_BOTTOM},
    };
    AddPlainEnumerationProperties(map, kEntries);
    return map;
}

CPropInterlaced::CPropInterlaced() : CFennorBEPlainEnumeration("Input interlace", 26058, "", 26059, S_OK, S_OK)
{
    BuildList();
}

HRESULT CPropInterlaced::BuildList()
{
    PROP_ENUM_ENTRY* const entries[] = {&eINTERLACED_PROGRESSIVE, &eINTERLACED_TOP, &eINTERLACED_BOTTOM};
    // Position 0 is progressive input, so a field order applies only after an explicit choice.
    SetEntries(entries, 0);
    return S_OK;
}

// ---- CFennorBECmResizeMethod

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmResizeMethod, "CFennorBECmResizeMethod")

CPSPropertyMap& CFennorBECmResizeMethod::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmResizeMethod;
    // eeResizeOff heads the shown list but has no row, so rows and list positions do not line up:
    // eeResizeSoft is row 1 here and position 2 in the list.
    static const PSEnumEntryRow<C> kEntries[] = {
        {"eeResizeNormal", &C::eeResizeNormal},
        {"eeResizeSoft", &C::eeResizeSoft},
        {"eeResizeSharp", &C::eeResizeSharp},
    };
    AddEnumerationProperties<C>(map, "m_dwDefaultMethod", &C::m_dwDefaultMethod, &C::dwUserChoice, kEntries);
    return map;
}

CFennorBECmResizeMethod::CFennorBECmResizeMethod()
{
    SetInfo("Resize Method", 26024, "Resize method type", 26025, S_OK, S_OK);
    BuildList();
}

// Sets the list and both indexes by hand, because the default index of this class is its own
// m_dwDefaultMethod.
HRESULT CFennorBECmResizeMethod::BuildList()
{
    m_vList = {&eeResizeOff, &eeResizeNormal, &eeResizeSoft, &eeResizeSharp};
    m_dwDefaultMethod = 0;
    // Building the list again drops an earlier choice and returns to Off. The plain assignment
    // bypasses SetChoice, so this reset is not announced.
    dwUserChoice = 0;
    return S_OK;
}

// ---- CPropDisplayAspectRatio

PS_IMPLEMENT_PERSISTED_CLASS(CPropDisplayAspectRatio, "CPropDisplayAspectRatio")

CPSPropertyMap& CPropDisplayAspectRatio::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CPropDisplayAspectRatio;
    static const PSEnumEntryRow<C> kEntries[] = {
        {"eDARatioSquarePixel", &C::eDARatioSquarePixel},
        {"eDARatio4to3", &C::eDARatio4to3},
        {"eDARatio16to9", &C::eDARatio16to9},
        {"eDARatio221to100", &C::eDARatio221to100},
    };
    AddPlainEnumerationProperties(map, kEntries);
    return map;
}

CPropDisplayAspectRatio::CPropDisplayAspectRatio()
    : CFennorBEPlainEnumeration("Display aspect ratio", 25658, "", 25658, S_FALSE, S_OK)
{
    BuildList();
}

HRESULT CPropDisplayAspectRatio::BuildList()
{
    // The order must match the rows of kRatios in GetAspectRatio. Swapping 4:3 and 16:9 here alone
    // would make a choice of 4:3 return 16 and 9.
    PROP_ENUM_ENTRY* const entries[] = {&eDARatioSquarePixel, &eDARatio4to3, &eDARatio16to9, &eDARatio221to100};
    SetEntries(entries, 0);
    return S_OK;
}

// Uses the chosen index as the row number of a fixed table. Choice 2 gives 16 and 9; choice 3
// gives 221 and 100, which is 2.21:1 in whole numbers.
HRESULT CPropDisplayAspectRatio::GetAspectRatio(long* width, long* height) const
{
    // Tested before anything is written, so when one pointer is null the other output keeps its
    // old value.
    if (!width || !height)
        return E_POINTER;
    static constexpr long kRatios[][2] = {{-1, -1}, {4, 3}, {16, 9}, {221, 100}};
    // The index is unsigned, so an upper bound is enough, and the bound follows the table: with
    // four rows, 4 is the first index refused. The test is needed because dwUserChoice is a
    // public, mapped field that can be set without SetChoice. Callers must check the result before
    // dividing, since both parts are 0 on this path.
    if (dwUserChoice >= sizeof(kRatios) / sizeof(kRatios[0])) {
        *width = 0;
        *height = 0;
        return E_INVALIDARG;
    }
    *width = kRatios[dwUserChoice][0];
    *height = kRatios[dwUserChoice][1];
    return S_OK;
}

// ---- CPropVideoBitrateControlMode

PS_IMPLEMENT_PERSISTED_CLASS(CPropVideoBitrateControlMode, "CPropVideoBitrateControlMode")

CPSPropertyMap& CPropVideoBitrateControlMode::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CPropVideoBitrateControlMode;
    static const PSEnumEntryRow<C> kEntries[] = {
        {"eCBR", &C::eCBR}, {"eABR", &C::eABR}, {"eVBR", &C::eVBR}, {"eQVBR", &C::eQVBR}};
    AddPlainEnumerationProperties(map, kEntries);
    return map;
}

CPropVideoBitrateControlMode::CPropVideoBitrateControlMode()
    : CFennorBEPlainEnumeration("Video Bitrate control mode", 25668, "", 25669, S_FALSE, S_OK)
{
    BuildList();
}

HRESULT CPropVideoBitrateControlMode::BuildList()
{
    PROP_ENUM_ENTRY* const entries[] = {&eCBR, &eABR, &eVBR, &eQVBR};
    // Position 0 is constant bitrate; the four positions equal the entry values 0 to 3.
    SetEntries(entries, 0);
    return S_OK;
}
