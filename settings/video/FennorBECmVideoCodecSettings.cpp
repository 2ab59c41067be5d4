/*
 * Defines the video codec settings objects: their constructors set up members, build the ordered
 * list of shown members and wire the rules by which one member enables or disables others. A
 * change goes from the controlling member to OnChange of the object that owns it, which recognises
 * the member by its display name and switches the dependants. Five codecs share a single resize
 * rule from a common base, while the ZUVO encoder has four rules of its own, one of which sets off
 * another. The display names tested in OnChange must therefore match the members' names letter for
 * letter.
 */
#include "settings/video/FennorBECmVideoCodecSettings.h"

namespace {

// The bitrate member that all video codec settings share.
void InitVideoBitrate(CPSTemplProp<int>& bitrate)
{
    // Maximum comes before minimum in this call: the bitrate starts at 128 and ranges from 8 to
    // 8000, so SetNumberValue refuses 7 and takes 8.
    InitNumberProperty(bitrate, 128, 128, 8000, 8, 1, "Encoding bitrate", 25954,
                       "Indicates the desired average encoding bitrate in kilobits-per-second.", 25955, S_OK, S_OK);
}

void InitKeyFrameInterval(CPSTemplProp<int>& interval)
{
    // Starts at 300 frames, with 1 to 4000 allowed in steps of 1.
    InitNumberProperty(interval, 300, 300, 4000, 1, 1, "Key frames interval", 25956,
                       "Maximum interval between key frames in unit frames.", 25957, S_OK, S_OK);
}

void SetEnabled(CPSCommonPropertyDependencies& member, bool enabled)
{
    member.SetEnabled(enabled);
}

}  // namespace

// ---- CFennorBECmVideoCodecSettings

CFennorBECmVideoCodecSettings::CFennorBECmVideoCodecSettings(const char* name, DWORD nameSID, const char* descr,
                                                             DWORD descrSID, HRESULT visible, const GUID& encoder)
    : CPSCommonPropertyInfoFields(visible, S_OK), guidEncoder(encoder)
{
    // The visibility is passed on here as well, because SetInfo takes it together with the texts.
    // A codec that starts hidden, such as the WMV one, depends on it.
    SetInfo(name, nameSID, descr, descrSID, visible, S_OK);
}

void CFennorBECmVideoCodecSettings::Watch(CPSCommonPropertyDependencies& controller,
                                          std::initializer_list<CPSDOM*> dependants)
{
    // The settings object makes itself the handler, so changes of the controller arrive in its own
    // OnChange.
    WatchMembers(controller, dependants, this);
}

// ---- CFennorBECmVideoResizeSettings

CFennorBECmVideoResizeSettings::CFennorBECmVideoResizeSettings(const char* name, DWORD nameSID, const char* descr,
                                                               DWORD descrSID, HRESULT visible, const GUID& encoder)
    : CFennorBECmVideoCodecSettings(name, nameSID, descr, descrSID, visible, encoder)
{
    InitVideoBitrate(iBitrate);
    InitSwitchProperty(bResize, false, false, 4, "Resize", 25778, "Save destination video in the new size.", 25779);
}

// Called by the derived constructors once this base has set bResize to false. The three dependants
// are disabled by hand to match that value, since no change has been announced yet. Without the
// AddDependant calls IsWatchedMember would turn bResize away and the rule would not run.
void CFennorBECmVideoResizeSettings::WireResizeRule()
{
    bResize.AddDependant(&bKeepAspectRatio);
    bResize.AddDependant(&iResize_width);
    bResize.AddDependant(&iResize_height);
    SetEnabled(bKeepAspectRatio, false);
    SetEnabled(iResize_width, false);
    SetEnabled(iResize_height, false);
    bResize.SetOnChangeHandler(this);
}

HRESULT CFennorBECmVideoResizeSettings::OnChange(CPSDOM* changed, long)
{
    if (!changed)
        return E_POINTER;
    const std::string* name = nullptr;
    // "Resize" is the display name given to bResize in the constructor. Changing the text in one
    // place only would silently stop the rule.
    if (!IsWatchedMember(changed, &name) || *name != "Resize")
        return S_FALSE;
    // The state is read from bResize itself and not from the changed object, so no cast is needed,
    // and another member bearing the same name can only cause the present state to be applied
    // again.
    const bool enabled = bResize.value;
    SetEnabled(bKeepAspectRatio, enabled);
    SetEnabled(iResize_width, enabled);
    SetEnabled(iResize_height, enabled);
    return S_OK;
}

// ---- CFennorBECmVideoSettingZUVO

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmVideoSettingZUVO, "CFennorBECmVideoSettingZUVO")

CPSPropertyMap& CFennorBECmVideoSettingZUVO::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmVideoSettingZUVO;
    CPSCommonPropertyInfoFields::AddInfoProperties<C>(map, true);
    // The encoder id is mapped along with the settings but is not in the list that BuildList
    // makes, so it is not reachable by list index.
    map.AddProperty<C>("guidEncoder", &CFennorBECmVideoCodecSettings::guidEncoder);
    map.AddProperty<C>("profile", &C::profile);
    map.AddProperty<C>("quality", &C::quality);
    map.AddProperty<C>("eResize_method", &C::eResize_method);
    map.AddProperty<C>("bKeepAspectRatio", &C::bKeepAspectRatio);
    map.AddProperty<C>("iResize_width", &C::iResize_width);
    map.AddProperty<C>("iResize_height", &C::iResize_height);
    map.AddProperty<C>("bUseQuant", &C::bUseQuant);
    map.AddProperty<C>("dwQuant", &C::dwQuant);
    map.AddProperty<C>("iBitrate", &C::iBitrate);
    map.AddProperty<C>("iKFInterval", &C::iKFInterval);
    map.AddProperty<C>("dRCDeviation", &C::dRCDeviation);
    map.AddProperty<C>("bBFrames", &C::bBFrames);
    map.AddProperty<C>("iNumBFrames", &C::iNumBFrames);
    map.AddProperty<C>("psychovisualLevel", &C::psychovisualLevel);
    map.AddProperty<C>("contentType", &C::contentType);
    map.AddProperty<C>("interlaced", &C::interlaced);
    map.AddProperty<C>("bQuarterpel", &C::bQuarterpel);
    map.AddProperty<C>("quantizationMode", &C::quantizationMode);
    map.AddProperty<C>("fourcc", &C::fourcc);
    return map;
}

CFennorBECmVideoSettingZUVO::CFennorBECmVideoSettingZUVO()
    : CFennorBECmVideoCodecSettings("ZUVO video encoder", 25932, "ZUVO video encoder", 25933, S_OK,
                                    ZUVOFilterAliasId(ZUVOFilterAlias::Mpeg4VideoEncoder))
{
    InitSwitchProperty(bQuarterpel, false, false, PSPropertyKind::Bool, "Quarterpixel interpolation", 25938, "",
                       25939);
    InitSwitchProperty(bBFrames, false, false, PSPropertyKind::Bool, "Bidirectional encoding", 25936, "", 25936);
    InitNumberProperty(iNumBFrames, 1, 1, 5, 1, 1, "Number of B-frames", 25958,
                       "Indicates the maximum number of consecutive B-frames that may be encoded.", 25959, S_OK, S_OK);
    InitKeyFrameInterval(iKFInterval);
    InitVideoBitrate(iBitrate);
    InitSwitchProperty(bUseQuant, false, false, PSPropertyKind::Bool, "Use Quantizer", 25940, "", 25941);
    // The type is named because the literals are int while the member holds unsigned long; left to
    // deduction, T would get two different types and the call would not compile.
    InitNumberProperty<unsigned long>(
        dwQuant, 90, 90, 100, 1, 1, "Average encoding quantizer", 25942,
        "The quant field indicates the desired average encoding quantizer, in the range 1.0 to 31.0.", 25943, S_OK,
        S_OK);
    InitNumberProperty(dRCDeviation, 0.5, 0.0, 1.0, 0.0, 0.01, "Rate control deviation", 25952, "", 25953, S_OK, S_OK);

    BuildList();

    Watch(bBFrames, {&iNumBFrames});
    Watch(bUseQuant, {&iBitrate, &dwQuant});
    // This makes a chain of two steps: the profile governs bUseQuant, which in turn governs
    // iBitrate and dwQuant.
    Watch(profile, {&bUseQuant});
    Watch(eResize_method, {&bKeepAspectRatio, &iResize_width, &iResize_height});
    // The resize rule reads -1 as no resizing. The selection comes after the Watch calls, so that
    // a change it announces finds the handler and the dependants in place.
    eResize_method.SelectByValue(-1);
}

HRESULT CFennorBECmVideoSettingZUVO::BuildList()
{
    // The order here is the index order of the list face: profile is 0 and fourcc is 18, and
    // SetChoice(19) fails. The list holds the addresses of this object's own members, so it is
    // valid only for this object and as long as it lives.
    CPSDOM* const members[] = {&profile,        &quality,        &eResize_method,    &bKeepAspectRatio,
                               &iResize_width,  &iResize_height, &bUseQuant,         &dwQuant,
                               &iBitrate,       &iKFInterval,    &dRCDeviation,      &bBFrames,
                               &iNumBFrames,    &psychovisualLevel, &contentType,    &interlaced,
                               &bQuarterpel,    &quantizationMode,  &fourcc};
    SetShownMembers(members);
    return S_OK;
}

HRESULT CFennorBECmVideoSettingZUVO::OnChange(CPSDOM* changed, long)
{
    if (!changed)
        return E_POINTER;
    const std::string* name = nullptr;
    // Members without dependants end here. That includes iNumBFrames, which one of the rules below
    // may itself change.
    if (!IsWatchedMember(changed, &name))
        return S_FALSE;

    // Each rule acts only on a changed object of the kind it expects: a document may give any
    // member any display name, and a rule must never re-enter itself through such a member.
    if (*name == "Bidirectional encoding") {
        PROP_BOOL* flag = dynamic_cast<PROP_BOOL*>(changed);
        if (!flag)
            return S_FALSE;
        if (flag->value) {
            SetEnabled(iNumBFrames, true);
            // A count below 1 makes no sense with B-frames switched on, so a 0 written straight to
            // the value is raised to 1, the lowest the range 1 to 5 allows. A valid count, such as
            // 3, is kept.
            if (iNumBFrames.value < 1)
                SetNumberValue(iNumBFrames, 1);
        } else {
            // Only the enabled state changes; the count is kept for when B-frames are switched on
            // again.
            SetEnabled(iNumBFrames, false);
        }
        return S_OK;
    }
    if (*name == "Use Quantizer") {
        PROP_BOOL* flag = dynamic_cast<PROP_BOOL*>(changed);
        if (!flag)
            return S_FALSE;
        // The two are opposites, so after this rule exactly one of bitrate and quantizer has been
        // enabled: the quantizer with the switch on, the bitrate with it off.
        SetEnabled(iBitrate, !flag->value);
        SetEnabled(dwQuant, flag->value);
        return S_OK;
    }
    if (*name == "Resize Method") {
        CPSStaticEnumertorList* method = dynamic_cast<CPSStaticEnumertorList*>(changed);
        if (!method)
            return S_FALSE;
        HRESULT status = S_OK;
        const long value = method->GetValue(&status);
        // Without a readable value the three resize members stay as they were, unlike in the
        // profile rule below, where a failed read disables the switch.
        if (FAILED(status))
            return S_FALSE;
        // Every value but -1 counts as a resize method, 0 included.
        const bool enabled = value != -1;
        SetEnabled(bKeepAspectRatio, enabled);
        SetEnabled(iResize_width, enabled);
        SetEnabled(iResize_height, enabled);
        return S_OK;
    }
    if (*name == "Encoder Profile") {
        CPSStaticEnumertorList* chosenProfile = dynamic_cast<CPSStaticEnumertorList*>(changed);
        if (!chosenProfile)
            return S_FALSE;
        HRESULT status = S_OK;
        const long value = chosenProfile->GetValue(&status);
        // Only a profile value of 0 that was read successfully enables the quantizer switch. Its
        // value is not touched, so a switch that was on is still on after being disabled, and the
        // step below works with that value.
        SetEnabled(bUseQuant, SUCCEEDED(status) && value == 0);
        // Applies the quantizer rule again with the present switch.
        bUseQuant.NotifyChanged();
        return S_OK;
    }
    // A watched member whose name fits no rule is reported as not handled, which is not an error.
    return S_FALSE;
}

// ---- CFennorBECmVideoSettingWMV

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmVideoSettingWMV, "CFennorBECmVideoSettingWMV")

CPSPropertyMap& CFennorBECmVideoSettingWMV::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmVideoSettingWMV;
    AddResizeProperties<C>(map);
    // This switch is mapped but left out of the list in BuildList, so it has no list index.
    map.AddProperty<C>("bUseExternalEncoder", &C::bUseExternalEncoder);
    map.AddProperty<C>("iKFInterval", &C::iKFInterval);
    return map;
}

// {33564D57-0000-0010-8000-00AA00389B71}: the video media subtype of the FOURCC WMV3.
static constexpr GUID kWMV3Subtype = {0x33564D57, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// S_FALSE makes this codec start hidden. Its encoder id is a media subtype and not a filter id
// from ZUVOFilterAliasId as in the other codecs here: the characters W, M, V, 3 are the bytes 57
// 4D 56 33, which read as a little-endian number give 0x33564D57.
CFennorBECmVideoSettingWMV::CFennorBECmVideoSettingWMV()
    : CFennorBECmVideoResizeSettings("Windows media video encoder", 25934, "Windows media video encoder", 25935,
                                     S_FALSE, kWMV3Subtype)
{
    // The base constructor has already set up the bitrate and the resize switch, so only the key
    // frame interval is left to do here.
    InitKeyFrameInterval(iKFInterval);
    BuildList();
    WireResizeRule();
}

HRESULT CFennorBECmVideoSettingWMV::BuildList()
{
    // Six members, with the resize switch at index 0, which is also the chosen index after each
    // build.
    CPSDOM* const members[] = {&bResize, &bKeepAspectRatio, &iResize_width, &iResize_height, &iKFInterval, &iBitrate};
    SetShownMembers(members);
    return S_OK;
}

// ---- CFennorBECmVideoSettingMJPEG

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmVideoSettingMJPEG, "CFennorBECmVideoSettingMJPEG")

CPSPropertyMap& CFennorBECmVideoSettingMJPEG::BuildPropertyMap(CPSPropertyMap& map)
{
    AddResizeProperties<CFennorBECmVideoSettingMJPEG>(map);
    return map;
}

CFennorBECmVideoSettingMJPEG::CFennorBECmVideoSettingMJPEG()
    : CFennorBECmVideoResizeSettings("Windows MJPEG Compressor", 26150, "Windows MJPEG Compressor", 26151, S_OK,
                                     ZUVOFilterAliasId(ZUVOFilterAlias::MjpegVideoEncoder))
{
    // The list is built in the derived constructor because its content differs from codec to
    // codec; the base only supplies the members they share.
    BuildList();
    WireResizeRule();
}

HRESULT CFennorBECmVideoSettingMJPEG::BuildList()
{
    // The four resize members come first, as in the other codecs built on the resize base, so
    // indexes 0 to 3 mean the same in all of them. The bitrate follows at 4.
    CPSDOM* const members[] = {&bResize, &bKeepAspectRatio, &iResize_width, &iResize_height, &iBitrate};
    SetShownMembers(members);
    return S_OK;
}

// ---- CFennorBECmVideoSettingFLV

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmVideoSettingFLV, "CFennorBECmVideoSettingFLV")

CPSPropertyMap& CFennorBECmVideoSettingFLV::BuildPropertyMap(CPSPropertyMap& map)
{
    AddResizeProperties<CFennorBECmVideoSettingFLV>(map);
    return map;
}

CFennorBECmVideoSettingFLV::CFennorBECmVideoSettingFLV()
    : CFennorBECmVideoResizeSettings("FLV Compressor", 26132, "FLV Compressor", 26133, S_OK,
                                     ZUVOFilterAliasId(ZUVOFilterAlias::H263VideoEncoder))
{
    // This codec adds no members of its own: the resize switch, its dependants and the bitrate all
    // come from the base.
    BuildList();
    WireResizeRule();
}

HRESULT CFennorBECmVideoSettingFLV::BuildList()
{
    CPSDOM* const members[] = {&bResize, &bKeepAspectRatio, &iResize_width, &iResize_height, &iBitrate};
    SetShownMembers(members);
    return S_OK;
}

// ---- CFennorBECmVideoSettingMPEG1

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmVideoSettingMPEG1, "CFennorBECmVideoSettingMPEG1")

CPSPropertyMap& CFennorBECmVideoSettingMPEG1::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmVideoSettingMPEG1;
    AddResizeProperties<C>(map);
    map.AddProperty<C>("eDisplayAspectRatio", &C::eDisplayAspectRatio);
    return map;
}

// Uses the same encoder filter id as the MPEG2 settings below, so guidEncoder alone does not tell
// the two apart; the class does.
CFennorBECmVideoSettingMPEG1::CFennorBECmVideoSettingMPEG1()
    : CFennorBECmVideoResizeSettings("MPEG1 Video encoder", 26134, "MPEG1 Video encoder", 26135, S_OK,
                                     ZUVOFilterAliasId(ZUVOFilterAlias::Mpeg2VideoEncoder))
{
    BuildList();
    WireResizeRule();
}

HRESULT CFennorBECmVideoSettingMPEG1::BuildList()
{
    // The aspect ratio is put after the shared members, at index 5, which leaves the indexes of
    // the others as they are in the MJPEG and FLV lists.
    CPSDOM* const members[] = {&bResize,  &bKeepAspectRatio, &iResize_width, &iResize_height,
                               &iBitrate, &eDisplayAspectRatio};
    SetShownMembers(members);
    return S_OK;
}

// ---- CFennorBECmVideoSettingMPEG2

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmVideoSettingMPEG2, "CFennorBECmVideoSettingMPEG2")

CPSPropertyMap& CFennorBECmVideoSettingMPEG2::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmVideoSettingMPEG2;
    AddResizeProperties<C>(map);
    map.AddProperty<C>("eDisplayAspectRatio", &C::eDisplayAspectRatio);
    map.AddProperty<C>("eBRCMode", &C::eBRCMode);
    map.AddProperty<C>("iQuality", &C::iQuality);
    map.AddProperty<C>("interlaced", &C::interlaced);
    map.AddProperty<C>("iGOPSize", &C::iGOPSize);
    map.AddProperty<C>("iIPFrameDistance", &C::iIPFrameDistance);
    return map;
}

CFennorBECmVideoSettingMPEG2::CFennorBECmVideoSettingMPEG2()
    : CFennorBECmVideoResizeSettings("MPEG2 Video encoder", 26136, "MPEG2 Video encoder", 26137, S_OK,
                                     ZUVOFilterAliasId(ZUVOFilterAlias::Mpeg2VideoEncoder))
{
    BuildList();
    // The resize rule is the only one wired here: eBRCMode gets no dependants, so changing it does
    // not enable or disable iQuality or iBitrate.
    WireResizeRule();
}

HRESULT CFennorBECmVideoSettingMPEG2::BuildList()
{
    // Eleven members, indexes 0 to 10. The aspect ratio is last here although it is the first of
    // the added properties in the map: the two orders are independent, and an index must be taken
    // from this list.
    CPSDOM* const members[] = {&bResize,  &bKeepAspectRatio, &iResize_width, &iResize_height,
                               &iBitrate, &eBRCMode,         &iQuality,      &interlaced,
                               &iGOPSize, &iIPFrameDistance, &eDisplayAspectRatio};
    SetShownMembers(members);
    return S_OK;
}
