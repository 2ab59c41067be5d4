#pragma once
// The module-information filter of a filter module: a DirectShow filter without pins that hands
// out the module's description ("CMDCDshowFilterXMLDocModule") through IZUVOMCLInfo. It can join
// a graph without connecting to anything; it is made only through the filter-module table.
#include <windows.h>

#include "ZUVOMediaPlayer2.h"
#include "baseclasses/Filter.h"

class CMDCDshowFilterXMLDocModule;

class CZUVOMCLInfo : public CBaseFilter, public IZUVOMCLInfo {
public:
    explicit CZUVOMCLInfo(IUnknown* outer);
    ~CZUVOMCLInfo() override = default;

    // Creator of the filter-module table: a new filter, aggregated by outer when one is given.
    static CUnknown* Create(IUnknown* outer, HRESULT* result);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    // IZUVOMCLInfo: className must be "CMDCDshowFilterXMLDocModule" exactly.
    STDMETHODIMP GetDescription(BSTR* xml, LPCWSTR className) override;
    STDMETHODIMP SaveDescriptionToFile(LPCWSTR className, LPCWSTR path) override;

    // Fills doc from the built-in templates of the process-wide filter-module table's descriptor
    // (the appended template of this filter is not described).
    static HRESULT FillModuleDoc(CMDCDshowFilterXMLDocModule* doc);
};
