/*
 * Ties a picture's information fields, size, type name and bytes to their stored names; a renamed
 * key no longer matches documents saved before.
 */
#include "base/PSPicture.h"

// Each code equals the entry's index, as with {"GIF", 4}.
const PSPictureType kPSPictureTypes[6] = {{"BMP", 0}, {"PNG", 1}, {"JPEG", 2}, {"ICON", 3}, {"GIF", 4}, {"ANI", 5}};

PS_IMPLEMENT_PERSISTED_CLASS(CTQBPSPicture, "CTQBPSPicture")
CPSPropertyMap& CTQBPSPicture::BuildPropertyMap(CPSPropertyMap& map)
{
    AddInfoProperties<CTQBPSPicture>(map, true);
    map.AddProperty<CTQBPSPicture>("m_lWidth", &CTQBPSPicture::m_lWidth);
    map.AddProperty<CTQBPSPicture>("m_lHeight", &CTQBPSPicture::m_lHeight);
    map.AddProperty<CTQBPSPicture>("m_sType", &CTQBPSPicture::m_sType);
    map.AddProperty<CTQBPSPicture>("m_bbPicture", &CTQBPSPicture::m_bbPicture);
    return map;
}
