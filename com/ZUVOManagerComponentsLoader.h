#pragma once
// The COM face of the component loader: the host manages the loader's search paths through
// IZUVOManagerComponentsLoader. The object keeps no state; every face in the process acts on
// the one process-wide loader. The media player aggregates one.
#include <windows.h>

#include "ZUVOMediaPlayer2.h"
#include "com/MCUnknown.h"

class CZUVOManagerComponentsLoader : public CMCUnknown, public IZUVOManagerComponentsLoader {
public:
    explicit CZUVOManagerComponentsLoader(IUnknown* outer);
    ~CZUVOManagerComponentsLoader() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IZUVOManagerComponentsLoader
    STDMETHODIMP AddSearchPath(LPCWSTR path) override;
    STDMETHODIMP GetSearchPath(long index, BSTR* path) override;
    STDMETHODIMP GetSearchPathCount(long* count) override;
    STDMETHODIMP ClearSearchPaths() override;
    STDMETHODIMP RestoreDefaultSearchPaths() override;
};
