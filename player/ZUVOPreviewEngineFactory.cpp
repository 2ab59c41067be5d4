/*
 * Holds the installed factory in an atomic pointer, so one thread can install it while another
 * asks for an engine.
 */
#include "player/ZUVOPreviewEngineFactory.h"

#include <atomic>

#include "player/ZUVOMediaPlayer2Impl2.h"

namespace {

std::atomic<const ZUVOPreviewEngineFactory*> g_factory{nullptr};

}  // namespace

void SetPreviewEngineFactory(const ZUVOPreviewEngineFactory* factory)
{
    g_factory.store(factory);
}

ZUVOEnginePtr CreatePreviewEngine(HRESULT* result)
{
    HRESULT local = S_OK;
    HRESULT& hr = result ? *result : local;
    const ZUVOPreviewEngineFactory* factory = g_factory.load();
    if (!factory || !factory->create || !factory->destroy) {
        hr = E_NOTIMPL;
        return ZUVOEnginePtr(nullptr, nullptr);
    }
    hr = S_OK;
    IZUVOEasyPlayerBase* engine = factory->create(&hr);
    // A null deleter is allowed here because unique_ptr calls its deleter only for a non-null
    // pointer.
    return ZUVOEnginePtr(engine, engine ? factory->destroy : nullptr);
}
