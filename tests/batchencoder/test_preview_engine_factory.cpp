// The seam through which the batch encoder hands the media player its engine for job documents.
#include <gtest/gtest.h>

#include "batchencoder/engine/ZUVOBE1PreviewEngineFactory.h"
#include "player/ZUVOMediaPlayer2Impl2.h"
#include "player/ZUVOPreviewEngineFactory.h"

namespace {

int g_created = 0;
int g_destroyed = 0;
IZUVOEasyPlayerBase* const kEngine = reinterpret_cast<IZUVOEasyPlayerBase*>(0x1000);

IZUVOEasyPlayerBase* CreateStandIn(HRESULT* result)
{
    ++g_created;
    *result = S_FALSE;
    return kEngine;
}

IZUVOEasyPlayerBase* CreateNothing(HRESULT* result)
{
    *result = E_OUTOFMEMORY;
    return nullptr;
}

void DestroyStandIn(IZUVOEasyPlayerBase* engine)
{
    EXPECT_EQ(kEngine, engine);
    ++g_destroyed;
}

}  // namespace

TEST(PreviewEngineFactory, ThePlayerAsksTheInstalledFactory)
{
    HRESULT hr = S_OK;
    SetPreviewEngineFactory(nullptr);
    EXPECT_EQ(nullptr, CreatePreviewEngine(&hr));
    EXPECT_EQ(E_NOTIMPL, hr);

    const ZUVOPreviewEngineFactory standIn = {&CreateStandIn, &DestroyStandIn};
    SetPreviewEngineFactory(&standIn);
    {
        ZUVOEnginePtr engine = CreatePreviewEngine(&hr);
        EXPECT_EQ(kEngine, engine.get());
        EXPECT_EQ(S_FALSE, hr);  // the construction result as the factory gave it
        EXPECT_EQ(1, g_created);
        EXPECT_EQ(0, g_destroyed);
    }
    EXPECT_EQ(1, g_destroyed);
    EXPECT_NE(nullptr, CreatePreviewEngine(nullptr));  // a null result pointer is allowed

    const ZUVOPreviewEngineFactory failing = {&CreateNothing, &DestroyStandIn};
    SetPreviewEngineFactory(&failing);
    EXPECT_EQ(nullptr, CreatePreviewEngine(&hr));
    EXPECT_EQ(E_OUTOFMEMORY, hr);

    // The batch encoder's factory: the preview player, destroyed through the factory.
    InstallPreviewEngineFactory();
    {
        ZUVOEnginePtr engine = CreatePreviewEngine(&hr);
        ASSERT_NE(nullptr, engine);
        EXPECT_EQ(S_OK, hr);
        EXPECT_TRUE(IsEqualGUID(GUID_ZUVOBE1PreviewPlayerEngine, *engine->GetEngineType()));
    }
    SetPreviewEngineFactory(nullptr);
}
