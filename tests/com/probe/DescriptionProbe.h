#pragma once
// What the description probe module shares with its tests: the identifiers of its built-in
// classes and templates, and the records its exports fill.
#include <windows.h>
#include <oleauto.h>

#include <initializer_list>

namespace probe {

// Built-in COM classes.
const CLSID kFirstClass = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x01, 0x00, 0x00, 0x01}};
const CLSID kSecondClass = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x01, 0x00, 0x00, 0x02}};
const GUID kLibrary = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x01, 0x00, 0x00, 0x0f}};
const GUID kModule = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x01, 0x00, 0x00, 0x0e}};

// Built-in filter-module templates: two filters and a property page.
const CLSID kSourceFilter = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x02, 0x00, 0x00, 0x01}};
const CLSID kRendererFilter = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x02, 0x00, 0x00, 0x02}};
const CLSID kSettingsPage = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x02, 0x00, 0x00, 0x03}};
const GUID kFilterModule = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x02, 0x00, 0x00, 0x0e}};

// The interface every probe COM object answers: which built-in class made it.
// {6B1D7A10-5C3E-4A7F-9D21-3E5503000001}
const IID IID_IProbeObject = {0x6b1d7a10, 0x5c3e, 0x4a7f, {0x9d, 0x21, 0x3e, 0x55, 0x03, 0x00, 0x00, 0x01}};
struct IProbeObject : public IUnknown {
    virtual int STDMETHODCALLTYPE BuiltInIndex() = 0;
};

// One entry of a table as the probe sees it. Texts are BSTRs (null for a null pointer) that the
// caller frees; creatorIndex is the built-in entry whose creator the entry uses (-1 for none,
// -2 for the table's own appended class).
struct EntryView {
    BOOL hasClsid;
    CLSID clsid;
    BOOL hasLibId;
    GUID libId;
    int creatorIndex;
    BSTR friendlyName;
    BSTR verIndProgId;
    BSTR progId;
    BSTR information;
};

struct PinView {
    BSTR name;
    BOOL rendered, output, zero, many;
    UINT typeCount;
    GUID major[4];
    GUID minor[4];
};

struct TemplateView {
    BOOL hasClsid;
    CLSID clsid;
    int creatorIndex;
    BSTR name;
    BOOL hasSetup;
    // Only with a setup record:
    CLSID setupClsid;
    GUID setupLibId;
    BSTR setupName;
    BSTR setupInformation;
    DWORD merit;
    BYTE showXMLPage, showAboutPage;
    UINT pinCount;
    PinView pins[4];
};

inline void FreeEntryView(EntryView& view)
{
    for (BSTR text : {view.friendlyName, view.verIndProgId, view.progId, view.information})
        SysFreeString(text);
    view = EntryView{};
}

inline void FreeTemplateView(TemplateView& view)
{
    SysFreeString(view.name);
    SysFreeString(view.setupName);
    SysFreeString(view.setupInformation);
    for (PinView& pin : view.pins)
        SysFreeString(pin.name);
    view = TemplateView{};
}

}  // namespace probe
