/*
 * Lists the fields of the FLV encoder's settings document with the names they have in its text
 * form. The keys equal the member names, but only the strings reach the encoder module, so a
 * member may be renamed here while its key must stay.
 */
#include "settings/ZUVOx2FLVEncoderDoc.h"

PS_IMPLEMENT_PERSISTED_CLASS(ZUVOx2FLVEncoderDoc, "ZUVOx2FLVEncoderDoc")
CPSPropertyMap& ZUVOx2FLVEncoderDoc::BuildPropertyMap(CPSPropertyMap& map)
{
    using Self = ZUVOx2FLVEncoderDoc;
    map.AddProperty<Self>("sTempFileName", &Self::sTempFileName);
    map.AddProperty<Self>("iMinGOPInterval", &Self::iMinGOPInterval);
    map.AddProperty<Self>("iMaxGOPInterval", &Self::iMaxGOPInterval);
    map.AddProperty<Self>("dBitrateVariance", &Self::dBitrateVariance);
    map.AddProperty<Self>("iVBVMinBitrate", &Self::iVBVMinBitrate);
    map.AddProperty<Self>("iVBVMaxBitrate", &Self::iVBVMaxBitrate);
    map.AddProperty<Self>("iQuality", &Self::iQuality);
    map.AddProperty<Self>("iBitrate", &Self::iBitrate);
    map.AddProperty<Self>("sEncodingMode", &Self::sEncodingMode);
    map.AddProperty<Self>("sMotionEstimationMethod", &Self::sMotionEstimationMethod);
    return map;
}
