#pragma once
// The media player's events object: a connection-point container with the one point of the
// events dispatch interface, whose sinks are called late-bound by method name. A sink advised from
// a single-threaded apartment gets its events on the advising thread when that thread handles its
// messages, in the order they were fired (a progress report still waiting gives way to a newer
// one); any other sink gets them at once on the firing thread.
#include "com/MCConnectionPoint.h"

class CZUVOMediaPlayerEvents : public CMCCPContainer {
public:
    CZUVOMediaPlayerEvents(IUnknown* outer, HRESULT* result);
    ~CZUVOMediaPlayerEvents() override = default;

    HRESULT FireOnStart();
    HRESULT FireOnStop();
    HRESULT FireOnPause();
    HRESULT FireOnProgress(double position, double duration);

    // Whether the calling thread is inside a handler of these events called on its own thread.
    bool IsHandlingOnThisThread() const;

private:
    void Fire(const wchar_t* method, const double* arguments, UINT count, UINT replaceKind);
};
