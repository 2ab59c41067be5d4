/*
 * Resolves a container code to a writer class by scanning a constant table, and hands out the
 * preview writer's class through its own function because no table row names it. Nothing is
 * constructed here: the caller gets a class record and runs its creator. The records are static
 * constants, so the returned pointers and references stay valid while the program runs.
 */
#include "batchencoder/writers/FennorBEWriterFactory.h"

#include "batchencoder/writers/FennorBEAudioWriter.h"
#include "batchencoder/writers/FennorBEAviWriter.h"
#include "batchencoder/writers/FennorBEMp4Writer.h"
#include "batchencoder/writers/FennorBEMpegWriter.h"
#include "batchencoder/writers/FennorBEWmfWriter.h"
#include "batchencoder/writers/ZUVOBE1WriterPreview.h"
#include "settings/FennorBECmEnumerations.h"

namespace {

const FennorBEWriterClass kAviWriter = {"CFennorBEAviWriter", &CreateWriterObject<CFennorBEAviWriter>};
const FennorBEWriterClass kMp4Writer = {"CFennorBEMp4Writer", &CreateWriterObject<CFennorBEMp4Writer>};
const FennorBEWriterClass kWmfWriter = {"CFennorBEWmfWriter", &CreateWriterObject<CFennorBEWmfWriter>};
const FennorBEWriterClass kFlvWriter = {"CFennorBEFlvWriter", &CreateWriterObject<CFennorBEFlvWriter>};
const FennorBEWriterClass kMpegWriter = {"CFennorBEMpegWriter", &CreateWriterObject<CFennorBEMpegWriter>};
const FennorBEWriterClass kAudioWriter = {"CFennorBEAudioWriter", &CreateWriterObject<CFennorBEAudioWriter>};
const FennorBEWriterClass kFlacWriter = {"CFennorBEAudioWriterFLAC", &CreateWriterObject<CFennorBEAudioWriterFLAC>};
// Needs the other creator template: this constructor also takes the two renderer wrappers, so
// CreateWriterObject would not compile for it.
const FennorBEWriterClass kPreviewWriter = {"CZUVOBE1WriterPreview", &CreatePreviewWriterObject<CZUVOBE1WriterPreview>};

// Rows point to shared records, so MP4, GPP3 and PSP all yield the address of kMp4Writer.
struct ContainerRow {
    long code;
    const FennorBEWriterClass* writer;
};

// Each code should appear once, since a second row for it would never be reached.
const ContainerRow kContainers[] = {
    {FennorBEContainer::AVI, &kAviWriter},
    {FennorBEContainer::MP4, &kMp4Writer},
    {FennorBEContainer::GPP3, &kMp4Writer},
    {FennorBEContainer::PSP, &kMp4Writer},
    {FennorBEContainer::WMV, &kWmfWriter},
    {FennorBEContainer::Nintendo, &kWmfWriter},
    {FennorBEContainer::ASF, &kWmfWriter},
    {FennorBEContainer::FLV, &kFlvWriter},
    {FennorBEContainer::MPEG1, &kMpegWriter},
    {FennorBEContainer::MPEG2, &kMpegWriter},
    {FennorBEContainer::VCD, &kMpegWriter},
    {FennorBEContainer::SVCD, &kMpegWriter},
    {FennorBEContainer::MVCD, &kMpegWriter},
    {FennorBEContainer::DVD, &kMpegWriter},
    {FennorBEContainer::MPEG2TS, &kMpegWriter},
    {FennorBEContainer::MPEGTSHD, &kMpegWriter},
    {FennorBEContainer::AudioMP3, &kAudioWriter},
    {FennorBEContainer::AudioMPA, &kAudioWriter},
    {FennorBEContainer::AudioOGG, &kAudioWriter},
    {FennorBEContainer::AudioWMA, &kAudioWriter},
    {FennorBEContainer::AudioWave, &kAudioWriter},
    {FennorBEContainer::AudioFLAC, &kFlacWriter},
};

}  // namespace

// Code 8 (Nintendo) gives kWmfWriter, while 105 matches no row and gives null. That null differs
// from a record whose create is null.
const FennorBEWriterClass* FindContainerWriter(long containerCode)
{
    for (const ContainerRow& row : kContainers) {
        if (row.code == containerCode)
            return row.writer;
    }
    return nullptr;
}

const FennorBEWriterClass& PreviewWriterClass()
{
    return kPreviewWriter;
}
