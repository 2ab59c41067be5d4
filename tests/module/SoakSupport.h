#pragma once
// What the player's and the preview's soaks share: one cycle as a playlist host runs it, what the
// platform keeps of a bare filter graph, and the counts once the last graphs' threads have left.
#include <windows.h>
#include <dshow.h>
#include <gtest/gtest.h>

#include <string>

#include "PlayerHostSupport.h"

namespace hosttest {

// Create, open (a medium or a job document), play until "OnStart", close, release.
inline void PlayCycle(IClassFactory* factory, HWND window, const std::wstring& media)
{
    PlayerSession player(factory);
    ASSERT_TRUE(player.Valid());
    ASSERT_EQ(S_OK, player.Open(window, media));
    ASSERT_EQ(S_OK, player->Play());
    ASSERT_TRUE(player.WaitFor(L"OnStart", 1, 10000));
    ASSERT_EQ(S_OK, player->Close());
}

// What the platform itself keeps of a filter graph manager that is made and let go again (under
// Wine 8 one event handle each).
inline void BareGraph()
{
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(graph.GetAddressOf())));
}

// The counts once the threads of the last graphs have left.
inline ResourceCounts SettledCounts(const ResourceCounts& reference)
{
    ResourceCounts counts = CountResources();
    for (int wait = 0; wait < 50 && counts.threads > reference.threads; ++wait) {
        Sleep(20);
        counts = CountResources();
    }
    return counts;
}

}  // namespace hosttest
