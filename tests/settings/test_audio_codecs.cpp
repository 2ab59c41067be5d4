// The audio codec settings: the picks of their value lists, their shown lists, the bitrate-mode
// rule of Ogg Vorbis and AAC, and what reading a document does to them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"

namespace {

// The tests create codecs by class name and read documents, both of which depend on the registered
// maps.
class AudioCodecSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterCodecClasses(); }
};

// Returns the number picked from the list, not its index. The status starts as E_FAIL, so the
// check also fails if GetValue leaves it unwritten. S_FALSE fails too: it marks a stored index
// outside the list, for which GetValue falls back to the default number.
long Pick(const CDSCFennorBECmLongVector& list)
{
    HRESULT status = E_FAIL;
    const long value = list.GetValue(&status);
    EXPECT_EQ(S_OK, status);
    return value;
}

// The pick of the shown value list with that display name; -1 when the codec shows none.
long ShownPick(CPSDOM& codec, const char* listName)
{
    CPSDOM* item = codec.GetStaticList()->FindItem(listName, 0, PSMatchMode::DisplayName);
    if (!item)
        return -1;
    // An item with the right name but another type records a failure here. The -1 returned then
    // cannot pass silently for a codec without that list.
    auto* list = dynamic_cast<CDSCFennorBECmLongVector*>(item);
    EXPECT_NE(nullptr, list);
    return list ? Pick(*list) : -1;
}

TEST_F(AudioCodecSettings, NewObjectsPickTheirDefaultNumbers)
{
    // The expected numbers are compared as the lists hold them, without converting units: AMR has
    // 12200 where MP3 has 128.
    struct Case {
        const char* className;
        long bitrate;     // -1: no bitrate list
        long sampleRate;  // -1: no sample-rate list
    };
    const Case kCases[] = {
        {"CFennorBECmAudioSettingsLameEncoder", 128, 44100},
        {"CFennorBECmAudioSettingsMpegLayer2Encoder", 128, 44100},
        {"CFennorBECmAudioSettingsOGGEncoder", 128, 44100},
        {"CFennorBECmAudioSettingsAACEncoder", 128, 32000},
        {"CFennorBECmAudioSettingsAMREncoder", 12200, -1},
        {"CFennorBECmAudioSettingsG726Encoder", 32, -1},
        {"CFennorBECmAudioSettingsIMAADPCMEncoder", 354, 44100},
        {"CFennorBECmAudioSettingsWMAEncoder", 128, 44100},
        {"CFennorBECmAudioSettingsPCMEncoder", -1, 44100},
        {"CFennorBECmAudioSettingsFLAC", -1, 44100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.className);
        // The caller owns the created object, so the unique_ptr frees it at the end of each round,
        // also when an ASSERT leaves the test early.
        std::unique_ptr<CPSDOM> object(CreateObjectByClassName(c.className));
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(PSObjectKind::SettingsGroup, object->GetObjectKind());
        ASSERT_NE(nullptr, object->GetCommonPropertyInfo());
        // S_OK and S_FALSE are both success codes, so the exact value has to be compared;
        // SUCCEEDED would accept either. A new codec starts hidden but changeable.
        EXPECT_EQ(S_FALSE, object->GetCommonPropertyInfo()->IsVisible());
        EXPECT_EQ(S_OK, object->GetCommonPropertyInfo()->IsChangeable());
        ASSERT_NE(nullptr, object->GetDependencies());
        EXPECT_EQ(0, object->GetDependencies()->GetDependantCount());
        ASSERT_NE(nullptr, object->GetStaticList());
        EXPECT_EQ(c.bitrate, ShownPick(*object, "Bitrate"));
        EXPECT_EQ(c.sampleRate, ShownPick(*object, "Samplerate"));
    }
}

TEST_F(AudioCodecSettings, EnumerationsKeepTheirOwnDefaults)
{
    CFennorBECmAudioSettingsLameEncoder mp3;
    EXPECT_EQ(1, mp3.eStereoMode.GetValue());  // Joint Stereo
    EXPECT_EQ(0, mp3.eBitrateMode.GetValue());  // CBR
    CFennorBECmAudioSettingsIMAADPCMEncoder adpcm;
    // 88 and 177 each occur twice, so a number does not identify one entry and the pick has to be
    // kept as an index. The default of 354 checked above is the last of the eight entries, index
    // 7.
    EXPECT_EQ((std::vector<long>{32, 64, 44, 88, 88, 177, 177, 354}), adpcm.vBitrate.vlValues);
    CFennorBECmAudioSettingsFLAC flac;
    // The FLAC settings carry the same name as the PCM settings, so the encoder id is what sets
    // them apart.
    EXPECT_EQ("PCM Encoder", flac.sName);
    EXPECT_EQ(0u, flac.dwNameSID);
    EXPECT_EQ(ZUVOFilterAliasId(ZUVOFilterAlias::FlacAudioEncoder), flac.guidEncoder);
}

TEST_F(AudioCodecSettings, ShownListsFollowTheirClassOrder)
{
    CFennorBECmAudioSettingsLameEncoder mp3;
    // The lists are compared by address: the shown items must be the codec's own members, not
    // copies, so a change made through the list reaches the codec.
    EXPECT_EQ((std::vector<CPSDOM*>{&mp3.eBitrateMode, &mp3.vBitrate, &mp3.vSampletrate, &mp3.eStereoMode}),
              ShownList(mp3));
    CFennorBECmAudioSettingsOGGEncoder ogg;
    EXPECT_EQ((std::vector<CPSDOM*>{&ogg.eBitrateMode, &ogg.vBitrate, &ogg.nQuality, &ogg.vSampletrate,
                                    &ogg.eStereoMode}),
              ShownList(ogg));
    CFennorBECmAudioSettingsAACEncoder aac;
    EXPECT_EQ((std::vector<CPSDOM*>{&aac.eBitrateMode, &aac.vBitrate, &aac.nQuality, &aac.vSampletrate,
                                    &aac.eStereoMode}),
              ShownList(aac));
    CFennorBECmAudioSettingsAMREncoder amr;
    EXPECT_EQ((std::vector<CPSDOM*>{&amr.vBitrate}), ShownList(amr));
    CFennorBECmAudioSettingsIMAADPCMEncoder adpcm;
    EXPECT_EQ((std::vector<CPSDOM*>{&adpcm.vBitrate, &adpcm.vSampletrate, &adpcm.eStereoMode}), ShownList(adpcm));
    CFennorBECmAudioSettingsWMAEncoder wma;
    EXPECT_EQ((std::vector<CPSDOM*>{&wma.vBitrate, &wma.vSampletrate, &wma.eStereoMode}), ShownList(wma));
    CFennorBECmAudioSettingsPCMEncoder pcm;
    EXPECT_EQ((std::vector<CPSDOM*>{&pcm.vSampletrate, &pcm.eStereoMode}), ShownList(pcm));

    // PCM shows two items, so 0 and 1 are the valid choices and 2 is the first index past the end.
    EXPECT_EQ(E_FAIL, pcm.SetChoice(2));
    EXPECT_EQ(S_OK, pcm.SetChoice(1));
    EXPECT_EQ(1, pcm.GetChoice());
    EXPECT_EQ(E_NOTIMPL, pcm.SetDefaultChoice(0));
}

// The bitrate-mode rule, alike in Ogg Vorbis and AAC.
template <class T>
void CheckBitrateModeRule()
{
    T codec;
    // Until a mode is selected, the rule has not run and both members are enabled.
    EXPECT_TRUE(IsEnabled(codec.vBitrate));
    EXPECT_TRUE(IsEnabled(codec.nQuality));
    struct Step {
        long mode;
        bool bitrate;
        bool quality;
    };
    // Modes 0 and 1 leave the bitrate enabled, mode 3 the quality, and mode 2 neither. Mode 3
    // comes a second time right after mode 0, so both flags have to flip, and mode 1 then flips
    // them back.
    for (const Step& step : {Step{3, false, true}, Step{2, false, false}, Step{0, true, false}, Step{3, false, true},
                             Step{1, true, false}}) {
        // Selecting the value is enough to run the rule; no separate Notify call is made here.
        ASSERT_EQ(S_OK, codec.eBitrateMode.SelectByValue(step.mode));
        EXPECT_EQ(step.bitrate, IsEnabled(codec.vBitrate)) << step.mode;
        EXPECT_EQ(step.quality, IsEnabled(codec.nQuality)) << step.mode;
    }
    // Another changed object reaches no rule.
    codec.nQuality.SetEnabled(true);
    // The last step left mode 1, under which quality is disabled. Enabling it by hand makes a
    // marker: had either of these calls run the rule, it would be disabled again.
    EXPECT_EQ(S_FALSE, codec.eBitrateMode.Notify(&codec.eStereoMode));
    EXPECT_EQ(S_FALSE, codec.eBitrateMode.Notify(&codec.vBitrate));
    EXPECT_EQ(E_POINTER, static_cast<CPSCommonPropertyDependencies&>(codec.eBitrateMode).Notify(nullptr));
    EXPECT_TRUE(IsEnabled(codec.nQuality));
    // The mode's own notification does run the rule, which disables quality for mode 1 and so
    // clears the marker.
    EXPECT_EQ(S_OK, codec.eBitrateMode.Notify(&codec.eBitrateMode));
    EXPECT_FALSE(IsEnabled(codec.nQuality));
}

TEST_F(AudioCodecSettings, BitrateModeDecidesBetweenBitrateAndQuality)
{
    // An ASSERT that fails inside the helper leaves just the helper, so the AAC check still runs
    // after a failed Ogg Vorbis check.
    CheckBitrateModeRule<CFennorBECmAudioSettingsOGGEncoder>();
    CheckBitrateModeRule<CFennorBECmAudioSettingsAACEncoder>();

    // MP3 has no such rule.
    CFennorBECmAudioSettingsLameEncoder mp3;
    // Mode 2 disables the bitrate in Ogg Vorbis and AAC, which makes it a telling value for a
    // codec that must not react.
    ASSERT_EQ(S_OK, mp3.eBitrateMode.SelectByValue(2));
    EXPECT_TRUE(IsEnabled(mp3.vBitrate));
}

TEST_F(AudioCodecSettings, ReadingADocumentKeepsWhatItDoesNotCarry)
{
    // No nQuality element: the constructed quality stays.
    CFennorBECmAudioSettingsOGGEncoder original;
    // 40 differs from the constructed 100, so finding 100 after loading shows that the value came
    // from the constructor and not from the saved object.
    original.nQuality.value = 40;
    std::string text = SaveText(original);
    const size_t from = text.find("<nQuality ");
    // Adding 2 takes the closing "/>" along, which leaves the rest of the document well formed.
    text.erase(from, text.find("/>", from) + 2 - from);
    auto ogg = LoadText<CFennorBECmAudioSettingsOGGEncoder>(text);
    ASSERT_NE(nullptr, ogg);
    EXPECT_EQ(100, ogg->nQuality.value);

    // A loaded codec still follows its bitrate mode.
    ASSERT_EQ(S_OK, ogg->eBitrateMode.SelectByValue(3));
    EXPECT_FALSE(IsEnabled(ogg->vBitrate));

    CFennorBECmAudioSettingsWMAEncoder wma;
    wma.bUseExternalEncoder = true;
    // The stored choice is an index: entry 3 of the WMA bitrate list is 32, and the same index
    // must give that number after loading.
    wma.vBitrate.lUserChoice = 3;
    auto wmaRead = LoadText<CFennorBECmAudioSettingsWMAEncoder>(SaveText(wma));
    ASSERT_NE(nullptr, wmaRead);
    EXPECT_TRUE(wmaRead->bUseExternalEncoder);
    EXPECT_EQ(32, wmaRead->vBitrate.GetValue());

    // A stored attribute the class does not have is not read.
    auto pcm = LoadText<CFennorBECmAudioSettingsPCMEncoder>(
        "<CFennorBECmAudioSettingsPCMEncoder guidEncoder=\"{00000034-EEF4-493D-97C5-0D0E484C565D}\" "
        "sName=\"PCM Encoder\" />");
    ASSERT_NE(nullptr, pcm);
    // Saving the object again shows that the unknown attribute was dropped, not carried along. The
    // document has no sample-rate element either, so 44100 is the constructed pick.
    EXPECT_EQ(std::string::npos, SaveText(*pcm).find("guidEncoder"));
    EXPECT_EQ(44100, pcm->vSampletrate.GetValue());
}

TEST_F(AudioCodecSettings, StoredPicksOutsideTheListsFallBack)
{
    CFennorBECmAudioSettingsLameEncoder original;
    std::string text = SaveText(original);
    // The quotes belong to the search text, so "7" cannot match inside a longer number such as
    // "17". Both indices become 99, which lies past the end of either list.
    for (const char* from : {"lUserChoice=\"11\"", "lUserChoice=\"7\""}) {
        const size_t at = text.find(from);
        ASSERT_NE(std::string::npos, at);
        text.replace(at, std::string(from).size(), "lUserChoice=\"99\"");
    }
    auto mp3 = LoadText<CFennorBECmAudioSettingsLameEncoder>(text);
    ASSERT_NE(nullptr, mp3);
    // The status starts as S_OK here, so S_FALSE has to come from GetValue. The caller gets a
    // usable default number and can still see that the stored index was not valid.
    HRESULT status = S_OK;
    EXPECT_EQ(128, mp3->vBitrate.GetValue(&status));
    EXPECT_EQ(S_FALSE, status);
    EXPECT_EQ(44100, mp3->vSampletrate.GetValue(&status));
    EXPECT_EQ(S_FALSE, status);
}

}  // namespace
