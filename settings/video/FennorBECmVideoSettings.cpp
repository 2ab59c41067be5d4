/*
 * Registers the chooser's properties by name and sets its texts and the analysis switch.
 */
#include "settings/video/FennorBECmVideoSettings.h"

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmVideoSettings, "CFennorBECmVideoSettings")

CPSPropertyMap& CFennorBECmVideoSettings::BuildPropertyMap(CPSPropertyMap& map)
{
    CPSCommonPropertyInfoFields::AddInfoProperties<CFennorBECmVideoSettings>(map, true);
    // vEncoders and bDirectStream are inherited from the codec chooser; only bAnalysisPass is
    // declared in this class.
    map.AddProperty<CFennorBECmVideoSettings>("vEncoders", &CFennorBECmVideoSettings::vEncoders);
    map.AddProperty<CFennorBECmVideoSettings>("bDirectStream", &CFennorBECmVideoSettings::bDirectStream);
    map.AddProperty<CFennorBECmVideoSettings>("bAnalysisPass", &CFennorBECmVideoSettings::bAnalysisPass);
    return map;
}

CFennorBECmVideoSettings::CFennorBECmVideoSettings()
{
    SetInfo("Video Codec", 25758, "Sets the active video codec.", 25759, S_OK, S_OK);
    // The switch starts off, so an analysis pass has to be requested explicitly.
    InitSwitchProperty(bAnalysisPass, false, false, PSPropertyKind::Bool, "Analysis Pass", 25880,
                       "Only for video analysis.", 25881);
}

CFennorBECmVideoSettings::~CFennorBECmVideoSettings() = default;
