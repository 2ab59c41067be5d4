#pragma once
#include <windows.h>

#include "ZUVOMediaPlayer2.h"

class CMCUnknown;

class CZUVOMediaPlayer2Impl2 {
public:
    // Creator of the module object table.
    static CMCUnknown* Create(IUnknown* outer, HRESULT* result);
};
