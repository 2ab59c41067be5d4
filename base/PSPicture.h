#pragma once
// A picture value: its bytes with type name, width and height, and the information face.
#include <string>

#include "base/PSByteBuffer.h"
#include "base/PSPropertyInfo.h"
#include "base/PSPropertyMap.h"

class CTQBPSPicture : public CPSDOM, public CPSCommonPropertyInfoFields {
    PS_DECLARE_PERSISTED_CLASS(CTQBPSPicture)
public:
    CTQBPSPicture() : CPSCommonPropertyInfoFields(S_OK, S_OK) {}

    CPSCommonPropertyInfo* GetCommonPropertyInfo() override { return this; }
    long GetObjectKind() const override { return PSObjectKind::Picture; }

    long m_lWidth = 0;
    long m_lHeight = 0;
    std::string m_sType;
    CPSByteBuffer m_bbPicture;
};

// The picture type names the system knows, with their codes.
struct PSPictureType {
    const char* name;
    long code;
};
extern const PSPictureType kPSPictureTypes[6];
