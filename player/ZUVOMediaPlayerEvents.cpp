/*
 * Turns each player event into a late-bound IDispatch call on the sinks advised at one connection
 * point. The typed methods pass a method name and up to two doubles to a shared routine, which
 * copies the values and gives the point a callback to run for a sink. What goes wrong inside a
 * sink stays there: the typed methods return S_OK whatever the handler does.
 */
#include "player/ZUVOMediaPlayerEvents.h"

#include <oleauto.h>

#include "ZUVOMediaPlayer2.h"

using Microsoft::WRL::ComPtr;

CZUVOMediaPlayerEvents::CZUVOMediaPlayerEvents(IUnknown* outer, HRESULT* result) : CMCCPContainer(outer, result)
{
    HRESULT hr = AddConnectionPoint(DIID_IZUVOMediaPlayer2Events);
    if (result)
        *result = hr;
}

namespace {

// Calls of the same kind replace each other while they wait for the sink's thread.
constexpr UINT kProgressKind = 1;

}  // namespace

void CZUVOMediaPlayerEvents::Fire(const wchar_t* method, const double* arguments, UINT count, UINT replaceKind)
{
    CMCConnectionPoint* point = GetPoint(DIID_IZUVOMediaPlayer2Events);
    if (!point)
        return;
    // The arguments as the call is made, possibly later on the sink's thread: a copy of their values,
    // in the method's parameter order.
    struct Arguments {
        double values[2] = {0.0, 0.0};
        UINT count = 0;
    } copied;
    copied.count = count < 2 ? count : 2;
    for (UINT i = 0; i < copied.count; ++i)
        copied.values[i] = arguments[i];
    // The lambda keeps the method name as a bare pointer, so the name must outlive a delayed call;
    // the string literals passed by the typed methods do.
    point->Notify(
        [method, copied](IUnknown* sink) {
            ComPtr<IDispatch> dispatch;
            if (!sink || FAILED(sink->QueryInterface(IID_PPV_ARGS(&dispatch))))
                return;
            DISPID id = DISPID_UNKNOWN;
            LPOLESTR name = const_cast<LPOLESTR>(method);
            // The name is looked up again for every call, and a sink that does not know it is
            // skipped silently.
            if (FAILED(dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id)))
                return;
            // Arguments go in reverse order: the method's first parameter is the last one.
            VARIANT variants[2];
            for (UINT i = 0; i < copied.count; ++i) {
                VariantInit(&variants[i]);
                variants[i].vt = VT_R8;
                // With position 5 and duration 60, i = 0 stores values[1] = 60 and i = 1 stores
                // values[0] = 5.
                variants[i].dblVal = copied.values[copied.count - 1 - i];
            }
            DISPPARAMS parameters = {copied.count ? variants : nullptr, nullptr, copied.count, 0};
            VARIANT result;
            VariantInit(&result);
            dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, &result, nullptr,
                             nullptr);
            // Releases whatever the handler returned; the VT_R8 arguments own no memory and need
            // no clearing.
            VariantClear(&result);
        },
        replaceKind);
}

bool CZUVOMediaPlayerEvents::IsHandlingOnThisThread() const
{
    const CMCConnectionPoint* point = GetPoint(DIID_IZUVOMediaPlayer2Events);
    return point && point->IsNotifyingOnThisThread();
}

HRESULT CZUVOMediaPlayerEvents::FireOnStart()
{
    Fire(L"OnStart", nullptr, 0, 0);
    return S_OK;
}

HRESULT CZUVOMediaPlayerEvents::FireOnStop()
{
    Fire(L"OnStop", nullptr, 0, 0);
    return S_OK;
}

HRESULT CZUVOMediaPlayerEvents::FireOnPause()
{
    Fire(L"OnPause", nullptr, 0, 0);
    return S_OK;
}

HRESULT CZUVOMediaPlayerEvents::FireOnProgress(double position, double duration)
{
    const double arguments[2] = {position, duration};
    Fire(L"OnProgress", arguments, 2, kProgressKind);
    return S_OK;
}
