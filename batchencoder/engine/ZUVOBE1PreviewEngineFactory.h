#pragma once
// The batch encoder's engine for the media player: the preview player, which previews a job
// document. Installed into the player when the module starts.

// Installs the preview engine's factory into the player (see player/ZUVOPreviewEngineFactory.h).
void InstallPreviewEngineFactory();
