#pragma once
// The one factory of the writers: a table from container code to writer class, and the preview
// writer, which the batch encoder takes in preview mode whatever the container. A class whose
// creator is null is not available in this build; the encoder then refuses the job with
// E_NOTIMPL.
//
// A writer class becomes available by giving its row the creator CreateWriterObject<Writer>
// (or, for the preview writer, CreatePreviewWriterObject<Writer>).
#include <windows.h>

#include <new>

#include "batchencoder/writers/FennorBEBaseWriter.h"

class CZUVODSBCBaseAudioRenderer;
class CZUVODSBCEnhancedVideoRenderer;

// What a writer is constructed with: its parent (the batch encoder) and, for the preview
// writer, the preview player's two renderer wrappers (either may be null; not owned).
struct FennorBEWriterArgs {
    CZUVODSBaseObject* parent = nullptr;
    CZUVODSBCBaseAudioRenderer* audioRenderer = nullptr;
    CZUVODSBCEnhancedVideoRenderer* videoRenderer = nullptr;
};

// A new writer, owned by the caller, or null when no memory is left; a constructor failure is
// reported through result.
typedef CFennorBEBaseWriter* (*FennorBEWriterCreator)(const FennorBEWriterArgs& args, HRESULT* result);

struct FennorBEWriterClass {
    const char* className;
    FennorBEWriterCreator create;  // null: not available
};

template <class Writer>
CFennorBEBaseWriter* CreateWriterObject(const FennorBEWriterArgs& args, HRESULT* result)
{
    return new (std::nothrow) Writer(args.parent, result);
}

template <class Writer>
CFennorBEBaseWriter* CreatePreviewWriterObject(const FennorBEWriterArgs& args, HRESULT* result)
{
    return new (std::nothrow) Writer(args.parent, result, args.audioRenderer, args.videoRenderer);
}

// The writer class of a container code, or null for a code no writer serves (105, Mp4 Audio,
// among them).
const FennorBEWriterClass* FindContainerWriter(long containerCode);
// The writer of preview mode.
const FennorBEWriterClass& PreviewWriterClass();
