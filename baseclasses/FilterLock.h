#pragma once
// The critical section of a filter's state and its scoped lock (re-entrant for the holding thread).
#include <windows.h>

class CFilterCritSec {
public:
    CFilterCritSec() { InitializeCriticalSection(&m_cs); }
    ~CFilterCritSec() { DeleteCriticalSection(&m_cs); }
    CFilterCritSec(const CFilterCritSec&) = delete;
    CFilterCritSec& operator=(const CFilterCritSec&) = delete;

    void Lock() { EnterCriticalSection(&m_cs); }
    void Unlock() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

class CFilterAutoLock {
public:
    explicit CFilterAutoLock(CFilterCritSec& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CFilterAutoLock() { m_cs.Unlock(); }
    CFilterAutoLock(const CFilterAutoLock&) = delete;
    CFilterAutoLock& operator=(const CFilterAutoLock&) = delete;

private:
    CFilterCritSec& m_cs;
};
