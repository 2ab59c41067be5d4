/*
 * Keeps the output file settings consistent with one another. The constructor gives the properties
 * their labels, starting values and defaults, builds the shown list and registers this object as
 * change handler on three properties. When one of those changes, OnChange works out which member
 * it is and either enables the frame rate, picks the 3GPP extension or hands over to
 * ApplyContainerRules. The container rules then read the container code and adjust extension,
 * two-pass switch, audio encoders and enabled states. Dependants have to be registered for this to
 * work, because OnChange ignores a property that has none.
 */
#include "settings/FennorBECmFileFormatSettings.h"

#include <string>

namespace {

// The display names by which the handler recognises its watched members.
const char kChangeFrameRateName[] = "Change frame rate";
// This name and the 3GPP one are not assigned in the constructor here, so they must equal the
// names those two properties report. With a differing spelling OnChange falls through to S_FALSE
// and the rules no longer run. The frame-rate name is shared with the constructor and cannot
// drift.
const char kContainerFormatName[] = "Container Format";
const char k3GPPSpecificationName[] = "3GPP Specification";

// One row of the container rules: the extension a container gives (null: unchanged) and
// whether it turns two-pass encoding off.
struct ContainerRule {
    long code;
    const char* fileExt;
    bool twoPassOff;
};

// MP4 and GPP3 have no row because ApplyContainerRules handles them and returns before it searches
// this table.
const ContainerRule kContainerRules[] = {
    {FennorBEContainer::AVI, "avi", false},     {FennorBEContainer::WMV, "wmv", true},
    {FennorBEContainer::MPEG1, "mpg", true},    {FennorBEContainer::MPEG2, "mpg", true},
    {FennorBEContainer::PSP, "psp", false},     {FennorBEContainer::Nintendo, "asf", true},
    {FennorBEContainer::ASF, "asf", false},
};

// The extensions under which MP4 files are written (with or without the dot, in any case): an
// MP4 container keeps one of these and otherwise takes "mp4", as the MP4 writer names its output
// file from this text.
bool IsMp4Extension(const std::string& text)
{
    // Drops one leading dot at most. The empty check comes first because an empty text has no dot
    // to test; it then matches nothing, so the caller falls back to "mp4". For example, ".M4V"
    // becomes "M4V", then "m4v", and is accepted.
    std::string ext = !text.empty() && text[0] == '.' ? text.substr(1) : text;
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return ext == "mp4" || ext == "m4v" || ext == "m4a";
}

// Sets value and defValue separately, so a switch can start in a state other than its default, as
// bChangeFrameRate does with false and true.
void SetBoolInfo(PROP_BOOL& property, const char* name, DWORD nameSID, const char* descr, DWORD descrSID,
                 bool value, bool defValue, long type)
{
    property.SetInfo(name, nameSID, descr, descrSID, S_OK, S_OK);
    property.value = value;
    property.defValue = defValue;
    property.lType = type;
}

}  // namespace

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmFileFormatSettings, "CFennorBECmFileFormatSettings")
CPSPropertyMap& CFennorBECmFileFormatSettings::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = CFennorBECmFileFormatSettings;
    // Each string is the name under which the member is mapped. The chosen list index, m_dwChoice,
    // has no entry here, unlike dwUserChoice in the profile classes.
    map.AddProperty<Self>("m_CmAudio", &Self::m_CmAudio);
    map.AddProperty<Self>("m_CmVideo", &Self::m_CmVideo);
    map.AddProperty<Self>("eContainerFormat", &Self::eContainerFormat);
    map.AddProperty<Self>("e3GPPSpecification", &Self::e3GPPSpecification);
    map.AddProperty<Self>("eResizeMode", &Self::eResizeMode);
    map.AddProperty<Self>("eImageEnhanceMode", &Self::eImageEnhanceMode);
    map.AddProperty<Self>("bChangeFrameRate", &Self::bChangeFrameRate);
    map.AddProperty<Self>("dFrameRate", &Self::dFrameRate);
    map.AddProperty<Self>("llSplittingSize", &Self::llSplittingSize);
    map.AddProperty<Self>("bTwoPassEncoding", &Self::bTwoPassEncoding);
    map.AddProperty<Self>("sFileExt", &Self::sFileExt);
    map.AddProperty<Self>("bMP4UseHintTracks", &Self::bMP4UseHintTracks);
    map.AddProperty<Self>("bMP4UseChapterSupport", &Self::bMP4UseChapterSupport);
    return map;
}

CFennorBECmFileFormatSettings::CFennorBECmFileFormatSettings()
{
    SetBoolInfo(bChangeFrameRate, kChangeFrameRateName, 25772,
                "Use input(source) video stream frame rate or change it.", 25773, false, true, 4);

    dFrameRate.SetInfo("Frame rate", 25774, "Destination frame rate.", 25775, S_OK, S_OK);
    dFrameRate.value = 25.0;
    dFrameRate.defValue = 25.0;
    dFrameRate.maxValue = 120.0;
    dFrameRate.minValue = 0.1;
    dFrameRate.step = 0.1;

    SetBoolInfo(bTwoPassEncoding, "Two pass encoding", 25770, "Two pass encoding mode", 25771, false, false, 3);
    sFileExt.Init("File extension", 25826, "File extension", 25827, S_FALSE, S_FALSE, "avi", "avi");
    SetBoolInfo(bMP4UseHintTracks, "Use hint tracks", 25828,
                "Set this value to on in order to support hint tracks. This is often necessary for streaming.",
                25829, false, false, 3);
    SetBoolInfo(bMP4UseChapterSupport, "Use chapter support", 25864,
                "Set this value to on in order to support chapters.", 25865, false, false, 3);

    BuildList();

    // OnChange returns S_FALSE for a property without dependants, so this registration is what
    // lets the frame-rate rule run at all, besides naming the member it affects.
    bChangeFrameRate.AddDependant(&dFrameRate);
    bChangeFrameRate.SetOnChangeHandler(this);
    // Matches the starting value false of bChangeFrameRate, giving the same state that OnChange
    // would set for it.
    dFrameRate.SetEnabled(false);

    eContainerFormat.AddDependant(&sFileExt);
    eContainerFormat.AddDependant(&bTwoPassEncoding);
    eContainerFormat.AddDependant(&e3GPPSpecification);
    eContainerFormat.AddDependant(&bMP4UseHintTracks);
    eContainerFormat.AddDependant(&bMP4UseChapterSupport);
    eContainerFormat.AddDependant(&m_CmVideo);
    eContainerFormat.AddDependant(&m_CmAudio);
    eContainerFormat.SetOnChangeHandler(this);

    e3GPPSpecification.AddDependant(&sFileExt);
    e3GPPSpecification.SetOnChangeHandler(this);
}

// Assigning the whole list makes a repeated call replace the entries instead of doubling them, but
// it also resets the choice to 0. The order defines the indexes: 13 entries, from 0 for video to
// 12 for two-pass encoding. The entries point at members of this object, so they hold only while
// it lives.
HRESULT CFennorBECmFileFormatSettings::BuildList()
{
    m_vList = {&m_CmVideo,         &m_CmAudio,         &eContainerFormat,      &eResizeMode,
               &eImageEnhanceMode, &e3GPPSpecification, &bMP4UseHintTracks,     &bMP4UseChapterSupport,
               &sFileExt,          &bChangeFrameRate,  &dFrameRate,            &llSplittingSize,
               &bTwoPassEncoding};
    m_dwDefaultIndex = 0;
    m_dwChoice = 0;
    return S_OK;
}

HRESULT CFennorBECmFileFormatSettings::SetChoice(unsigned long index)
{
    if (index >= Count())
        return E_FAIL;
    m_dwChoice = index;
    return S_OK;
}

HRESULT CFennorBECmFileFormatSettings::OnChange(CPSDOM* changedProperty, long /*code*/)
{
    if (!changedProperty)
        return E_POINTER;
    CPSCommonPropertyInfo* info = changedProperty->GetCommonPropertyInfo();
    CPSCommonPropertyDependencies* dependencies = changedProperty->GetDependencies();
    // The null tests must come before the dependant count is read. Objects lacking either
    // interface are ignored rather than treated as errors.
    if (!info || !dependencies || dependencies->GetDependantCount() == 0)
        return S_FALSE;

    // A member is recognised by its display name; the object must also be that member of this
    // settings object, so that a document whose members carry each other's names, or an object
    // from elsewhere, cannot apply another member's rules here.
    const std::string& name = info->GetName();
    if (name == kChangeFrameRateName) {
        if (changedProperty != &bChangeFrameRate)
            return S_FALSE;
        dFrameRate.SetEnabled(bChangeFrameRate.value);
        return S_OK;
    }
    if (name == kContainerFormatName) {
        if (changedProperty != &eContainerFormat)
            return S_FALSE;
        return ApplyContainerRules();
    }
    if (name == k3GPPSpecificationName) {
        if (changedProperty != &e3GPPSpecification)
            return S_FALSE;
        const long index = e3GPPSpecification.GetChoice();
        // Choices 2 and 3 give "3g2"; every other index, including a negative one, gives "3gp".
        sFileExt.SetValue(index == 2 || index == 3 ? "3g2" : "3gp");
        return S_OK;
    }
    return S_FALSE;
}

HRESULT CFennorBECmFileFormatSettings::ApplyContainerRules()
{
    // All three options are switched off first, so nothing stays enabled from the previous
    // container; the branches below reopen just what the new one supports.
    e3GPPSpecification.SetEnabled(false);
    bMP4UseHintTracks.SetEnabled(false);
    bMP4UseChapterSupport.SetEnabled(false);

    // Runs before the audio choice is read for the hint tracks below, so that test sees the choice
    // as it stands after the encoders were updated.
    m_CmAudio.EnableEncodersForContainer(eContainerFormat.GetValue(nullptr));

    const long code = eContainerFormat.GetValue(nullptr);
    if (code == FennorBEContainer::MP4) {
        // A user's "m4a" or "m4v" survives a switch to MP4, while "avi" left by an earlier
        // container is replaced by "mp4".
        if (!IsMp4Extension(sFileExt.GetValue()))
            sFileExt.SetValue("mp4");
        bMP4UseChapterSupport.SetEnabled(true);
        // Evaluated only when the container rules run; a later change of the audio choice alone
        // does not pass through this handler.
        if (m_CmAudio.GetChoice() == 2)
            bMP4UseHintTracks.SetEnabled(true);
        return S_OK;
    }
    if (code == FennorBEContainer::GPP3) {
        e3GPPSpecification.SetEnabled(true);
        return S_OK;
    }
    // Codes without a row leave extension and two-pass encoding untouched and still return S_OK.
    // Two-pass is only ever turned off here: going from AVI to WMV sets "wmv" and false, and going
    // back to AVI restores "avi" but leaves two-pass at false.
    for (const ContainerRule& rule : kContainerRules) {
        if (rule.code != code)
            continue;
        if (rule.fileExt)
            sFileExt.SetValue(rule.fileExt);
        if (rule.twoPassOff)
            bTwoPassEncoding.SetValue(false);
        break;
    }
    return S_OK;
}
