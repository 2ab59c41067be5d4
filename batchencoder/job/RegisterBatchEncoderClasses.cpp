/*
 * Runs the registration of the persisted classes under one once_flag, so concurrent first callers
 * wait until the first call has gone through the whole sequence.
 */
#include "batchencoder/job/RegisterBatchEncoderClasses.h"

#include <mutex>

#include "base/PSObjectContainer.h"
#include "batchencoder/job/FennorBEJobEntry.h"
#include "batchencoder/job/ZUVOStreamProcessor.h"
#include "settings/RegisterEncodingSettingsClasses.h"

void RegisterBatchEncoderClasses()
{
    // If a registration throws, the flag stays unset and the next call runs the sequence again.
    static std::once_flag registered;
    std::call_once(registered, [] {
        CTQBPSObjectContainer::EnsureClassRegistered();
        // The job model first, then the settings; building a map registers its class.
        CFennorBESourceSegment::ClassPropertyMap();
        CFennorBEOneFileSource::ClassPropertyMap();
        CFennorBEDestStream::ClassPropertyMap();
        CFennorBEJobEntry::ClassPropertyMap();
        RegisterEncodingSettingsClasses();
        RegisterStreamProcessorClasses();
    });
}
