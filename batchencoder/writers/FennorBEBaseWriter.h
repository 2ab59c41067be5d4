#pragma once
// The base of every writer of the batch encoder: the output end of a job's graph. A writer is a
// child object of the encoder (graph 0 of the encoder, the encoder's logger). The encoder
// creates one writer per job through the writer table (FennorBEWriterFactory.h) and drives it
// only through the virtual operations below, in this order for a job: SetFileFormatSettings,
// SetChapters, SetMetadata, CreateStream once per destination stream, SetOutputFile and
// Validate (both must answer exactly S_OK), then per pass and input file Connect, and after the
// job OnJobFinished.
//
// CreateStream tells the encoder whether the writer takes a destination stream: S_OK when it
// does, and the encoder then records what the source must deliver for it (a stream request);
// S_FALSE when the writer takes no stream for it, and then no request is made. A writer that
// takes a destination stream without codec settings as it comes (the preview writer) answers
// S_OK for it, and the encoder requests the input's own stream (see FennorBatchEncoder.h).
#include <windows.h>

#include <string>

#include "batchencoder/job/FennorBEJobEntry.h"
#include "batchencoder/job/ZUVOConnection.h"
#include "dshow/ZUVODSBCBaseObject.h"

class CFennorBEBaseWriter : public CZUVODSBaseObject {
public:
    ~CFennorBEBaseWriter() override = default;

    // The encoder stream of one destination stream (an object of class "CFennorBEDestStream").
    virtual HRESULT CreateStream(CPSDOM* destStream);
    // Keeps a checked copy of the job's file format settings and creates the muxer.
    virtual HRESULT SetFileFormatSettings(CPSDOM* settings);
    // Connects the upstream streams through the encoders to the muxer for pass 0, 1 or 2.
    virtual HRESULT Connect(IZUVOConnection* connection, long pass);
    // Chapter marks and metadata of the job; S_FALSE for a writer that takes none.
    virtual HRESULT SetChapters(CFennorBEJobEntry* job);
    virtual HRESULT SetMetadata(CFennorBEJobEntry* job);
    // Names the output file on the muxer (the writer's extension replaces the given one).
    virtual HRESULT SetOutputFile(const wchar_t* fileName, DWORD mode);
    // The name of the file the writer writes.
    virtual HRESULT GetCurrentFileName(std::wstring* fileName);
    // S_FALSE for a writer that has nothing to finish.
    virtual HRESULT OnJobFinished();
    // S_OK when the writer can carry the job; every writer answers it itself.
    virtual HRESULT Validate();

protected:
    // A child of parent without a graph of its own; *result receives S_OK (result may be null).
    CFennorBEBaseWriter(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result);

    // The answer of an operation that this writer cannot carry out yet, as an error line.
    HRESULT NotAvailable(const char* operation) const;
};
