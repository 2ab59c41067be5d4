#include "batchencoder/engine/ZUVOBE1PreviewEngineFactory.h"

#include <new>

#include "batchencoder/engine/ZUVOBE1PreviewPlayer.h"
#include "player/ZUVOPreviewEngineFactory.h"

namespace {

IZUVOEasyPlayerBase* CreatePreviewPlayer(HRESULT* result)
{
    *result = S_OK;
    auto* player = new (std::nothrow) CZUVOBE1PreviewPlayer(result);
    if (!player)
        *result = E_OUTOFMEMORY;
    return player;
}

// The engine interface has no destructor of its own: the player goes through its own type.
void DestroyPreviewPlayer(IZUVOEasyPlayerBase* engine)
{
    delete static_cast<CZUVOBE1PreviewPlayer*>(engine);
}

constexpr ZUVOPreviewEngineFactory kPreviewPlayerFactory = {&CreatePreviewPlayer, &DestroyPreviewPlayer};

}  // namespace

void InstallPreviewEngineFactory()
{
    SetPreviewEngineFactory(&kPreviewPlayerFactory);
}
