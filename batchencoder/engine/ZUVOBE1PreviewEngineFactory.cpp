#include "batchencoder/engine/ZUVOBE1PreviewEngineFactory.h"

#include "player/ZUVOPreviewEngineFactory.h"

namespace {

// The preview player is not part of the module yet: a job document cannot be previewed.
IZUVOEasyPlayerBase* CreatePreviewPlayer(HRESULT* result)
{
    *result = E_NOTIMPL;
    return nullptr;
}

void DestroyPreviewPlayer(IZUVOEasyPlayerBase* /*engine*/) {}

constexpr ZUVOPreviewEngineFactory kPreviewPlayerFactory = {&CreatePreviewPlayer, &DestroyPreviewPlayer};

}  // namespace

void InstallPreviewEngineFactory()
{
    SetPreviewEngineFactory(&kPreviewPlayerFactory);
}
