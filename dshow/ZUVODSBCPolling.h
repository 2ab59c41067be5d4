#pragma once
// Waits that poll a graph or an engine until it reaches a state. Each is bounded by the time that
// has passed, not by a count of polls: a pause, a timed wait or a state query with a time-out
// lasts at least what it asks for and on Windows up to the system's timer tick (15.6 ms by
// default), so that a loop sized by a count of 1 ms pauses lasts some fifteen times longer there
// than its count says.
#include <windows.h>

// A time limit on GetTickCount, counted from its making (the unsigned difference is right across
// the counter's wrap).
class CZUVODSBCDeadline {
public:
    explicit CZUVODSBCDeadline(DWORD milliseconds) : m_start(GetTickCount()), m_limit(milliseconds) {}
    bool Passed() const { return GetTickCount() - m_start >= m_limit; }

private:
    DWORD m_start;
    DWORD m_limit;
};

// The pause between two polls: Sleep(milliseconds), unless a test has put another in its place.
void ZUVODSBCPollPause(DWORD milliseconds);

// For tests that give each pause the length Windows gives it: puts pause in the place of Sleep
// (null puts Sleep back) and returns the pause it replaces.
using ZUVODSBCPauseFunction = void (*)(DWORD milliseconds);
ZUVODSBCPauseFunction ZUVODSBCReplacePollPause(ZUVODSBCPauseFunction pause);
