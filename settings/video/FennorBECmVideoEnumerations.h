/*
 * Declares the choice lists that video codec settings objects hold as members, each one an object
 * that owns its entries and remembers a default and a chosen index. Most build on a silent base,
 * whose new choices are only stored; the encoder profile and the resize method build on announcing
 * bases, so that an owner can react to them. A choice is a position in the list that BuildList
 * makes, not the value stored in the entry, and the two differ in some classes. The constructors
 * call BuildList, so a new object is ready for use.
 */
#pragma once
// The enumerations of the video codec settings: FOURCC, encoder profile, quality, quantization
// mode, psychovisual level, content type, input interlacing, resize method, display aspect ratio
// and bitrate control.
#include <windows.h>

#include "base/PSProperties.h"
#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"
#include "settings/FennorBECmEnumerations.h"
#include "settings/PSStaticEnumertorList.h"

// The faces of an enumeration without change notification: a new choice is only stored.
class CFennorBESilentEnumeration : public CPSDOM, public CPSStaticEnumertorList, public CPSCommonPropertyInfoFields {
public:
    // Not copyable: the list refers to entries that are members of the same object, so a copied
    // list would still point into the original.
    CFennorBESilentEnumeration(const CFennorBESilentEnumeration&) = delete;
    CFennorBESilentEnumeration& operator=(const CFennorBESilentEnumeration&) = delete;

    // Returns one of the object's own bases, as does the next method, so the pointers are valid
    // only as long as the enumeration and must not be deleted by the caller.
    CPSStaticListBase* GetStaticList() override { return this; }
    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::Enumeration; }

protected:
    CFennorBESilentEnumeration(const char* name, DWORD nameSID, const char* descr, DWORD descrSID, HRESULT visible,
                               HRESULT changeable);
    // Takes the index field by reference, so that the derived class decides where the choice is
    // kept. The null argument stands where an object to be notified would go, which is what makes
    // this base silent.
    HRESULT StoreUserChoice(DWORD& choice, unsigned long index) { return StoreChoice(choice, index, nullptr, this); }
};

// An enumeration without change notification, with dwDefPropIndex and dwUserChoice.
using CFennorBEPlainEnumeration = CFennorBEIndexedChoice<CFennorBESilentEnumeration>;

// The four-character code of the MPEG-4 encoder's output.
class CPropZUVOEncoderFOURCCs : public CFennorBEPlainEnumeration {
    // Goes with PS_IMPLEMENT_PERSISTED_CLASS in the source file. It must also declare
    // BuildPropertyMap, which is defined there as a member but has no other declaration in the
    // class.
    PS_DECLARE_PERSISTED_CLASS(CPropZUVOEncoderFOURCCs)
public:
    CPropZUVOEncoderFOURCCs();
    HRESULT BuildList() override;

    // An entry gives its name and description, each followed by a text ID, then a state and a
    // value. The values here run from 0 in list order, so position and value agree; a reordered
    // list would break that.
    PROP_ENUM_ENTRY eFOURCC_ZUVO{"ZUVO", 26068, "FOURCC ZUVO", 26069, S_OK, 0};
    PROP_ENUM_ENTRY eFOURCC_DX50{"DX50", 26070, "FOURCC DX50", 26071, S_OK, 1};
    PROP_ENUM_ENTRY eFOURCC_XVID{"XVID", 26072, "FOURCC XVID", 26073, S_OK, 2};
    PROP_ENUM_ENTRY eFOURCC_MP4V{"MP4V", 26074, "FOURCC MP4V", 26075, S_OK, 3};
    PROP_ENUM_ENTRY eFOURCC_MP4S{"MP4S", 26076, "FOURCC MP4S", 26077, S_OK, 4};
};

// The interoperability profile of the MPEG-4 encoder; a new choice is announced to the owner.
class CPropEncoderProfile : public CFennorBEIndexedEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropEncoderProfile)
public:
    CPropEncoderProfile();
    HRESULT BuildList() override;

    // The profile entries carry S_FALSE as their state, and the enumeration itself is set up the
    // same way. This entry uses one text ID for both texts, while the others have two.
    PROP_ENUM_ENTRY ePROFILE_UNRESTRICTED{"Unrestricted", 25980, "", 25980, S_FALSE, 0};
    PROP_ENUM_ENTRY ePROFILE_HHD{"Hand-held Device", 25972, "", 25973, S_FALSE, 1};
    PROP_ENUM_ENTRY ePROFILE_PORTABLE{"Portable Device", 25974, "", 25975, S_FALSE, 2};
    PROP_ENUM_ENTRY ePROFILE_HOMETHEATRE{"Home Theater", 25976, "", 25977, S_FALSE, 3};
    PROP_ENUM_ENTRY ePROFILE_HIGHDEF{"High Definition", 25978, "", 25979, S_FALSE, 4};
    // Not in the shown list.
    PROP_ENUM_ENTRY ePROFILE_ASL5{"ASL5", 25970, "", 25971, S_FALSE, 5};
};

class CPropVideoQuality : public CFennorBEPlainEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropVideoQuality)
public:
    CPropVideoQuality();
    HRESULT BuildList() override;

    // The index rises as quality falls and speed grows, from 0 for the highest to 4 for the
    // lowest, so comparing indexes as if larger meant better gives the reverse result.
    PROP_ENUM_ENTRY qQUALITY_HIGHEST{"Highest", 25998, "", 25999, S_OK, 0};
    PROP_ENUM_ENTRY qQUALITY_HIGH{"High", 26000, "Indicates high quality encoding at lower performance.", 26001, S_OK,
                                  1};
    PROP_ENUM_ENTRY qQUALITY_MEDIUM{"Medium", 26002, "Indicates medium quality and performance.", 26003, S_OK, 2};
    PROP_ENUM_ENTRY qQUALITY_LOW{"Low", 26004, "Indicates low quality/high performance encoding.", 26005, S_OK, 3};
    PROP_ENUM_ENTRY qQUALITY_LOWEST{"Lowest", 26006, "Indicates lowest quality / highest performance encoding.", 26007,
                                    S_OK, 4};
    // Follows the lowest level by position, but its name describes a speed goal and not a further
    // quality step.
    PROP_ENUM_ENTRY qQUALITY_REALTIME{"Real time", 26008, "", 26009, S_OK, 5};
};

class CPropQuantizationMode : public CFennorBEPlainEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropQuantizationMode)
public:
    CPropQuantizationMode();
    HRESULT BuildList() override;

    // The value equals the list position, 0 for H.263 and 1 for MPEG.
    PROP_ENUM_ENTRY QUANT_H263{"H.263 quantization", 26054, "", 26055, S_OK, 0};
    PROP_ENUM_ENTRY QUANT_MPEG{"MPEG quantization", 26056, "", 26057, S_OK, 1};
};

class CPropPsychovisualLevel : public CFennorBEPlainEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropPsychovisualLevel)
public:
    CPropPsychovisualLevel();
    HRESULT BuildList() override;

    // The index rises with the effort spent, from off at 0 to the slowest level at 4. This is the
    // opposite direction to CPropVideoQuality, where 0 is the best and slowest end.
    PROP_ENUM_ENTRY ePSYLEVEL_OFF{"Off", 25984, "For not using psychovisual enhancements at all(fastest).", 25985,
                                  S_OK, 0};
    PROP_ENUM_ENTRY ePSYLEVEL_LOW{"Low", 25986, "Indicates employing low complexity algorithms only(fast).", 25987,
                                  S_OK, 1};
    PROP_ENUM_ENTRY ePSYLEVEL_BALANCED{"Balanced", 25988, "Indicates a good compromise between quality and speed.",
                                       25989, S_OK, 2};
    PROP_ENUM_ENTRY ePSYLEVEL_HIGH{"High", 25990, "Indicates optimizing for high quality(slow).", 25991, S_OK, 3};
    PROP_ENUM_ENTRY ePSYLEVEL_ULTRA{"Ultra", 25992, "Indicates aiming at highest possible quality(even slower).",
                                    25993, S_OK, 4};
};

class CPropContentType : public CFennorBEPlainEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropContentType)
public:
    CPropContentType();
    HRESULT BuildList() override;

    // The list order comes from BuildList and the values, not from the text IDs, which run the
    // other way here.
    PROP_ENUM_ENTRY eCONTENT_GENERIC{"Generic", 25950, "For not using any specific optimization.", 25951, S_OK, 0};
    PROP_ENUM_ENTRY eCONTENT_FILM{"Film", 25948, "Indicates that the input source is film material.", 25949, S_OK, 1};
    // Not in the shown list.
    PROP_ENUM_ENTRY eCONTENT_CARTOON{"Carton", 25946, "Indicates a cartoon-like video input.", 25947, S_FALSE, 2};
};

class CPropInterlaced : public CFennorBEPlainEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropInterlaced)
public:
    CPropInterlaced();
    HRESULT BuildList() override;

    // The value tells both whether the input is interlaced and which field comes first: 0 is
    // progressive, 1 and 2 are the two field orders. A test for interlaced input is therefore a
    // test for a value other than 0.
    PROP_ENUM_ENTRY eINTERLACED_PROGRESSIVE{"Progressive", 26060, "Indicates the input is progressive.", 26061, S_OK,
                                            0};
    PROP_ENUM_ENTRY eINTERLACED_TOP{"Top first", 26062, "Indicates the input is interlaced, with top field first.",
                                    26063, S_OK, 1};
    PROP_ENUM_ENTRY eINTERLACED_BOTTOM{"Bottom first", 26064,
                                       "Indicates the input is interlaced, with bottom field first.", 26065, S_OK, 2};
};

// How the MPEG-4 settings resize; a new choice is announced to the owner. The Off entry is not
// persisted: its texts always come from here.
class CFennorBECmResizeMethod : public CFennorBENotifyingEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CFennorBECmResizeMethod)
public:
    CFennorBECmResizeMethod();

    // These overrides connect the list interface to the two fields below; the casts only change
    // the unsigned indexes to the signed type of the interface.
    long GetDefaultChoice() override { return static_cast<long>(m_dwDefaultMethod); }
    long GetChoice() override { return static_cast<long>(dwUserChoice); }
    // Uses the StoreUserChoice of the announcing base, so assigning dwUserChoice directly would
    // change the choice without telling the owner.
    HRESULT SetChoice(unsigned long index) override { return StoreUserChoice(dwUserChoice, index); }
    HRESULT BuildList() override;

    DWORD m_dwDefaultMethod = 0;
    DWORD dwUserChoice = 0;
    // Starting at -1 puts the entry values one below the list positions: Off is position 0 with
    // value -1, and Soft is position 2 with value 1. Code that reads dwUserChoice must compare it
    // with positions, so 0 means no resize there, while the entry value 0 means Normal.
    PROP_ENUM_ENTRY eeResizeOff{"Off", 26026, "No resize", 26027, S_OK, -1};
    PROP_ENUM_ENTRY eeResizeNormal{"Normal", 26028, "Normal resize method", 26029, S_OK, 0};
    PROP_ENUM_ENTRY eeResizeSoft{"Soft", 26022, "Soft resize method", 26023, S_OK, 1};
    PROP_ENUM_ENTRY eeResizeSharp{"Sharp", 26030, "Sharp resize method", 26031, S_OK, 2};
};

// The display aspect ratio of the MPEG-1 and MPEG-2 settings. The ratio follows the chosen
// index; the stored entry values are not read.
class CPropDisplayAspectRatio : public CFennorBEPlainEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropDisplayAspectRatio)
public:
    CPropDisplayAspectRatio();
    HRESULT BuildList() override;

    // Width and height parts of the chosen ratio: -1 and -1 keep the source's ratio; for an
    // index outside the list both are 0 and the result is E_INVALIDARG.
    HRESULT GetAspectRatio(long* width, long* height) const;

    // The values of these entries are not list positions, so a value must not be passed to
    // SetChoice or used as an index.
    PROP_ENUM_ENTRY eDARatioSquarePixel{"Square Pixel", 25660, "Source aspect ratio with square pixel.", 25661, S_OK,
                                        65537};
    PROP_ENUM_ENTRY eDARatio4to3{"4:3", 25662, "4:3", 25663, S_OK, 196612};
    PROP_ENUM_ENTRY eDARatio16to9{"16:9", 25664, "16:9", 25665, S_OK, 589843};
    PROP_ENUM_ENTRY eDARatio221to100{"2.21:1", 25666, "2.21:1", 25667, S_OK, 6553821};
};

class CPropVideoBitrateControlMode : public CFennorBEPlainEnumeration {
    PS_DECLARE_PERSISTED_CLASS(CPropVideoBitrateControlMode)
public:
    CPropVideoBitrateControlMode();
    HRESULT BuildList() override;

    // Position and value agree from 0 to 3, in the order that BuildList lists the modes.
    PROP_ENUM_ENTRY eCBR{"CBR", 25670, "Constant bitrate", 25671, S_OK, 0};
    PROP_ENUM_ENTRY eABR{"ABR", 25672, "Average bitrate", 25673, S_OK, 1};
    PROP_ENUM_ENTRY eVBR{"VBR", 25674, "Variable bitrate", 25675, S_OK, 2};
    PROP_ENUM_ENTRY eQVBR{"QVBR", 25676, "Quality based VBR", 25677, S_OK, 3};
};
