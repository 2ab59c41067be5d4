/*
 * Builds the audio codec chooser with its volume range and narrows its codec list to what a
 * container offers. A container code picks one row of a fixed table, the row sets the visibility
 * of the codec objects in vEncoders by class name, and the choice moves on if the active codec was
 * hidden by it. The inherited lock is held from the table lookup to the new choice, so the locked
 * list methods cannot run on a half-applied row.
 */
#include "settings/audio/FennorBECmAudioSettings.h"

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmAudioSettings, "CFennorBECmAudioSettings")

CPSPropertyMap& CFennorBECmAudioSettings::BuildPropertyMap(CPSPropertyMap& map)
{
    CPSCommonPropertyInfoFields::AddInfoProperties<CFennorBECmAudioSettings>(map, true);
    map.AddProperty<CFennorBECmAudioSettings>("vEncoders", &CFennorBECmAudioSettings::vEncoders);
    map.AddProperty<CFennorBECmAudioSettings>("bDirectStream", &CFennorBECmAudioSettings::bDirectStream);
    map.AddProperty<CFennorBECmAudioSettings>("iVolumeLevel", &CFennorBECmAudioSettings::iVolumeLevel);
    return map;
}

CFennorBECmAudioSettings::CFennorBECmAudioSettings()
{
    SetInfo("Audio Codec", 25762, "Sets the active audio codec.", 25763, S_OK, S_OK);
    // The numbers run value, default, maximum, minimum, step: the level starts at 100, and
    // SetNumberValue would take 0 to 500 and refuse 501.
    InitNumberProperty(iVolumeLevel, 100, 100, 500, 0, 1, "Set Volume Level", 25768,
                       "Use this value to set the Volume Level. To high values can result in Clipping.", 25769,
                       S_OK, S_OK);
}

CFennorBECmAudioSettings::~CFennorBECmAudioSettings() = default;

// Writes the present index back through the locked setter and hands on the setter's result.
HRESULT CFennorBECmAudioSettings::NotifyChanged()
{
    return SetChoice(static_cast<unsigned long>(GetChoice()));
}

namespace {

// The audio codecs whose visibility follows the container, in the order they are set.
constexpr const char* kContainerCodecs[] = {
    "CFennorBECmAudioSettingsLameEncoder", "CFennorBECmAudioSettingsAMREncoder",
    "CFennorBECmAudioSettingsOGGEncoder",  "CFennorBECmAudioSettingsAACEncoder",
    "CFennorBECmAudioSettingsG726Encoder", "CFennorBECmAudioSettingsWMAEncoder",
    "CFennorBECmAudioSettingsIMAADPCMEncoder",
};
constexpr size_t kContainerCodecCount = sizeof(kContainerCodecs) / sizeof(kContainerCodecs[0]);

// Per container code: which of the codecs above it shows.
struct ContainerCodecRule {
    long container;
    // Column i belongs to kContainerCodecs[i]. A codec added there needs a value in every row: a
    // missing last value becomes false and hides it.
    bool shown[kContainerCodecCount];
};
constexpr ContainerCodecRule kContainerRules[] = {
    {0, {true, true, true, true, true, true, true}},           // AVI
    {1, {false, false, false, false, false, true, false}},     // WMV
    {4, {true, true, true, true, true, true, false}},          // MP4
    {5, {false, true, false, true, false, false, false}},      // 3GPP
    {7, {false, false, false, true, false, false, false}},     // PSP
    {8, {false, false, false, false, true, false, true}},      // Nintendo
    {9, {true, true, true, true, true, true, true}},           // ASF
};

}  // namespace

HRESULT CFennorBECmAudioSettings::EnableEncodersForContainer(long containerCode)
{
    CAutoLock lock(m_lock);
    // No row has the code -1, so a pointer still at this fallback after the search means that no
    // rule matched.
    static constexpr ContainerCodecRule kShowAll = {-1, {true, true, true, true, true, true, true}};
    const ContainerCodecRule* rule = &kShowAll;
    for (const ContainerCodecRule& candidate : kContainerRules) {
        if (candidate.container == containerCode) {
            rule = &candidate;
            break;
        }
    }
    bool activeHidden = false;
    CPSDOM* active = vEncoders.Item(static_cast<unsigned long>(vEncoders.GetChoice()));
    for (size_t i = 0; i < kContainerCodecCount; ++i) {
        vEncoders.SetVisibleByName(kContainerCodecs[i], rule->shown[i], PSMatchMode::ClassName);
        // Code 1, for example, leaves only the WMA codec shown, so an active AAC codec sets the
        // flag and an active WMA codec does not.
        if (active && !rule->shown[i] && active->GetObjectClassName() == kContainerCodecs[i])
            activeHidden = true;
    }
    // The writers use the chosen codec whether it is shown or not: a codec the container hides
    // must not stay the active one. The first shown codec takes its place (none shown: no change).
    if (activeHidden) {
        for (unsigned long i = 0; i < vEncoders.Count(); ++i) {
            CPSCommonPropertyInfo* info = vEncoders.Item(i)->GetCommonPropertyInfo();
            // Compare with S_OK itself: a hidden codec answers S_FALSE, which SUCCEEDED would also
            // accept.
            if (info && info->IsVisible() == S_OK) {
                vEncoders.SetChoice(i);
                break;
            }
        }
    }
    return rule == &kShowAll ? E_INVALIDARG : S_OK;
}
