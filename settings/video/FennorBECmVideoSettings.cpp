#include "settings/video/FennorBECmVideoSettings.h"

#include "settings/video/FennorBECmCodecHelpers.h"

PS_IMPLEMENT_PERSISTED_CLASS(CFennorBECmVideoSettings, "CFennorBECmVideoSettings")

CPSPropertyMap& CFennorBECmVideoSettings::BuildPropertyMap(CPSPropertyMap& map)
{
    CPSCommonPropertyInfoFields::AddInfoProperties<CFennorBECmVideoSettings>(map, true);
    map.AddProperty<CFennorBECmVideoSettings>("vEncoders", &CFennorBECmVideoSettings::vEncoders);
    map.AddProperty<CFennorBECmVideoSettings>("bDirectStream", &CFennorBECmVideoSettings::bDirectStream);
    map.AddProperty<CFennorBECmVideoSettings>("bAnalysisPass", &CFennorBECmVideoSettings::bAnalysisPass);
    return map;
}

CFennorBECmVideoSettings::CFennorBECmVideoSettings() : CPSCommonPropertyInfoFields(S_OK, S_OK)
{
    SetInfo("Video Codec", 25758, "Sets the active video codec.", 25759, S_OK, S_OK);
    InitSwitchProperty(bDirectStream, false, false, PSPropertyKind::Bool, "Direct stream", 25880,
                       "Accept the input stream without conversion.", 25881);
    InitSwitchProperty(bAnalysisPass, false, false, PSPropertyKind::Bool, "Analysis Pass", 25880,
                       "Only for video analysis.", 25881);
}

CFennorBECmVideoSettings::~CFennorBECmVideoSettings() = default;

CPSDOM* CFennorBECmVideoSettings::GetActiveCodec()
{
    CAutoLock lock(m_lock);
    const long choice = vEncoders.GetChoice();
    return choice < 0 ? nullptr : vEncoders.Item(static_cast<unsigned long>(choice));
}

CPSDOM* CFennorBECmVideoSettings::Item(unsigned long index)
{
    CAutoLock lock(m_lock);
    return vEncoders.Item(index);
}

unsigned long CFennorBECmVideoSettings::Count()
{
    CAutoLock lock(m_lock);
    return vEncoders.Count();
}

long CFennorBECmVideoSettings::GetDefaultChoice()
{
    CAutoLock lock(m_lock);
    return vEncoders.GetDefaultChoice();
}

HRESULT CFennorBECmVideoSettings::SetDefaultChoice(unsigned long)
{
    return E_NOTIMPL;
}

long CFennorBECmVideoSettings::GetChoice()
{
    CAutoLock lock(m_lock);
    return vEncoders.GetChoice();
}

HRESULT CFennorBECmVideoSettings::SetChoice(unsigned long index)
{
    CAutoLock lock(m_lock);
    return vEncoders.SetChoice(index);
}

HRESULT CFennorBECmVideoSettings::SetVisibleByName(const char* name, bool show, long mode)
{
    CAutoLock lock(m_lock);
    return vEncoders.SetVisibleByName(name, show, mode);
}

HRESULT CFennorBECmVideoSettings::SetChangeableByName(const char* name, bool changeable, long mode)
{
    CAutoLock lock(m_lock);
    return vEncoders.SetChangeableByName(name, changeable, mode);
}

CPSDOM* CFennorBECmVideoSettings::FindItem(const char* name, long occurrence, long mode)
{
    CAutoLock lock(m_lock);
    return FennorBECodecChoice::FindItem(vEncoders, name, occurrence, mode);
}

HRESULT CFennorBECmVideoSettings::SelectItem(const char* name, long occurrence, long mode)
{
    CAutoLock lock(m_lock);
    return FennorBECodecChoice::SelectItem(vEncoders, name, occurrence, mode);
}

HRESULT CFennorBECmVideoSettings::AddItem(CPSDOM* object)
{
    CAutoLock lock(m_lock);
    return vEncoders.AddItem(object);
}

HRESULT CFennorBECmVideoSettings::RemoveAll()
{
    CAutoLock lock(m_lock);
    return vEncoders.RemoveAll();
}

HRESULT CFennorBECmVideoSettings::RemoveItem(unsigned long index)
{
    CAutoLock lock(m_lock);
    return vEncoders.RemoveItem(index);
}
