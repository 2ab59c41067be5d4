#pragma once
// The description reporter: this module's own COM classes as a "CMDCComComponentXMLDoc"
// document, handed out as XML text or written to a file. Created through the module object
// table (never registered, never aggregated); it keeps nothing between calls.
#include <windows.h>

#include "ZUVOMediaPlayer2.h"
#include "baseclasses/CritSec.h"
#include "com/MCUnknown.h"

class CMDCComComponentXMLDoc;

class CMDCComObjInfo : public CMCUnknown, public IZUVOMCLInfo {
public:
    CMDCComObjInfo();
    ~CMDCComObjInfo() override = default;

    // Creator of the module object table: a new reporter (reference count 0); the outer object
    // is ignored.
    static CMCUnknown* Create(IUnknown* outer, HRESULT* result);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IZUVOMCLInfo: className must be "CMDCComComponentXMLDoc" exactly.
    STDMETHODIMP GetDescription(BSTR* xml, LPCWSTR className) override;
    STDMETHODIMP SaveDescriptionToFile(LPCWSTR className, LPCWSTR path) override;

    // Fills doc from the built-in entries of this module's descriptor (the run-time table, and so
    // the reporter's own entry, is not described).
    static HRESULT FillComponentDoc(CMDCComComponentXMLDoc* doc);

private:
    CCritSec m_csLock;
};
