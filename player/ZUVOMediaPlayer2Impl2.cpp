#include "player/ZUVOMediaPlayer2Impl2.h"

CMCUnknown* CZUVOMediaPlayer2Impl2::Create(IUnknown*, HRESULT* result)
{
    if (result)
        *result = E_NOTIMPL;
    return nullptr;
}
