/*
 * Defines six enumerations, each an object that owns its entries as members and remembers a
 * default and a chosen position among them. CFennorBENotifyingEnumeration joins the base faces and
 * CFennorBEIndexedChoice adds the two indexes; four classes build on that pair, the bitrate mode
 * keeps index fields of its own, and the stereo mode takes the faces directly. A new choice goes
 * through SetChoice to StoreChoice, along with the dependency part that tells the owner, or null
 * where there is none. BuildList has to fill the list before a position means anything, and the
 * constructors call it.
 */
#pragma once
// The enumerations of the file format settings (container format, 3GPP flavour, resize mode,
// image-enhance mode) and of the audio codec settings (bitrate mode, stereo mode).
#include <windows.h>

#include "base/PSProperties.h"
#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"
#include "settings/PSStaticEnumertorList.h"

// Container codes: the values of the CPropContainerFormat entries.
namespace FennorBEContainer {
// The entries of CPropContainerFormat repeat these codes as plain numbers, so a code changed here
// has to be changed there as well.
constexpr long AVI = 0;
constexpr long WMV = 1;
constexpr long MPEG1 = 2;
constexpr long MPEG2 = 3;
constexpr long MP4 = 4;
constexpr long GPP3 = 5;
// The codes skip 6: 3GPP has 5 and PSP has 7, and no container entry carries the number between
// them. Code that walks the range must not expect an entry for each number.
constexpr long PSP = 7;
constexpr long Nintendo = 8;
constexpr long ASF = 9;
constexpr long FLV = 10;
constexpr long VCD = 11;
constexpr long SVCD = 12;
constexpr long MVCD = 13;
constexpr long DVD = 14;
constexpr long MPEG2TS = 15;
constexpr long MPEGTSHD = 16;
// The audio containers are numbered from 100, apart from the others, which end at 16. These are
// codes and not positions: AudioMP3 is 100 but stands at index 10 of the shown list.
constexpr long AudioMP3 = 100;
constexpr long AudioMPA = 101;
constexpr long AudioOGG = 102;
constexpr long AudioWMA = 103;
constexpr long AudioWave = 104;
constexpr long AudioMP4 = 105;
constexpr long AudioFLAC = 106;
}  // namespace FennorBEContainer

// What the enumerations with a description and a change notification share: the faces and
// what CPSDOM reports of them. The dependency part tells the owner's handler of a new choice.
class CFennorBENotifyingEnumeration : public CPSDOM,
                                      public CPSStaticEnumertorList,
                                      public CPSCommonPropertyInfoFields,
                                      public CPSCommonPropertyDependencies {
public:
    // Copying is ruled out because m_vList holds addresses of the object's own entries; a
    // memberwise copy would list the entries of the original and dangle once that was destroyed.
    CFennorBENotifyingEnumeration(const CFennorBENotifyingEnumeration&) = delete;
    CFennorBENotifyingEnumeration& operator=(const CFennorBENotifyingEnumeration&) = delete;

    // The getters hand out this same object as one of its bases. What they return is therefore
    // valid only while the enumeration lives, and a change made through one face shows in the
    // others.
    CPSStaticListBase* GetStaticList() override { return this; }
    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::Enumeration; }
    CPSCommonPropertyDependencies* GetDependencies() override { return this; }
    // Announces the present choice again.
    HRESULT NotifyChanged() override { return Notify(this); }

protected:
    // Only derived classes can construct it. Their constructors then set the description with
    // SetInfo and fill the list with BuildList.
    CFennorBENotifyingEnumeration() : CPSCommonPropertyInfoFields(S_OK, S_OK) {}
    // Stores index as the choice and tells the handler when it changed.
    HRESULT StoreUserChoice(DWORD& choice, unsigned long index) { return StoreChoice(choice, index, this, this); }
};

// The default and the chosen index of an enumeration, stored as dwDefPropIndex and dwUserChoice,
// over the faces that Faces gives; Faces::StoreUserChoice stores a new choice.
template <class Faces>
class CFennorBEIndexedChoice : public Faces {
public:
    // Both getters answer a position in m_vList, not a code. To get the code a caller has to take
    // the entry at that position: for the container format, 8 leads to ASF, whose code is 9.
    long GetDefaultChoice() override { return static_cast<long>(dwDefPropIndex); }
    long GetChoice() override { return static_cast<long>(dwUserChoice); }
    // The field is passed by reference, so the base can compare and store it without knowing where
    // it is declared. The this-> is required: Faces is a template parameter, and without it the
    // compiler would not look for StoreUserChoice in that base.
    HRESULT SetChoice(unsigned long index) override { return this->StoreUserChoice(dwUserChoice, index); }

    // Unsigned, so there is no negative value for "nothing chosen"; 0 already means the first
    // entry. The four classes built on this template set both fields again in BuildList.
    DWORD dwDefPropIndex = 0;
    DWORD dwUserChoice = 0;

protected:
    using Faces::Faces;
    // Replaces the shown list and sets the default and the chosen index to defaultIndex.
    template <size_t N>
    void SetEntries(PROP_ENUM_ENTRY* const (&entries)[N], DWORD defaultIndex)
    {
        // The array is copied as pointers, so the entries themselves must outlive the list. Its
        // length N comes from the argument and needs no separate count.
        this->m_vList.assign(entries, entries + N);
        // defaultIndex is stored as given and has to be below N to name an entry. Both fields are
        // set directly, so no handler hears of the new choice.
        dwDefPropIndex = defaultIndex;
        dwUserChoice = defaultIndex;
    }
};

// A notifying enumeration with dwDefPropIndex and dwUserChoice.
using CFennorBEIndexedEnumeration = CFennorBEIndexedChoice<CFennorBENotifyingEnumeration>;

// The order in which the entries are declared is not the order shown. kContainerEntries decides
// that: ASF is declared second but shown at index 8, after Nintendo.
class CPropContainerFormat : public CFennorBEIndexedEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropContainerFormat)
public:
    CPropContainerFormat();
    HRESULT BuildList() override;

    // The last argument is the entry's code from FennorBEContainer, here AVI. A new container
    // needs a code there, a member here and a row in kContainerEntries; without the row it is
    // neither shown nor registered.
    PROP_ENUM_ENTRY eCONTAINERFORMAT_AVI{"AVI", 25806, "Sets container to AVI", 25807, S_FALSE, 0};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_ASF{"ASF", 25808, "Sets container to ASF", 25809, S_FALSE, 9};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_WMV{"WMV", 25810, "Sets container to WMV", 25811, S_FALSE, 1};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_MPEG1{"MPEG1", 25812, "Sets container to MPEG1", 25813, S_FALSE, 2};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_MPEG2{"MPEG2", 25814, "Sets container to MPEG2", 25815, S_FALSE, 3};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_MP4{"MP4", 25816, "Sets container to MP4", 25817, S_FALSE, 4};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_3GPP{"3GPP", 25818, "Sets container to 3GPP", 25819, S_FALSE, 5};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_PSP{"PSP", 25822, "Sets container to PSP", 25823, S_FALSE, 7};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_NINTENDO{"Nintendo", 25824, "Sets container to Nintendo", 25825, S_FALSE, 8};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_FLV{"Flash Video", 26158, "Sets container to Flash Video", 26159, S_FALSE, 10};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_AUDIO_MP3{"Mp3", 26274, "Mp3", 26275, S_FALSE, 100};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_AUDIO_MPA{"MPA", 26276, "MPA", 26277, S_FALSE, 101};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_AUDIO_OGG{"OGG", 26278, "OGG", 26279, S_FALSE, 102};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_AUDIO_WMA{"WMA", 26280, "WMA", 26281, S_FALSE, 103};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_AUDIO_WAVE{"Wave", 26282, "Wave", 26283, S_FALSE, 104};
    // It has the same two numbers as eCONTAINERFORMAT_MP4, 25816 and 25817, so these cannot tell
    // the two entries apart. The codes can: 105 here and 4 there.
    PROP_ENUM_ENTRY eCONTAINERFORMAT_AUDIO_MP4{"Mp4 Audio", 25816, "Mp4 Audio", 25817, S_FALSE, 105};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_AUDIO_FLAC{"FLAC", 0, "FLAC Losless audio", 0, S_FALSE, 106};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_VIDEO_VCD{"VCD Video", 26262, "Sets container to VCD Video", 26263, S_FALSE, 11};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_VIDEO_SVCD{"SVCD Video", 26264, "Sets container to SVCD Video", 26265, S_FALSE,
                                               12};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_VIDEO_MVCD{"MVCD Video", 26266, "Sets container to MVCD Video", 26267, S_FALSE,
                                               13};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_VIDEO_DVD{"DVD Video", 26268, "Sets container to DVD Video", 26269, S_FALSE, 14};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_VIDEO_MPEG2_TS{"Mpeg2 Video TS", 26270, "Sets container to Mpeg2 Video TS", 26270,
                                                   S_FALSE, 15};
    PROP_ENUM_ENTRY eCONTAINERFORMAT_VIDEO_MPEG_TS_HD{"Mpeg Video HD TS", 26272, "Sets container to Mpeg Video HD TS",
                                                     26273, S_FALSE, 16};
};

// The codes of this enumeration do not follow the list: in shown order they are 2, 6, 4, 4, 5.
// Position and code must not be exchanged for one another.
class CPropContainer3GPPSpecification : public CFennorBEIndexedEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropContainer3GPPSpecification)
public:
    CPropContainer3GPPSpecification();
    HRESULT BuildList() override;
    // The flavour's file extension follows the chosen index, which the owner reads itself.
    HRESULT NotifyChanged() override { return S_FALSE; }

    PROP_ENUM_ENTRY eSPECIFICATION_3GPP{"3GPP", 25794, "Container Type 3GPP", 25795, S_OK, 2};
    PROP_ENUM_ENTRY eSPECIFICATION_3GPP_DOCO{"3GPP (DoCoMo/NTT)", 25796, "Container Type 3GPP for DoCoMo (NTT)", 25797,
                                             S_OK, 6};
    PROP_ENUM_ENTRY eSPECIFICATION_3GPP2{"3GPP2", 25798, "Container Type 3GPP2", 25799, S_OK, 4};
    // Shares code 4 with eSPECIFICATION_3GPP2. A search by code cannot separate the two; only the
    // position does, 2 for the plain flavour and 3 for this one.
    PROP_ENUM_ENTRY eSPECIFICATION_3GPP2_KDDI{"3GPP2 (au/KDDI)", 25800, "Container Type 3GPP2 for au (KDDI)", 25801,
                                              S_OK, 4};
    PROP_ENUM_ENTRY eSPECIFICATION_3GPP2_VODA{"3GPP2 (Vodafone)", 25802, "Container Type 3GPP2 for Vodafone", 25803,
                                              S_OK, 5};
};

// A caller that needs the mode's code must read it from the chosen entry, because the choice
// itself is one higher: choosing Cut stores 4, while its code is 3.
class CPropResizeMode : public CFennorBEIndexedEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropResizeMode)
public:
    CPropResizeMode();
    HRESULT BuildList() override;

    // Off is an entry like the others, with -1 as its code, since 0 already belongs to Stretch. A
    // test for "no resizing" on the code must therefore compare with -1, not 0.
    PROP_ENUM_ENTRY eRESIZEMODE_OFF{"OFF", 26026, "Sets resize mode off", 26027, S_OK, -1};
    PROP_ENUM_ENTRY eRESIZEMODE_STRETCH{"Stretch", 26102, "Sets resize mode to stretch", 26103, S_OK, 0};
    PROP_ENUM_ENTRY eRESIZEMODE_LETTERBOX{"Letterbox", 26104, "Sets resize mode to letterbox", 26105, S_OK, 1};
    PROP_ENUM_ENTRY eRESIZEMODE_NONLINSTRETCH{"Stretch Borders", 26100, "Sets resize mode to stretch borders", 26101,
                                              S_OK, 2};
    PROP_ENUM_ENTRY eRESIZEMODE_CUT{"Cut", 26106, "Sets resize mode to cut", 26107, S_OK, 3};
    PROP_ENUM_ENTRY eRESIZEMODE_PAN_SCAN{"Pan and Scan", 26108, "Sets resize mode to Pan and Scan", 26109, S_OK, 4};
};

class CPropImageEnhanceMode : public CFennorBEIndexedEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropImageEnhanceMode)
public:
    CPropImageEnhanceMode();
    HRESULT BuildList() override;

    // Off has code -1 and no entry has code 0. From Fast onward code and position agree, 1 with 1
    // up to 9 with 9, so only this first entry needs care when one is turned into the other.
    PROP_ENUM_ENTRY eIMAGEENHANCEMODE_OFF{"Off", 26112, "Sets enhance mode to of", 26113, S_OK, -1};
    PROP_ENUM_ENTRY eIMAGEENHANCEMODE_FAST{"Fast", 26114, "Sets resize mode to fast", 26115, S_OK, 1};
    PROP_ENUM_ENTRY eIMAGEENHANCEMODE_BICUBIC{"", 0, "", 0, S_FALSE, 2};
    PROP_ENUM_ENTRY eIMAGEENHANCEMODE_NN{"", 0, "", 0, S_FALSE, 3};
    PROP_ENUM_ENTRY eIMAGEENHANCEMODE_SPLINE16{"", 0, "", 0, S_FALSE, 4};
    PROP_ENUM_ENTRY eIMAGEENHANCEMODE_SPLINE32{"", 0, "", 0, S_FALSE, 5};
    PROP_ENUM_ENTRY eIMAGEENHANCEMODE_LANC3{"", 0, "", 0, S_FALSE, 6};
    PROP_ENUM_ENTRY eIMAGEENHANCEMODE_BALANCED{"Balanced", 26116, "Sets resize mode to balanced", 26117, S_OK, 7};
    PROP_ENUM_ENTRY eIMAGEENHANCEMODE_BEST{"Best", 26118, "Sets resize mode to best", 26119, S_OK, 8};
    PROP_ENUM_ENTRY eIMAGEENHANCEMODE_ODU{"", 0, "", 0, S_FALSE, 9};
};

// The bitrate control of the audio codec settings.
class CDSCFennorBECmAudioBitrateMode : public CFennorBENotifyingEnumeration {
    // The class takes the notifying base without CFennorBEIndexedChoice because its default is
    // registered as dwDeafultMode, not as dwDefPropIndex. The index methods are therefore written
    // out here.
    PS_DECLARE_PERSISTED_CLASS(CDSCFennorBECmAudioBitrateMode)
public:
    CDSCFennorBECmAudioBitrateMode();

    long GetDefaultChoice() override { return static_cast<long>(dwDeafultMode); }
    long GetChoice() override { return static_cast<long>(dwUserChoice); }
    // StoreUserChoice passes the dependency part along, so a changed bitrate mode reaches the
    // owner's handler just as a changed container does.
    HRESULT SetChoice(unsigned long index) override { return StoreUserChoice(dwUserChoice, index); }
    HRESULT BuildList() override;

    // Codes and positions agree in this list, 0 to 3. They stay so only while kBitrateModeEntries
    // keeps this order.
    PROP_ENUM_ENTRY eeCBR{"CBR", 25914, "Constant bitrate (CBR)", 25915, S_OK, 0};
    PROP_ENUM_ENTRY eeABR{"ABR", 25916, "Average bitrate (ABR)", 25917, S_OK, 1};
    PROP_ENUM_ENTRY eeVBR{"VBR", 25918, "Variable bitrate (VBR)", 25919, S_OK, 2};
    PROP_ENUM_ENTRY eeQBR{"QBR", 25920, "Quality based bitrate control (QBR)", 25920, -1, 3};
    // The constructor's BuildList sets both fields to 0 again, so another starting mode has to be
    // set there; changing these initialisers alone has no effect.
    DWORD dwDeafultMode = 0;
    DWORD dwUserChoice = 0;
};

// The stereo mode of the MP3 settings. It has no dependency part: a new choice tells nobody.
class CDSCFennorBECmAudioSettingsStereomode : public CPSDOM,
                                              public CPSCommonPropertyInfoFields,
                                              public CPSStaticEnumertorList {
    PS_DECLARE_PERSISTED_CLASS(CDSCFennorBECmAudioSettingsStereomode)
public:
    CDSCFennorBECmAudioSettingsStereomode();
    // As in the notifying enumerations, the list points into the object itself, so a copy would
    // refer to the entries of another object.
    CDSCFennorBECmAudioSettingsStereomode(const CDSCFennorBECmAudioSettingsStereomode&) = delete;
    CDSCFennorBECmAudioSettingsStereomode& operator=(const CDSCFennorBECmAudioSettingsStereomode&) = delete;

    CPSStaticListBase* GetStaticList() override { return this; }
    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::Enumeration; }

    long GetDefaultChoice() override { return static_cast<long>(dwDeafultMode); }
    long GetChoice() override { return static_cast<long>(dwUserChoice); }
    // Null stands where the notifying classes pass their dependency part. An owner that must react
    // to a new stereo mode has to read GetChoice itself.
    HRESULT SetChoice(unsigned long index) override { return StoreChoice(dwUserChoice, index, nullptr, this); }
    HRESULT BuildList() override;

    // The codes match the shown positions, 0 for Stereo to 3 for Mono, though the numbers beside
    // the texts run in another order.
    PROP_ENUM_ENTRY eeSTEREO{"Stereo", 25898, "Stereo", 25899, S_OK, 0};
    PROP_ENUM_ENTRY eeJSTEREO{"Joint Stereo", 25900, "Joint Stereo", 25901, S_OK, 1};
    PROP_ENUM_ENTRY eeDUALCHANNEL{"Dual Channel", 25896, "Dual Channel", 25897, S_OK, 2};
    PROP_ENUM_ENTRY eeMONO{"Mono", 25902, "Mono", 25903, S_OK, 3};
    DWORD dwDeafultMode = 1;
    DWORD dwUserChoice = 1;
};
