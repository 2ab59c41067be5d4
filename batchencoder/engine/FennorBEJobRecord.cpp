/*
 * Keeps a deep copy of a job together with its output size and pass state, under one lock per
 * record. Construction from another record, assignment and SetJob all copy through CopyJob, which
 * yields a whole copy or null. Assignment builds a temporary with the copy constructor and then
 * moves its parts over. EnableTwoPass must come before SetPass, which can then advance the pass
 * once; SetJob leaves the two-pass flag and the pass as they are.
 */
#include "batchencoder/engine/FennorBEJobRecord.h"

#include <new>

std::unique_ptr<CFennorBEJobEntry> JobRecord::CopyJob(const CFennorBEJobEntry* job, HRESULT* result)
{
    HRESULT hr = job ? S_OK : E_POINTER;
    std::unique_ptr<CFennorBEJobEntry> copy;
    if (job) {
        try {
            copy.reset(new CFennorBEJobEntry());
            hr = copy->CopyFrom(*job);
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        }
        // A copy that lost an item is no copy of the job.
        if (FAILED(hr))
            copy.reset();
    }
    if (result)
        *result = hr;
    return copy;
}

JobRecord::JobRecord(const JobRecord& other)
{
    // Only other is locked, since no other thread can reach a record still under construction.
    CAutoLock lock(other.m_lock);
    m_pJob = CopyJob(other.m_pJob.get());
    m_llOutputSize = other.m_llOutputSize;
    m_bTwoPass = other.m_bTwoPass;
    m_lPass = other.m_lPass;
}

JobRecord& JobRecord::operator=(const JobRecord& other)
{
    if (this == &other)
        return *this;
    // The temporary takes and releases other's lock before this record's lock is taken. The two
    // are never held together, so a = b and b = a on two threads cannot deadlock.
    JobRecord copy(other);
    CAutoLock lock(m_lock);
    m_pJob = std::move(copy.m_pJob);
    m_llOutputSize = copy.m_llOutputSize;
    m_bTwoPass = copy.m_bTwoPass;
    m_lPass = copy.m_lPass;
    return *this;
}

HRESULT JobRecord::SetJob(const CFennorBEJobEntry* job)
{
    if (!job)
        return E_POINTER;
    CAutoLock lock(m_lock);
    m_pJob.reset();
    m_llOutputSize = 0;
    HRESULT hr = S_OK;
    m_pJob = CopyJob(job, &hr);
    return m_pJob ? S_OK : (FAILED(hr) ? hr : E_OUTOFMEMORY);
}

CFennorBEJobEntry* JobRecord::GetJob()
{
    CAutoLock lock(m_lock);
    // The lock covers only the read of the pointer. The pointer dies with the next SetJob,
    // assignment or destruction of the record.
    return m_pJob.get();
}

LONGLONG JobRecord::GetOutputSize()
{
    CAutoLock lock(m_lock);
    return m_llOutputSize;
}

HRESULT JobRecord::SetOutputSize(LONGLONG bytes)
{
    CAutoLock lock(m_lock);
    m_llOutputSize = bytes;
    return S_FALSE;
}

bool JobRecord::IsTwoPass()
{
    CAutoLock lock(m_lock);
    return m_bTwoPass;
}

void JobRecord::EnableTwoPass()
{
    CAutoLock lock(m_lock);
    m_bTwoPass = true;
    m_lPass = 1;
}

long JobRecord::GetPass()
{
    CAutoLock lock(m_lock);
    return m_lPass;
}

// After EnableTwoPass the pass is 1, so SetPass(2) succeeds. A repeated SetPass(2) fails because 3
// is next, and SetPass(3) fails on the upper limit.
HRESULT JobRecord::SetPass(long pass)
{
    CAutoLock lock(m_lock);
    // A two-pass job has two passes: the next pass after the last is refused too.
    if (!m_bTwoPass || pass != m_lPass + 1 || pass > 2)
        return E_INVALIDARG;
    m_lPass = pass;
    return S_OK;
}
