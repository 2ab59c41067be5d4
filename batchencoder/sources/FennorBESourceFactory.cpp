/*
 * Binds each input kind to the source class that serves it. Each entry pairs a class name with an
 * instance of the CreateSourceObject template, so a caller creates a source through the returned
 * entry without knowing its concrete type.
 */
#include "batchencoder/sources/FennorBESourceFactory.h"

#include "batchencoder/sources/ZUVOBE1DiscSources.h"
#include "batchencoder/sources/ZUVOBE1SourceMediaFile.h"

namespace {

const FennorBESourceClass kMediaFileSource = {"CZUVOBE1SourceMediaFile", &CreateSourceObject<CZUVOBE1SourceMediaFile>};
const FennorBESourceClass kDVDSource = {"CZUVOBE1SourceDVD", &CreateSourceObject<CZUVOBE1SourceDVD>};
const FennorBESourceClass kAudioCDSource = {"CZUVOBE1SourceAudioCD", &CreateSourceObject<CZUVOBE1SourceAudioCD>};

}  // namespace

const FennorBESourceClass& MediaFileSourceClass()
{
    return kMediaFileSource;
}

const FennorBESourceClass& DVDSourceClass()
{
    return kDVDSource;
}

const FennorBESourceClass& AudioCDSourceClass()
{
    return kAudioCDSource;
}
