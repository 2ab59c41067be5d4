// The documents of new codec choosers and codec settings objects, byte for byte, and their
// round trips through XML.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CodecTestSupport.h"
#include "base/PSDOM.h"

namespace {

// Member elements that several documents share.
const std::string kBitrateModeXml =
    "<eBitrateMode dwDeafultMode=\"0\" dwDescrSID=\"25913\" dwNameSID=\"25912\" dwUserChoice=\"0\" "
    "hrChangeable=\"0\" hrVisible=\"0\" sDescr=\"Bitrate control mode\" sName=\"Bitrate control "
    "mode\"><eeABR dwDescrSID=\"25917\" dwNameSID=\"25916\" hrVisible=\"0\" lValue=\"1\" "
    "sDescr=\"Average bitrate (ABR)\" sName=\"ABR\" /><eeCBR dwDescrSID=\"25915\" dwNameSID=\"25914\" "
    "hrVisible=\"0\" lValue=\"0\" sDescr=\"Constant bitrate (CBR)\" sName=\"CBR\" /><eeQBR "
    "dwDescrSID=\"25920\" dwNameSID=\"25920\" hrVisible=\"-1\" lValue=\"3\" sDescr=\"Quality based "
    "bitrate control (QBR)\" sName=\"QBR\" /><eeVBR dwDescrSID=\"25919\" dwNameSID=\"25918\" "
    "hrVisible=\"0\" lValue=\"2\" sDescr=\"Variable bitrate (VBR)\" sName=\"VBR\" /></eBitrateMode>";
// Option elements stand in the order of their names, not of lValue: the values read 2, 1, 3, 0
// here and 1, 0, 3, 2 in kBitrateModeXml above. The attributes are sorted the same way, from
// dwDeafultMode to sName. A new option has to go where its name sorts, or the comparison with the
// saved text fails. The spelling dwDeafultMode belongs to the document format, so correcting it
// here alone breaks the tests. Eight of the audio encoder documents share this element.
const std::string kStereoModeXml =
    "<eStereoMode dwDeafultMode=\"1\" dwDescrSID=\"25895\" dwNameSID=\"25894\" dwUserChoice=\"1\" "
    "hrChangeable=\"0\" hrVisible=\"0\" sDescr=\"MP3(Layer III)stereo mode\" sName=\"Stereo "
    "mode\"><eeDUALCHANNEL dwDescrSID=\"25897\" dwNameSID=\"25896\" hrVisible=\"0\" lValue=\"2\" "
    "sDescr=\"Dual Channel\" sName=\"Dual Channel\" /><eeJSTEREO dwDescrSID=\"25901\" "
    "dwNameSID=\"25900\" hrVisible=\"0\" lValue=\"1\" sDescr=\"Joint Stereo\" sName=\"Joint Stereo\" "
    "/><eeMONO dwDescrSID=\"25903\" dwNameSID=\"25902\" hrVisible=\"0\" lValue=\"3\" sDescr=\"Mono\" "
    "sName=\"Mono\" /><eeSTEREO dwDescrSID=\"25899\" dwNameSID=\"25898\" hrVisible=\"0\" lValue=\"0\" "
    "sDescr=\"Stereo\" sName=\"Stereo\" /></eStereoMode>";
// lUserChoice and lDeafultValue are zero-based positions in vlValues, not rates: counting 8000 as
// 0, position 7 is 44100. Inserting a rate in front of that position would silently select another
// one unless both numbers move too. Each value is followed by a semicolon, the last one included.
// Encoders that offer other rates, such as AAC, IMA ADPCM and FLAC, spell out their own
// vSampletrate in the table.
const std::string kStandardSampleRatesXml =
    "<vSampletrate dwDescrSID=\"25911\" dwNameSID=\"25910\" hrChangeable=\"0\" hrVisible=\"0\" "
    "lDeafultValue=\"7\" lUserChoice=\"7\" sDescr=\"Set sample rate for audio stream.\" "
    "sName=\"Samplerate\" vlValues=\"8000;11025;12000;16000;22050;24000;32000;44100;48000;\" />";
// Shared by the MPEG1 and MPEG2 documents. Its default is stored as dwDefPropIndex, where the
// audio enumerations above write dwDeafultMode, so the two kinds of element can't share a text.
// The option names sort by character code, which puts the digits 1, 2 and 4 before the S of
// SquarePixel. An lValue can carry both sides of a ratio: 196612 is 3 * 65536 + 4 for 4:3, and
// 6553821 is 100 * 65536 + 221 for 2.21:1.
const std::string kAspectRatioXml =
    "<eDisplayAspectRatio dwDefPropIndex=\"0\" dwDescrSID=\"25658\" dwNameSID=\"25658\" "
    "dwUserChoice=\"0\" hrChangeable=\"0\" hrVisible=\"1\" sDescr=\"\" sName=\"Display aspect "
    "ratio\"><eDARatio16to9 dwDescrSID=\"25665\" dwNameSID=\"25664\" hrVisible=\"0\" lValue=\"589843\" "
    "sDescr=\"16:9\" sName=\"16:9\" /><eDARatio221to100 dwDescrSID=\"25667\" dwNameSID=\"25666\" "
    "hrVisible=\"0\" lValue=\"6553821\" sDescr=\"2.21:1\" sName=\"2.21:1\" /><eDARatio4to3 "
    "dwDescrSID=\"25663\" dwNameSID=\"25662\" hrVisible=\"0\" lValue=\"196612\" sDescr=\"4:3\" "
    "sName=\"4:3\" /><eDARatioSquarePixel dwDescrSID=\"25661\" dwNameSID=\"25660\" hrVisible=\"0\" "
    "lValue=\"65537\" sDescr=\"Source aspect ratio with square pixel.\" sName=\"Square Pixel\" "
    "/></eDisplayAspectRatio>";
// All five video encoder documents contain this element, so a change to the default of 128 or to
// the range 8 to 8000 shows up in five cases of each test. Unlike the audio vBitrate lists, value
// is the bitrate itself in kilobits per second and not a position in a list.
const std::string kVideoBitrateXml =
    "<iBitrate defValue=\"128\" dwDescrSID=\"25955\" dwNameSID=\"25954\" hrChangeable=\"0\" "
    "hrVisible=\"0\" maxValue=\"8000\" minValue=\"8\" sDescr=\"Indicates the desired average encoding "
    "bitrate in kilobits-per-second.\" sName=\"Encoding bitrate\" step=\"1\" value=\"128\" />";
// Empty texts and zero ids are still written as sDescr="", sName="" and "0". Leaving such
// attributes out of the expected text would make the comparison fail.
const std::string kKeepAspectXml =
    "<bKeepAspectRatio defValue=\"true\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"0\" "
    "hrVisible=\"0\" lType=\"3\" sDescr=\"\" sName=\"\" value=\"true\" />";
// lType is 4 here but 3 in kKeepAspectXml and in the switches of the two choosers, so this text
// can't be derived from one of those by changing the name and the value alone.
const std::string kResizeSwitchXml =
    "<bResize defValue=\"false\" dwDescrSID=\"25779\" dwNameSID=\"25778\" hrChangeable=\"0\" "
    "hrVisible=\"0\" lType=\"4\" sDescr=\"Save destination video in the new size.\" sName=\"Resize\" "
    "value=\"false\" />";
// Limits, step and value are all 0 and both hr flags are 1. The iGOPSize, iIPFrameDistance and
// iQuality elements of the MPEG2 document show the same pattern. Such a property is still written
// with its full set of attributes rather than left out.
const std::string kFreeHeightXml =
    "<iResize_height defValue=\"0\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"1\" hrVisible=\"1\" "
    "maxValue=\"0\" minValue=\"0\" sDescr=\"\" sName=\"\" step=\"0\" value=\"0\" />";
// Height goes before width in the documents because the member elements are sorted by name as
// well. The sorting goes by character code, with capitals before small letters: in the MPEG2
// document iQuality and iResize_width come before interlaced, although a sort that ignores case
// would put interlaced first.
const std::string kFreeWidthXml =
    "<iResize_width defValue=\"0\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"1\" hrVisible=\"1\" "
    "maxValue=\"0\" minValue=\"0\" sDescr=\"\" sName=\"\" step=\"0\" value=\"0\" />";

// One row drives both tests: the first creates an object from className and expects text, the
// second starts from text and expects to get it back.
struct DocumentCase {
    // Serves as the factory key, as the name the object must report, as the class expected when
    // loading and as the suffix of the test name. It also has to match the root element in text.
    const char* className;
    // A std::string because most rows join literals with the shared constants above. Those
    // constants must stay defined before the table: objects of one source file are initialised in
    // the order of their definitions, and a row built earlier would read strings that don't exist
    // yet.
    std::string text;
};

// Five video encoders, the two choosers and ten audio encoders. There is no white space between
// elements, and a line break in the source is not part of the text. List positions depend on the
// list beside them: bitrate position 11 is 128 for Lame, position 9 is 128 for WMA, and sample
// rate position 2 is 44100 for FLAC. New choosers have an empty vEncoders list with both choices
// at -1. The doubled percent signs in the nQuality texts are literal characters of the document,
// since no formatting is applied to these strings.
const DocumentCase kNewDocuments[] = {
    {"CFennorBECmVideoSettingWMV",
     "<CFennorBECmVideoSettingWMV bUseExternalEncoder=\"false\" dwDescrSID=\"25935\" dwNameSID=\"25934\" "
     "guidEncoder=\"{33564D57-0000-0010-8000-00AA00389B71}\" hrChangeable=\"0\" hrVisible=\"1\" "
     "sDescr=\"Windows media video encoder\" sName=\"Windows media video encoder\">" +
     kKeepAspectXml +
     kResizeSwitchXml +
     kVideoBitrateXml +
     "<iKFInterval defValue=\"300\" dwDescrSID=\"25957\" dwNameSID=\"25956\" hrChangeable=\"0\" "
     "hrVisible=\"0\" maxValue=\"4000\" minValue=\"1\" sDescr=\"Maximum interval between key frames in "
     "unit frames.\" sName=\"Key frames interval\" step=\"1\" value=\"300\" />" +
     kFreeHeightXml +
     kFreeWidthXml +
     "</CFennorBECmVideoSettingWMV>"},
    {"CFennorBECmVideoSettingMJPEG",
     "<CFennorBECmVideoSettingMJPEG dwDescrSID=\"26151\" dwNameSID=\"26150\" "
     "guidEncoder=\"{0000002B-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"0\" "
     "sDescr=\"Windows MJPEG Compressor\" sName=\"Windows MJPEG Compressor\">" +
     kKeepAspectXml +
     kResizeSwitchXml +
     kVideoBitrateXml +
     kFreeHeightXml +
     kFreeWidthXml +
     "</CFennorBECmVideoSettingMJPEG>"},
    {"CFennorBECmVideoSettingFLV",
     "<CFennorBECmVideoSettingFLV dwDescrSID=\"26133\" dwNameSID=\"26132\" "
     "guidEncoder=\"{0000002A-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"0\" "
     "sDescr=\"FLV Compressor\" sName=\"FLV Compressor\">" +
     kKeepAspectXml +
     kResizeSwitchXml +
     kVideoBitrateXml +
     kFreeHeightXml +
     kFreeWidthXml +
     "</CFennorBECmVideoSettingFLV>"},
    {"CFennorBECmVideoSettingMPEG1",
     "<CFennorBECmVideoSettingMPEG1 dwDescrSID=\"26135\" dwNameSID=\"26134\" "
     "guidEncoder=\"{00000030-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"0\" "
     "sDescr=\"MPEG1 Video encoder\" sName=\"MPEG1 Video encoder\">" +
     kKeepAspectXml +
     kResizeSwitchXml +
     kAspectRatioXml +
     kVideoBitrateXml +
     kFreeHeightXml +
     kFreeWidthXml +
     "</CFennorBECmVideoSettingMPEG1>"},
    {"CFennorBECmVideoSettingMPEG2",
     "<CFennorBECmVideoSettingMPEG2 dwDescrSID=\"26137\" dwNameSID=\"26136\" "
     "guidEncoder=\"{00000030-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"0\" "
     "sDescr=\"MPEG2 Video encoder\" sName=\"MPEG2 Video encoder\">" +
     kKeepAspectXml +
     kResizeSwitchXml +
     "<eBRCMode dwDefPropIndex=\"0\" dwDescrSID=\"25669\" dwNameSID=\"25668\" dwUserChoice=\"0\" "
     "hrChangeable=\"0\" hrVisible=\"1\" sDescr=\"\" sName=\"Video Bitrate control mode\"><eABR "
     "dwDescrSID=\"25673\" dwNameSID=\"25672\" hrVisible=\"0\" lValue=\"1\" sDescr=\"Average bitrate\" "
     "sName=\"ABR\" /><eCBR dwDescrSID=\"25671\" dwNameSID=\"25670\" hrVisible=\"0\" lValue=\"0\" "
     "sDescr=\"Constant bitrate\" sName=\"CBR\" /><eQVBR dwDescrSID=\"25677\" dwNameSID=\"25676\" "
     "hrVisible=\"0\" lValue=\"3\" sDescr=\"Quality based VBR\" sName=\"QVBR\" /><eVBR "
     "dwDescrSID=\"25675\" dwNameSID=\"25674\" hrVisible=\"0\" lValue=\"2\" sDescr=\"Variable bitrate\" "
     "sName=\"VBR\" /></eBRCMode>" +
     kAspectRatioXml +
     kVideoBitrateXml +
     "<iGOPSize defValue=\"0\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"1\" hrVisible=\"1\" "
     "maxValue=\"0\" minValue=\"0\" sDescr=\"\" sName=\"\" step=\"0\" value=\"0\" /><iIPFrameDistance "
     "defValue=\"0\" dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"1\" hrVisible=\"1\" maxValue=\"0\" "
     "minValue=\"0\" sDescr=\"\" sName=\"\" step=\"0\" value=\"0\" /><iQuality defValue=\"0\" "
     "dwDescrSID=\"0\" dwNameSID=\"0\" hrChangeable=\"1\" hrVisible=\"1\" maxValue=\"0\" minValue=\"0\" "
     "sDescr=\"\" sName=\"\" step=\"0\" value=\"0\" />" +
     kFreeHeightXml +
     kFreeWidthXml +
     "<interlaced dwDefPropIndex=\"0\" dwDescrSID=\"26059\" dwNameSID=\"26058\" dwUserChoice=\"0\" "
     "hrChangeable=\"0\" hrVisible=\"0\" sDescr=\"\" sName=\"Input interlace\"><eINTERLACED_BOTTOM "
     "dwDescrSID=\"26065\" dwNameSID=\"26064\" hrVisible=\"0\" lValue=\"2\" sDescr=\"Indicates the input "
     "is interlaced, with bottom field first.\" sName=\"Bottom first\" /><eINTERLACED_PROGRESSIVE "
     "dwDescrSID=\"26061\" dwNameSID=\"26060\" hrVisible=\"0\" lValue=\"0\" sDescr=\"Indicates the input "
     "is progressive.\" sName=\"Progressive\" /><eINTERLACED_TOP dwDescrSID=\"26063\" dwNameSID=\"26062\" "
     "hrVisible=\"0\" lValue=\"1\" sDescr=\"Indicates the input is interlaced, with top field first.\" "
     "sName=\"Top first\" /></interlaced></CFennorBECmVideoSettingMPEG2>"},
    {"CFennorBECmVideoSettings",
     "<CFennorBECmVideoSettings dwDescrSID=\"25759\" dwNameSID=\"25758\" hrChangeable=\"0\" "
     "hrVisible=\"0\" sDescr=\"Sets the active video codec.\" sName=\"Video Codec\"><bAnalysisPass "
     "defValue=\"false\" dwDescrSID=\"25881\" dwNameSID=\"25880\" hrChangeable=\"0\" hrVisible=\"0\" "
     "lType=\"3\" sDescr=\"Only for video analysis.\" sName=\"Analysis Pass\" value=\"false\" "
     "/><bDirectStream defValue=\"false\" dwDescrSID=\"25881\" dwNameSID=\"25880\" hrChangeable=\"0\" "
     "hrVisible=\"0\" lType=\"3\" sDescr=\"Accept the input stream without conversion.\" sName=\"Direct "
     "stream\" value=\"false\" /><vEncoders m_lChoice=\"-1\" m_lDefChoice=\"-1\" m_vsItemsName=\"\" "
     "/></CFennorBECmVideoSettings>"},
    {"CFennorBECmAudioSettings",
     "<CFennorBECmAudioSettings dwDescrSID=\"25763\" dwNameSID=\"25762\" hrChangeable=\"0\" "
     "hrVisible=\"0\" sDescr=\"Sets the active audio codec.\" sName=\"Audio Codec\"><bDirectStream "
     "defValue=\"false\" dwDescrSID=\"25881\" dwNameSID=\"25880\" hrChangeable=\"0\" hrVisible=\"0\" "
     "lType=\"3\" sDescr=\"Accept the input stream without conversion.\" sName=\"Direct stream\" "
     "value=\"false\" /><iVolumeLevel defValue=\"100\" dwDescrSID=\"25769\" dwNameSID=\"25768\" "
     "hrChangeable=\"0\" hrVisible=\"0\" maxValue=\"500\" minValue=\"0\" sDescr=\"Use this value to set "
     "the Volume Level. To high values can result in Clipping.\" sName=\"Set Volume Level\" step=\"1\" "
     "value=\"100\" /><vEncoders m_lChoice=\"-1\" m_lDefChoice=\"-1\" m_vsItemsName=\"\" "
     "/></CFennorBECmAudioSettings>"},
    {"CFennorBECmAudioSettingsLameEncoder",
     "<CFennorBECmAudioSettingsLameEncoder dwDescrSID=\"25887\" dwNameSID=\"25886\" "
     "guidEncoder=\"{00000004-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"1\" "
     "sDescr=\"Lame MP3(Layer III) audio encoder\" sName=\"Lame Mp3 encoder\">" +
     kBitrateModeXml +
     kStereoModeXml +
     "<vBitrate dwDescrSID=\"25909\" dwNameSID=\"25908\" hrChangeable=\"0\" hrVisible=\"0\" "
     "lDeafultValue=\"11\" lUserChoice=\"11\" sDescr=\"Set bitrate for audio stream.\" sName=\"Bitrate\" "
     "vlValues=\"8;16;24;32;40;48;56;64;80;96;112;128;144;160;192;224;256;320;\" />" +
     kStandardSampleRatesXml +
     "</CFennorBECmAudioSettingsLameEncoder>"},
    {"CFennorBECmAudioSettingsMpegLayer2Encoder",
     "<CFennorBECmAudioSettingsMpegLayer2Encoder dwDescrSID=\"26161\" dwNameSID=\"26160\" "
     "guidEncoder=\"{0000002E-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"1\" "
     "sDescr=\"Layer II Mpeg audio encoder\" sName=\"Layer II Mpeg audio encoder\">" +
     kBitrateModeXml +
     kStereoModeXml +
     "<vBitrate dwDescrSID=\"25909\" dwNameSID=\"25908\" hrChangeable=\"0\" hrVisible=\"0\" "
     "lDeafultValue=\"11\" lUserChoice=\"11\" sDescr=\"Set bitrate for audio stream.\" sName=\"Bitrate\" "
     "vlValues=\"8;16;24;32;40;48;56;64;80;96;112;128;144;160;192;224;256;320;\" />" +
     kStandardSampleRatesXml +
     "</CFennorBECmAudioSettingsMpegLayer2Encoder>"},
    {"CFennorBECmAudioSettingsOGGEncoder",
     "<CFennorBECmAudioSettingsOGGEncoder dwDescrSID=\"25883\" dwNameSID=\"25882\" "
     "guidEncoder=\"{00000012-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"1\" "
     "sDescr=\"OGG audio encoder\" sName=\"OGG encoder\">" +
     kBitrateModeXml +
     kStereoModeXml +
     "<nQuality defValue=\"100\" dwDescrSID=\"25923\" dwNameSID=\"25922\" hrChangeable=\"0\" "
     "hrVisible=\"0\" maxValue=\"100\" minValue=\"10\" sDescr=\"Sets output quality in dependency of "
     "source material. Choose 100 %% for best quality.\" sName=\"Quality (%%)\" step=\"1\" value=\"100\" "
     "/><vBitrate dwDescrSID=\"25909\" dwNameSID=\"25908\" hrChangeable=\"0\" hrVisible=\"0\" "
     "lDeafultValue=\"11\" lUserChoice=\"11\" sDescr=\"Set bitrate for audio stream.\" sName=\"Bitrate\" "
     "vlValues=\"8;16;24;32;40;48;56;64;80;96;112;128;144;160;192;224;256;\" />" +
     kStandardSampleRatesXml +
     "</CFennorBECmAudioSettingsOGGEncoder>"},
    {"CFennorBECmAudioSettingsAACEncoder",
     "<CFennorBECmAudioSettingsAACEncoder dwDescrSID=\"25889\" dwNameSID=\"25888\" "
     "guidEncoder=\"{0000001C-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"1\" "
     "sDescr=\"AAC audio encoder\" sName=\"AAC encoder\">" +
     kBitrateModeXml +
     kStereoModeXml +
     "<nQuality defValue=\"100\" dwDescrSID=\"25923\" dwNameSID=\"25922\" hrChangeable=\"0\" "
     "hrVisible=\"0\" maxValue=\"100\" minValue=\"1\" sDescr=\"Sets output quality in dependency of "
     "source material. Choose 100 %% for best quality.\" sName=\"Quality (%%)\" step=\"1\" value=\"100\" "
     "/><vBitrate dwDescrSID=\"25909\" dwNameSID=\"25908\" hrChangeable=\"0\" hrVisible=\"0\" "
     "lDeafultValue=\"11\" lUserChoice=\"11\" sDescr=\"Set bitrate for audio stream.\" sName=\"Bitrate\" "
     "vlValues=\"8;16;24;32;40;48;56;64;80;96;112;128;144;160;192;224;256;320;\" /><vSampletrate "
     "dwDescrSID=\"25911\" dwNameSID=\"25910\" hrChangeable=\"0\" hrVisible=\"0\" lDeafultValue=\"7\" "
     "lUserChoice=\"7\" sDescr=\"Set sample rate for audio stream.\" sName=\"Samplerate\" "
     "vlValues=\"7350;8000;11025;12000;16000;22050;24000;32000;44100;48000;64000;88200;96000;\" "
     "/></CFennorBECmAudioSettingsAACEncoder>"},
    {"CFennorBECmAudioSettingsAMREncoder",
     "<CFennorBECmAudioSettingsAMREncoder dwDescrSID=\"25885\" dwNameSID=\"25884\" "
     "guidEncoder=\"{00000016-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"1\" "
     "sDescr=\"AMR speech audio encoder\" sName=\"AMR encoder\"><vBitrate dwDescrSID=\"25909\" "
     "dwNameSID=\"25908\" hrChangeable=\"0\" hrVisible=\"0\" lDeafultValue=\"7\" lUserChoice=\"7\" "
     "sDescr=\"Set bitrate for audio stream.\" sName=\"Bitrate\" "
     "vlValues=\"4750;5150;5900;6700;7400;7950;10200;12200;\" /></CFennorBECmAudioSettingsAMREncoder>"},
    {"CFennorBECmAudioSettingsG726Encoder",
     "<CFennorBECmAudioSettingsG726Encoder dwDescrSID=\"25893\" dwNameSID=\"25892\" "
     "guidEncoder=\"{0000001E-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"1\" "
     "sDescr=\"G726 speech audio encoder\" sName=\"G726 encoder\"><vBitrate dwDescrSID=\"25909\" "
     "dwNameSID=\"25908\" hrChangeable=\"0\" hrVisible=\"0\" lDeafultValue=\"0\" lUserChoice=\"0\" "
     "sDescr=\"Set bitrate for audio stream.\" sName=\"Bitrate\" vlValues=\"32;\" "
     "/></CFennorBECmAudioSettingsG726Encoder>"},
    {"CFennorBECmAudioSettingsIMAADPCMEncoder",
     "<CFennorBECmAudioSettingsIMAADPCMEncoder dwDescrSID=\"26089\" dwNameSID=\"26088\" "
     "guidEncoder=\"{0000001E-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"1\" "
     "sDescr=\"ZUVO IMA ADPCM encoder\" sName=\"IMA ADPCM encoder\">" +
     kStereoModeXml +
     "<vBitrate dwDescrSID=\"25909\" dwNameSID=\"25908\" hrChangeable=\"0\" hrVisible=\"0\" "
     "lDeafultValue=\"7\" lUserChoice=\"7\" sDescr=\"Set bitrate for audio stream.\" sName=\"Bitrate\" "
     "vlValues=\"32;64;44;88;88;177;177;354;\" /><vSampletrate dwDescrSID=\"25911\" dwNameSID=\"25910\" "
     "hrChangeable=\"0\" hrVisible=\"0\" lDeafultValue=\"3\" lUserChoice=\"3\" sDescr=\"Set sample rate "
     "for audio stream.\" sName=\"Samplerate\" vlValues=\"8000;11025;22050;44100;\" "
     "/></CFennorBECmAudioSettingsIMAADPCMEncoder>"},
    {"CFennorBECmAudioSettingsWMAEncoder",
     "<CFennorBECmAudioSettingsWMAEncoder bUseExternalEncoder=\"false\" dwDescrSID=\"25891\" "
     "dwNameSID=\"25890\" guidEncoder=\"{00000161-0000-0010-8000-00AA00389B71}\" hrChangeable=\"0\" "
     "hrVisible=\"1\" sDescr=\"Windows Media Audio encoder\" sName=\"Windows Media Audio encoder\">" +
     kStereoModeXml +
     "<vBitrate dwDescrSID=\"25909\" dwNameSID=\"25908\" hrChangeable=\"0\" hrVisible=\"0\" "
     "lDeafultValue=\"9\" lUserChoice=\"9\" sDescr=\"Set bitrate for audio stream.\" sName=\"Bitrate\" "
     "vlValues=\"8;16;20;32;40;48;64;80;96;128;160;192;256;320;\" />" +
     kStandardSampleRatesXml +
     "</CFennorBECmAudioSettingsWMAEncoder>"},
    {"CFennorBECmAudioSettingsPCMEncoder",
     "<CFennorBECmAudioSettingsPCMEncoder dwDescrSID=\"26155\" dwNameSID=\"26154\" hrChangeable=\"0\" "
     "hrVisible=\"1\" sDescr=\"PCM Encoder\" sName=\"PCM Encoder\">" +
     kStereoModeXml +
     kStandardSampleRatesXml +
     "</CFennorBECmAudioSettingsPCMEncoder>"},
    {"CFennorBECmAudioSettingsFLAC",
     "<CFennorBECmAudioSettingsFLAC dwDescrSID=\"0\" dwNameSID=\"0\" "
     "guidEncoder=\"{00000034-EEF4-493D-97C5-0D0E484C565D}\" hrChangeable=\"0\" hrVisible=\"1\" "
     "sDescr=\"PCM Encoder\" sName=\"PCM Encoder\">" +
     kStereoModeXml +
     "<vSampletrate dwDescrSID=\"25911\" dwNameSID=\"25910\" hrChangeable=\"0\" hrVisible=\"0\" "
     "lDeafultValue=\"2\" lUserChoice=\"2\" sDescr=\"Set sample rate for audio stream.\" "
     "sName=\"Samplerate\" vlValues=\"22050;32000;44100;48000;96000;\" /></CFennorBECmAudioSettingsFLAC>"},
};

// Each row of kNewDocuments runs through both tests as a separate test, so one wrong document
// doesn't hide the results of the others.
class CodecDocuments : public ::testing::TestWithParam<DocumentCase> {
protected:
    // Runs once, before the first test of the suite. Both tests start from nothing but a class
    // name, so the classes have to be registered before any object is created or loaded.
    static void SetUpTestSuite() { RegisterCodecClasses(); }
};

// Pins two things at once: the defaults a new object starts with and the exact form in which it is
// written. A changed default, a renamed member or a different attribute order all fail here.
TEST_P(CodecDocuments, NewObjectWritesItsDocument)
{
    // A reference is enough, because the parameter outlives the test body.
    const DocumentCase& c = GetParam();
    // The test owns the new object. It is deleted through a CPSDOM pointer although it belongs to
    // a derived class, which depends on a virtual destructor in the base.
    std::unique_ptr<CPSDOM> object(CreateObjectByClassName(c.className));
    // A fatal check, because the next two lines dereference the pointer. A class that isn't
    // registered should end this one case with a message and not stop the whole run.
    ASSERT_NE(nullptr, object);
    // Separates a wrong class from a wrong document: without this line, a mistaken registration
    // would show up only as a long text difference below.
    EXPECT_EQ(c.className, object->GetObjectClassName());
    // The whole text is compared, not its parsed content, so a document that means the same but
    // orders its attributes differently counts as a failure.
    EXPECT_EQ(c.text, SaveText(*object));
}

// Follows one text through two conversions: text to object to text, then object to copy to text.
// The three texts must be equal, which shows that neither loading nor cloning adds, drops or
// changes anything that the writer puts out.
TEST_P(CodecDocuments, DocumentReadsBackToTheSameText)
{
    // Here text is the input as well as the expected result, so a mistake in a row can fail while
    // loading, before anything is compared.
    const DocumentCase& c = GetParam();
    // The loader hands its object back through a raw out pointer, which a unique_ptr can't receive
    // directly.
    CPSDOM* raw = nullptr;
    // The class name goes along with the text, so the call knows which class the root element
    // should produce. A failure ends the test here, before raw is given an owner or used.
    ASSERT_EQ(S_OK, LoadObjectFromXmlTextSafe(&raw, c.text, c.className));
    // Taken over directly after the successful load, so that a failing check further down,
    // including the fatal one on the clone, still frees the object.
    std::unique_ptr<CPSDOM> loaded(raw);
    // Checked before cloning, so that a reading error is reported as such and isn't mistaken for
    // an error of the clone.
    EXPECT_EQ(c.text, SaveText(*loaded));

    // Same pattern as for raw: a plain pointer receives the copy and gets an owner once the call
    // has succeeded.
    CPSDOM* copy = nullptr;
    // The source is passed with get() because loaded keeps its ownership. The copy is a second
    // object that has to be deleted separately.
    ASSERT_EQ(S_OK, CloneObject(&copy, loaded.get()));
    // Declared after loaded and therefore destroyed first, while the source still exists.
    std::unique_ptr<CPSDOM> clone(copy);
    EXPECT_EQ(c.text, SaveText(*clone));
}

// Yields names such as All/CodecDocuments.NewObjectWritesItsDocument/CFennorBECmVideoSettingWMV,
// which a test filter can select. A row added to the table is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(All, CodecDocuments, ::testing::ValuesIn(kNewDocuments),
                         [](const ::testing::TestParamInfo<DocumentCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in such a
                             // suffix and requires it to be unique. A second row for the same
                             // class would therefore need a different name here.
                             return std::string(info.param.className);
                         });

}  // namespace
