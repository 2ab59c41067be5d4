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

void CZUVOMediaPlayerEvents::Fire(const wchar_t* method, VARIANT* arguments, UINT count)
{
    CMCConnectionPoint* point = GetPoint(DIID_IZUVOMediaPlayer2Events);
    if (!point)
        return;
    // A referenced copy: hosts may advise and unadvise on their threads while the sinks are called.
    for (const ComPtr<IUnknown>& sink : point->GetSinks()) {
        ComPtr<IDispatch> dispatch;
        if (FAILED(sink.As(&dispatch)))
            continue;
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR name = const_cast<LPOLESTR>(method);
        if (FAILED(dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id)))
            continue;
        DISPPARAMS parameters = {arguments, nullptr, count, 0};
        VARIANT result;
        VariantInit(&result);
        dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, &result, nullptr, nullptr);
        VariantClear(&result);
    }
}

HRESULT CZUVOMediaPlayerEvents::FireOnStart()
{
    Fire(L"OnStart", nullptr, 0);
    return S_OK;
}

HRESULT CZUVOMediaPlayerEvents::FireOnStop()
{
    Fire(L"OnStop", nullptr, 0);
    return S_OK;
}

HRESULT CZUVOMediaPlayerEvents::FireOnPause()
{
    Fire(L"OnPause", nullptr, 0);
    return S_OK;
}

HRESULT CZUVOMediaPlayerEvents::FireOnProgress(double position, double duration)
{
    // Arguments go in reverse order: the method's first parameter (the position) is the last one.
    VARIANT arguments[2];
    VariantInit(&arguments[0]);
    VariantInit(&arguments[1]);
    arguments[0].vt = VT_R8;
    arguments[0].dblVal = duration;
    arguments[1].vt = VT_R8;
    arguments[1].dblVal = position;
    Fire(L"OnProgress", arguments, 2);
    return S_OK;
}
