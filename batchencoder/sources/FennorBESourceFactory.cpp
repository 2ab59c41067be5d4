#include "batchencoder/sources/FennorBESourceFactory.h"

namespace {

const FennorBESourceClass kMediaFileSource = {"CZUVOBE1SourceMediaFile", nullptr};
const FennorBESourceClass kDVDSource = {"CZUVOBE1SourceDVD", nullptr};
const FennorBESourceClass kAudioCDSource = {"CZUVOBE1SourceAudioCD", nullptr};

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
