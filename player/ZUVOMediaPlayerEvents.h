#pragma once
// The media player's events object: a connection-point container with the one point of the
// events dispatch interface, whose sinks are called late-bound by method name.
#include "com/MCConnectionPoint.h"

class CZUVOMediaPlayerEvents : public CMCCPContainer {
public:
    CZUVOMediaPlayerEvents(IUnknown* outer, HRESULT* result);
    ~CZUVOMediaPlayerEvents() override = default;

    HRESULT FireOnStart();
    HRESULT FireOnStop();
    HRESULT FireOnPause();
    HRESULT FireOnProgress(double position, double duration);

private:
    void Fire(const wchar_t* method, VARIANT* arguments, UINT count);
};
