// The module's object table: the media player, to which the table appends the description
// reporter, and the batch encoder's preview engine for the player. Filled during static
// initialisation, before DllMain first runs.
#include "batchencoder/engine/ZUVOBE1PreviewEngineFactory.h"
#include "com/MCModuleRegistry.h"
#include "player/ZUVOMediaPlayer2Impl2.h"

namespace {

// {A5F6FFFF-AEB2-4C1F-AD90-AC06272BBF2A}
const GUID kModuleId = {0xa5f6ffff, 0xaeb2, 0x4c1f, {0xad, 0x90, 0xac, 0x06, 0x27, 0x2b, 0xbf, 0x2a}};

const CMCObjectEntry kBuiltInEntries[] = {
    {L"ZUVOMediaPlayer2Impl object", L"ZUVOMediaPlayer2Impl.object", L"ZUVOMediaPlayer2Impl.object.1",
     &CLSID_ZUVOMediaPlayer2Impl, &LIBID_ZUVOMediaPlayer2Lib, &CZUVOMediaPlayer2Impl2::Create, L""},
};

constexpr int kRuntimeCapacity = 256;
CMCObjectEntry g_runtimeTable[kRuntimeCapacity];

const CMCModuleInfo kModuleInfo = {
    sizeof(CMCModuleInfo), &kModuleId,   kBuiltInEntries, 1,
    g_runtimeTable,        kRuntimeCapacity, &GUID_NULL,  &GUID_NULL,
    &LIBID_ZUVOMediaPlayer2Lib,
};

const int g_objectCount = InitObjectCount(&kModuleInfo);

// The player's engine for job documents comes from the batch encoder.
const bool g_previewEngineInstalled = (InstallPreviewEngineFactory(), true);

}  // namespace
