/*
 * Builds the settings objects of the audio codecs so that a new object is complete once its
 * constructor ends. Each concrete constructor hands its texts, and an encoder ID where it has one,
 * up to its base, fills its number lists, and then calls BuildList to choose the members that are
 * shown. What persists is decided separately in BuildPropertyMap, so a field such as guidEncoder
 * can be stored without being shown. Ogg Vorbis and AAC take one more step: they wire a rule that
 * enables or disables bitrate and quality when the bitrate mode changes.
 */
#include "settings/audio/FennorBECmAudioCodecSettings.h"

namespace {

// Bitrates in kbit/s of MP3, MPEG layer II and AAC.
constexpr std::initializer_list<long> kMp3Bitrates = {8,  16,  24,  32,  40,  48,  56,  64,  80,
                                                      96, 112, 128, 144, 160, 192, 224, 256, 320};

// Common body of the bitrate and sample-rate setup. The index argument is a position in values,
// not one of the numbers: index 11 with kMp3Bitrates selects 128.
void InitValueList(CDSCFennorBECmLongVector& list, const char* name, DWORD nameSID, const char* descr,
                   DWORD descrSID, std::initializer_list<long> values, long index)
{
    list.SetInfo(name, nameSID, descr, descrSID, S_OK, S_OK);
    // Copies the numbers, so a braced list at the call may end with the call. It also replaces
    // earlier contents, which lets a derived constructor fill a list again that its base has
    // already filled.
    list.vlValues.assign(values.begin(), values.end());
    // The sign is tested before the cast, because a negative long would turn into a huge size_t.
    // An index outside the list, or any index with an empty list, leaves both stored indexes as
    // they were.
    if (index >= 0 && static_cast<size_t>(index) < list.vlValues.size()) {
        list.lUserChoice = index;
        // Holds an index like lUserChoice, so a new list starts with its default chosen.
        list.lDeafultValue = index;
    }
}

// {00000161-0000-0010-8000-00AA00389B71}: the media subtype of Windows Media Audio.
constexpr GUID kWMAudioV2Subtype = {0x00000161, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

}  // namespace

// ---- CFennorBECmAudioCodecSettings

CFennorBECmAudioCodecSettings::CFennorBECmAudioCodecSettings(const char* name, DWORD nameSID, const char* descr,
                                                             DWORD descrSID)
    : CPSCommonPropertyInfoFields(S_FALSE, S_OK)
{
    // S_FALSE, where the number lists pass S_OK, makes a new codec object start hidden.
    SetInfo(name, nameSID, descr, descrSID, S_FALSE, S_OK);
}

void CFennorBECmAudioCodecSettings::InitBitrates(CDSCFennorBECmLongVector& list, std::initializer_list<long> values,
                                                 long index)
{
    InitValueList(list, "Bitrate", 25908, "Set bitrate for audio stream.", 25909, values, index);
}

void CFennorBECmAudioCodecSettings::InitSampleRates(CDSCFennorBECmLongVector& list,
                                                    std::initializer_list<long> values, long index)
{
    InitValueList(list, "Samplerate", 25910, "Set sample rate for audio stream.", 25911, values, index);
}

void CFennorBECmAudioCodecSettings::InitStandardSampleRates(CDSCFennorBECmLongVector& list)
{
    // Index 7 is 44100 Hz.
    InitSampleRates(list, {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}, 7);
}

// ---- CFennorBECmAudioBitrateControlSettings

CFennorBECmAudioBitrateControlSettings::CFennorBECmAudioBitrateControlSettings(const char* name, DWORD nameSID,
                                                                               const char* descr, DWORD descrSID,
                                                                               const GUID& encoder)
    : CFennorBECmAudioCodecSettings(name, nameSID, descr, descrSID), guidEncoder(encoder)
{
    // Gives every codec with a bitrate mode the standard rates. vBitrate stays unfilled here, so
    // each concrete constructor has to supply its own numbers.
    InitStandardSampleRates(vSampletrate);
}

// ---- CFennorBECmAudioQualitySettings

CFennorBECmAudioQualitySettings::CFennorBECmAudioQualitySettings(const char* name, DWORD nameSID, const char* descr,
                                                                 DWORD descrSID, const GUID& encoder,
                                                                 int minimumQuality)
    : CFennorBECmAudioBitrateControlSettings(name, nameSID, descr, descrSID, encoder)
{
    // Only the minimum differs between codecs: Ogg Vorbis passes 10 and AAC passes 1.
    InitNumberProperty(nQuality, 100, 100, 100, minimumQuality, 1, "Quality (%%)", 25922,
                       "Sets output quality in dependency of source material. Choose 100 %% for best quality.", 25923,
                       S_OK, S_OK);
}

// Makes this object the handler for changes of eBitrateMode, with vBitrate and nQuality as the
// members that depend on it; OnChange below holds the rule itself.
void CFennorBECmAudioQualitySettings::WireBitrateModeRule()
{
    WatchMembers(eBitrateMode, {&vBitrate, &nQuality}, this);
}

// Sets the enabled state of bitrate and quality from the current bitrate mode. At most one of the
// two is enabled afterwards; their values are not touched, so a number entered earlier is still
// there when its mode returns. The result is S_OK when the rule was applied, S_FALSE when the
// change was not of the bitrate mode, and E_POINTER for null.
HRESULT CFennorBECmAudioQualitySettings::OnChange(CPSDOM* changed, long)
{
    if (!changed)
        return E_POINTER;
    const std::string* name = nullptr;
    // name is read only when IsWatchedMember succeeded; the order of the two tests matters because
    // the pointer starts as null. The text compared is the mode's name, so it has to change
    // together with that name.
    if (!IsWatchedMember(changed, &name) || *name != "Bitrate control mode")
        return S_FALSE;
    switch (eBitrateMode.GetValue(nullptr)) {
    case 3:  // QBR
        nQuality.SetEnabled(true);
        vBitrate.SetEnabled(false);
        break;
    // Neither number applies in this mode, so both are disabled.
    case 2:  // VBR
        nQuality.SetEnabled(false);
        vBitrate.SetEnabled(false);
        break;
    // Also takes any value other than 2 and 3, so an unknown mode leaves the bitrate editable.
    default:  // CBR, ABR
        vBitrate.SetEnabled(true);
        nQuality.SetEnabled(false);
        break;
    }
    return S_OK;
}

// Shared by the BuildList overrides of Ogg Vorbis and AAC. Both bitrate and quality are in the
// list whatever the mode is; OnChange only enables or disables them.
void CFennorBECmAudioQualitySettings::BuildQualityList()
{
    CPSDOM* const members[] = {&eBitrateMode, &vBitrate, &nQuality, &vSampletrate, &eStereoMode};
    SetShownMembers(members);
}

// ---- CFennorBECmAudioSettingsLameEncoder

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmAudioSettingsLameEncoder, "CFennorBECmAudioSettingsLameEncoder")

CPSPropertyMap& CFennorBECmAudioSettingsLameEncoder::BuildPropertyMap(CPSPropertyMap& map)
{
    // The concrete class is the template argument because the inherited fields have to be entered
    // in that class's own map.
    AddBitrateControlProperties<CFennorBECmAudioSettingsLameEncoder>(map);
    return map;
}

CFennorBECmAudioSettingsLameEncoder::CFennorBECmAudioSettingsLameEncoder()
    : CFennorBECmAudioBitrateControlSettings("Lame Mp3 encoder", 25886, "Lame MP3(Layer III) audio encoder", 25887,
                                             ZUVOFilterAliasId(ZUVOFilterAlias::LameMp3Encoder))
{
    // Index 11 is 128 kbit/s.
    InitBitrates(vBitrate, kMp3Bitrates, 11);
    // Called from the concrete constructor, since a virtual call made while a base is still being
    // constructed would not reach this class's override.
    BuildList();
}

HRESULT CFennorBECmAudioSettingsLameEncoder::BuildList()
{
    CPSDOM* const members[] = {&eBitrateMode, &vBitrate, &vSampletrate, &eStereoMode};
    SetShownMembers(members);
    return S_OK;
}

// ---- CFennorBECmAudioSettingsMpegLayer2Encoder

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmAudioSettingsMpegLayer2Encoder, "CFennorBECmAudioSettingsMpegLayer2Encoder")

CPSPropertyMap& CFennorBECmAudioSettingsMpegLayer2Encoder::BuildPropertyMap(CPSPropertyMap& map)
{
    AddBitrateControlProperties<CFennorBECmAudioSettingsMpegLayer2Encoder>(map);
    return map;
}

CFennorBECmAudioSettingsMpegLayer2Encoder::CFennorBECmAudioSettingsMpegLayer2Encoder()
    : CFennorBECmAudioBitrateControlSettings("Layer II Mpeg audio encoder", 26160, "Layer II Mpeg audio encoder",
                                             26161, ZUVOFilterAliasId(ZUVOFilterAlias::MpegAudioEncoder))
{
    // Same table and starting bitrate as the MP3 encoder, so a change to kMp3Bitrates affects this
    // codec and AAC too.
    InitBitrates(vBitrate, kMp3Bitrates, 11);
    BuildList();
}

HRESULT CFennorBECmAudioSettingsMpegLayer2Encoder::BuildList()
{
    CPSDOM* const members[] = {&eBitrateMode, &vBitrate, &vSampletrate, &eStereoMode};
    SetShownMembers(members);
    return S_OK;
}

// ---- CFennorBECmAudioSettingsOGGEncoder

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmAudioSettingsOGGEncoder, "CFennorBECmAudioSettingsOGGEncoder")

CPSPropertyMap& CFennorBECmAudioSettingsOGGEncoder::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmAudioSettingsOGGEncoder;
    AddBitrateControlProperties<C>(map);
    // Added here because the shared helper covers only the fields of the bitrate control base,
    // which has no quality.
    map.AddProperty<C>("nQuality", &C::nQuality);
    return map;
}

CFennorBECmAudioSettingsOGGEncoder::CFennorBECmAudioSettingsOGGEncoder()
    : CFennorBECmAudioQualitySettings("OGG encoder", 25882, "OGG audio encoder", 25883,
                                      ZUVOFilterAliasId(ZUVOFilterAlias::VorbisAudioEncoder), 10)
{
    // Matches the MP3 table but stops at 256, so index 11 is again 128 kbit/s.
    InitBitrates(vBitrate, {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256}, 11);
    BuildList();
    // Comes after BuildList, since the rule is to be wired only once the list exists.
    WireBitrateModeRule();
}

HRESULT CFennorBECmAudioSettingsOGGEncoder::BuildList()
{
    BuildQualityList();
    return S_OK;
}

// ---- CFennorBECmAudioSettingsAACEncoder

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmAudioSettingsAACEncoder, "CFennorBECmAudioSettingsAACEncoder")

CPSPropertyMap& CFennorBECmAudioSettingsAACEncoder::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmAudioSettingsAACEncoder;
    AddBitrateControlProperties<C>(map);
    map.AddProperty<C>("nQuality", &C::nQuality);
    return map;
}

CFennorBECmAudioSettingsAACEncoder::CFennorBECmAudioSettingsAACEncoder()
    : CFennorBECmAudioQualitySettings("AAC encoder", 25888, "AAC audio encoder", 25889,
                                      ZUVOFilterAliasId(ZUVOFilterAlias::AacAudioEncoder), 1)
{
    InitBitrates(vBitrate, kMp3Bitrates, 11);
    // Replaces the standard rates that the base constructor put in, adding 7350 Hz below them and
    // 64000 to 96000 Hz above.
    InitSampleRates(vSampletrate,
                    {7350, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000}, 7);
    BuildList();
    WireBitrateModeRule();
}

HRESULT CFennorBECmAudioSettingsAACEncoder::BuildList()
{
    BuildQualityList();
    return S_OK;
}

// ---- CFennorBECmAudioSettingsAMREncoder

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmAudioSettingsAMREncoder, "CFennorBECmAudioSettingsAMREncoder")

CPSPropertyMap& CFennorBECmAudioSettingsAMREncoder::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmAudioSettingsAMREncoder;
    // This codec derives directly from the common base, so it enters its fields one by one; it has
    // no bitrate mode, sample rate or stereo mode to store.
    CPSCommonPropertyInfoFields::AddInfoProperties<C>(map, true);
    map.AddProperty<C>("guidEncoder", &C::guidEncoder);
    map.AddProperty<C>("vBitrate", &C::vBitrate);
    return map;
}

CFennorBECmAudioSettingsAMREncoder::CFennorBECmAudioSettingsAMREncoder()
    : CFennorBECmAudioCodecSettings("AMR encoder", 25884, "AMR speech audio encoder", 25885),
      guidEncoder(ZUVOFilterAliasId(ZUVOFilterAlias::AmrAudioEncoder))
{
    // In bit/s, unlike the kbit/s of the MP3 table; index 7 is the highest rate, 12200. Code that
    // reads vBitrate across codecs has to allow for the different unit.
    InitBitrates(vBitrate, {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200}, 7);
    BuildList();
}

HRESULT CFennorBECmAudioSettingsAMREncoder::BuildList()
{
    CPSDOM* const members[] = {&vBitrate};
    SetShownMembers(members);
    return S_OK;
}

// ---- CFennorBECmAudioSettingsG726Encoder

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmAudioSettingsG726Encoder, "CFennorBECmAudioSettingsG726Encoder")

CPSPropertyMap& CFennorBECmAudioSettingsG726Encoder::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmAudioSettingsG726Encoder;
    CPSCommonPropertyInfoFields::AddInfoProperties<C>(map, true);
    map.AddProperty<C>("guidEncoder", &C::guidEncoder);
    map.AddProperty<C>("vBitrate", &C::vBitrate);
    return map;
}

CFennorBECmAudioSettingsG726Encoder::CFennorBECmAudioSettingsG726Encoder()
    : CFennorBECmAudioCodecSettings("G726 encoder", 25892, "G726 speech audio encoder", 25893),
      guidEncoder(ZUVOFilterAliasId(ZUVOFilterAlias::G726AudioCodec))
{
    // A single bitrate, so index 0 is the only one that passes the range test in InitValueList.
    InitBitrates(vBitrate, {32}, 0);
    BuildList();
}

HRESULT CFennorBECmAudioSettingsG726Encoder::BuildList()
{
    CPSDOM* const members[] = {&vBitrate};
    SetShownMembers(members);
    return S_OK;
}

// ---- CFennorBECmAudioSettingsIMAADPCMEncoder

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmAudioSettingsIMAADPCMEncoder, "CFennorBECmAudioSettingsIMAADPCMEncoder")

CPSPropertyMap& CFennorBECmAudioSettingsIMAADPCMEncoder::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmAudioSettingsIMAADPCMEncoder;
    CPSCommonPropertyInfoFields::AddInfoProperties<C>(map, true);
    map.AddProperty<C>("guidEncoder", &C::guidEncoder);
    map.AddProperty<C>("vBitrate", &C::vBitrate);
    map.AddProperty<C>("vSampletrate", &C::vSampletrate);
    map.AddProperty<C>("eStereoMode", &C::eStereoMode);
    return map;
}

CFennorBECmAudioSettingsIMAADPCMEncoder::CFennorBECmAudioSettingsIMAADPCMEncoder()
    : CFennorBECmAudioCodecSettings("IMA ADPCM encoder", 26088, "ZUVO IMA ADPCM encoder", 26089),
      guidEncoder(ZUVOFilterAliasId(ZUVOFilterAlias::G726AudioCodec))
{
    // The numbers are not ascending, and 88 and 177 occur twice, so only the position identifies
    // an entry; a search by number could not tell the twins apart. Index 7 is the last entry, 354.
    InitBitrates(vBitrate, {32, 64, 44, 88, 88, 177, 177, 354}, 7);
    // Index 3 is 44100 Hz, the highest of the four rates.
    InitSampleRates(vSampletrate, {8000, 11025, 22050, 44100}, 3);
    BuildList();
}

HRESULT CFennorBECmAudioSettingsIMAADPCMEncoder::BuildList()
{
    CPSDOM* const members[] = {&vBitrate, &vSampletrate, &eStereoMode};
    SetShownMembers(members);
    return S_OK;
}

// ---- CFennorBECmAudioSettingsWMAEncoder

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmAudioSettingsWMAEncoder, "CFennorBECmAudioSettingsWMAEncoder")

CPSPropertyMap& CFennorBECmAudioSettingsWMAEncoder::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmAudioSettingsWMAEncoder;
    CPSCommonPropertyInfoFields::AddInfoProperties<C>(map, true);
    map.AddProperty<C>("guidEncoder", &C::guidEncoder);
    // Persisted, but left out of BuildList, so the flag travels with the document without
    // appearing among the shown members.
    map.AddProperty<C>("bUseExternalEncoder", &C::bUseExternalEncoder);
    map.AddProperty<C>("vBitrate", &C::vBitrate);
    map.AddProperty<C>("vSampletrate", &C::vSampletrate);
    map.AddProperty<C>("eStereoMode", &C::eStereoMode);
    return map;
}

CFennorBECmAudioSettingsWMAEncoder::CFennorBECmAudioSettingsWMAEncoder()
    : CFennorBECmAudioCodecSettings("Windows Media Audio encoder", 25890, "Windows Media Audio encoder", 25891),
      guidEncoder(kWMAudioV2Subtype)
{
    // This table has its own steps, such as 20 and no 24, so indexes do not carry over from the
    // MP3 table: 128 kbit/s is at index 9 here and at 11 there.
    InitBitrates(vBitrate, {8, 16, 20, 32, 40, 48, 64, 80, 96, 128, 160, 192, 256, 320}, 9);
    InitStandardSampleRates(vSampletrate);
    BuildList();
}

HRESULT CFennorBECmAudioSettingsWMAEncoder::BuildList()
{
    CPSDOM* const members[] = {&vBitrate, &vSampletrate, &eStereoMode};
    SetShownMembers(members);
    return S_OK;
}

// ---- CFennorBECmAudioSettingsPCMEncoder

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmAudioSettingsPCMEncoder, "CFennorBECmAudioSettingsPCMEncoder")

CPSPropertyMap& CFennorBECmAudioSettingsPCMEncoder::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmAudioSettingsPCMEncoder;
    CPSCommonPropertyInfoFields::AddInfoProperties<C>(map, true);
    // Neither an encoder ID nor a bitrate is stored, because this class has no such fields.
    map.AddProperty<C>("vSampletrate", &C::vSampletrate);
    map.AddProperty<C>("eStereoMode", &C::eStereoMode);
    return map;
}

CFennorBECmAudioSettingsPCMEncoder::CFennorBECmAudioSettingsPCMEncoder()
    : CFennorBECmAudioCodecSettings("PCM Encoder", 26154, "PCM Encoder", 26155)
{
    InitStandardSampleRates(vSampletrate);
    BuildList();
}

HRESULT CFennorBECmAudioSettingsPCMEncoder::BuildList()
{
    CPSDOM* const members[] = {&vSampletrate, &eStereoMode};
    SetShownMembers(members);
    return S_OK;
}

// ---- CFennorBECmAudioSettingsFLAC

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmAudioSettingsFLAC, "CFennorBECmAudioSettingsFLAC")

CPSPropertyMap& CFennorBECmAudioSettingsFLAC::BuildPropertyMap(CPSPropertyMap& map)
{
    using C = CFennorBECmAudioSettingsFLAC;
    CPSCommonPropertyInfoFields::AddInfoProperties<C>(map, true);
    map.AddProperty<C>("guidEncoder", &C::guidEncoder);
    map.AddProperty<C>("vSampletrate", &C::vSampletrate);
    map.AddProperty<C>("eStereoMode", &C::eStereoMode);
    return map;
}

CFennorBECmAudioSettingsFLAC::CFennorBECmAudioSettingsFLAC()
    : CFennorBECmAudioCodecSettings("PCM Encoder", 0, "PCM Encoder", 0),
      guidEncoder(ZUVOFilterAliasId(ZUVOFilterAlias::FlacAudioEncoder))
{
    // Index 2 is 44100 Hz. The list is shorter than the standard one but reaches 96000 Hz.
    InitSampleRates(vSampletrate, {22050, 32000, 44100, 48000, 96000}, 2);
    BuildList();
}

HRESULT CFennorBECmAudioSettingsFLAC::BuildList()
{
    // No bitrate is offered: FLAC is lossless, so its data rate follows from the material. The
    // encoder ID is persisted but not shown.
    CPSDOM* const members[] = {&vSampletrate, &eStereoMode};
    SetShownMembers(members);
    return S_OK;
}
