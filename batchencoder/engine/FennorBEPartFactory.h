#pragma once
// Where a batch encoder takes the parts of a conversion from: the writer table, the preview
// writer, the three source classes and the processor. The encoder of a host or of the preview
// player takes DefaultBEPartFactory(); an encoder built with another factory (a test's) takes
// its parts from there.
#include <windows.h>

#include "batchencoder/processor/FennorBEProcessor.h"
#include "batchencoder/sources/FennorBESourceFactory.h"
#include "batchencoder/writers/FennorBEWriterFactory.h"

// A new processor, owned by the caller, or null when no memory is left; a constructor failure
// is reported through result.
typedef CFennorBEProcessor* (*FennorBEProcessorCreator)(CZUVODSBaseObject* parent,
                                                        CZUVODSBCDecodersManager* decoders, HRESULT* result);

struct FennorBEPartFactory {
    // The writer class of a container code; null for a code no writer serves.
    const FennorBEWriterClass* (*findContainerWriter)(long containerCode);
    FennorBEWriterClass previewWriter;
    FennorBESourceClass mediaFileSource;
    FennorBESourceClass dvdSource;
    FennorBESourceClass audioCDSource;
    FennorBEProcessorCreator createProcessor;  // null: not available
};

const FennorBEPartFactory& DefaultBEPartFactory();
