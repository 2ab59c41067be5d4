#pragma once
// The source classes the batch encoder creates, one per input kind: the media file source, the
// DVD source and the audio CD source. A class whose creator is null is not available; the
// encoder then answers E_NOTIMPL for an input of that kind.
#include <windows.h>

#include <new>

#include "batchencoder/sources/FennorBEBaseSource.h"

// A new source, owned by the caller, or null when no memory is left; a constructor failure is
// reported through result.
typedef CFennorBEBaseSource* (*FennorBESourceCreator)(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                                                      HRESULT* result);

struct FennorBESourceClass {
    const char* className;
    FennorBESourceCreator create;  // null: not available
};

template <class Source>
CFennorBEBaseSource* CreateSourceObject(CZUVODSBaseObject* parent, CZUVODSBCDecodersManager* decoders,
                                        HRESULT* result)
{
    return new (std::nothrow) Source(parent, decoders, result);
}

const FennorBESourceClass& MediaFileSourceClass();
const FennorBESourceClass& DVDSourceClass();
const FennorBESourceClass& AudioCDSourceClass();
