/*
 * Builds one factory on the first call, its values in the struct's field order, and shares it
 * afterwards.
 */
#include "batchencoder/engine/FennorBEPartFactory.h"

const FennorBEPartFactory& DefaultBEPartFactory()
{
    static const FennorBEPartFactory factory = {
        &FindContainerWriter, PreviewWriterClass(), MediaFileSourceClass(), DVDSourceClass(), AudioCDSourceClass(),
        &CreateFennorBEProcessor,
    };
    return factory;
}
