#pragma once
// One entry of a batch encoder's queue: a deep copy of a job as it was added, the bytes its
// writer has written so far, and its passes. Every accessor takes the record's lock; the job
// copy it hands out is used by the encoder's worker without the lock.
#include <windows.h>

#include <memory>

#include "baseclasses/CritSec.h"
#include "batchencoder/job/FennorBEJobEntry.h"

class JobRecord {
public:
    JobRecord() = default;
    // Copies the job deeply and takes size, two-pass flag and pass. A job that cannot be copied
    // leaves the new record without one.
    JobRecord(const JobRecord& other);
    JobRecord& operator=(const JobRecord& other);
    ~JobRecord() = default;

    // Replaces the held job by a deep copy of job and sets the output size to 0. E_POINTER for
    // null; E_OUTOFMEMORY when no copy can be made, and the copy's failure when a part of the
    // job could not be copied (the record then holds no job).
    HRESULT SetJob(const CFennorBEJobEntry* job);
    // The held copy, owned by the record, or null.
    CFennorBEJobEntry* GetJob();

    LONGLONG GetOutputSize();
    // Answers S_FALSE.
    HRESULT SetOutputSize(LONGLONG bytes);

    bool IsTwoPass();
    // Makes the job a two-pass job at its first pass (also when it was at its second).
    void EnableTwoPass();
    // 0 for a single-pass job, 1 or 2 in a two-pass job.
    long GetPass();
    // Moves a two-pass job on to its second pass: only pass 2 after pass 1 is accepted (S_OK);
    // anything else, and every pass of a single-pass job, gives E_INVALIDARG and changes nothing.
    HRESULT SetPass(long pass);

private:
    // A complete deep copy of job, or null with the failure in *result (result may be null).
    static std::unique_ptr<CFennorBEJobEntry> CopyJob(const CFennorBEJobEntry* job, HRESULT* result = nullptr);

    mutable CCritSec m_lock;
    std::unique_ptr<CFennorBEJobEntry> m_pJob;
    LONGLONG m_llOutputSize = 0;
    bool m_bTwoPass = false;
    long m_lPass = 0;
};
