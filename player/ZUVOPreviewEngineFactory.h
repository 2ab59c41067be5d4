#pragma once
// The engine of job documents comes from the batch encoder, which sits above the player: the
// batch encoder's library installs its factory here when the module starts, and the player asks
// CreatePreviewEngine for the engine. Without a factory, a job document cannot be opened
// (E_NOTIMPL).
#include <windows.h>

#include "player/ZUVOEasyPlayerBase.h"

struct ZUVOPreviewEngineFactory {
    // Makes an engine. *result (never null) receives the construction result; an engine whose
    // construction failed is still returned. Null when no engine could be made.
    IZUVOEasyPlayerBase* (*create)(HRESULT* result);
    // Deletes an engine that create made.
    void (*destroy)(IZUVOEasyPlayerBase* engine);
};

// Installs factory (null takes it away again); it must stay valid while it is installed.
void SetPreviewEngineFactory(const ZUVOPreviewEngineFactory* factory);
