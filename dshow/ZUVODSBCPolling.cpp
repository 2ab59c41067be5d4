/*
 * Routes the polling pause through one atomic module-wide function pointer, with Sleep standing in
 * while that pointer is null.
 */
#include "dshow/ZUVODSBCPolling.h"

#include <atomic>

namespace {

std::atomic<ZUVODSBCPauseFunction> g_pause{nullptr};

}  // namespace

void ZUVODSBCPollPause(DWORD milliseconds)
{
    if (const ZUVODSBCPauseFunction pause = g_pause.load())
        pause(milliseconds);
    else
        Sleep(milliseconds);
}

ZUVODSBCPauseFunction ZUVODSBCReplacePollPause(ZUVODSBCPauseFunction pause)
{
    return g_pause.exchange(pause);
}
