// A module of the product family as the description tests need one: two built-in COM classes in
// its module object table, two filters and a property page in its filter-module table, and the
// COM entry points of the framework. Whatever packed description resource a test gives a copy
// of it decides how both tables are built; the exports below show the tables as they came out.
#include <windows.h>
#include <oleauto.h>
#include <uuids.h>

#include <new>

#include "DescriptionProbe.h"
#include "baseclasses/Filter.h"
#include "com/MCFilterModuleRegistry.h"
#include "com/MCModuleRegistry.h"
#include "com/MCUnknown.h"
#include "com/ZUVOMCLInfo.h"

using namespace probe;

namespace {

// Reports the index it was built with, so a caller holding only the interface can tell which
// built-in entry's creator made the object.
class CProbeObject : public CMCUnknown, public IProbeObject {
public:
    // The null outer unknown means the object is never aggregated, which is why CreateProbeObject
    // can ignore its first argument.
    explicit CProbeObject(int index) : CMCUnknown("CProbeObject", nullptr, false), m_index(index) {}
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // A null ppv skips this branch and is left to the base class to answer.
        if (ppv && IsEqualIID(riid, IID_IProbeObject))
            return GetInterface(static_cast<IProbeObject*>(this), ppv);
        return CMCUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    int STDMETHODCALLTYPE BuiltInIndex() override { return m_index; }

private:
    int m_index;
};

// Each Index instantiates its own function, and ProbeModuleEntry compares those addresses to tell
// which built-in entry a table row came from.
template <int Index>
CMCUnknown* CreateProbeObject(IUnknown*, HRESULT* result)
{
    auto* object = new (std::nothrow) CProbeObject(Index);
    // The result is written only on failure, so a caller has to preset it to a success code.
    if (!object && result)
        *result = E_OUTOFMEMORY;
    return object;
}

// An entry's position must equal its template argument, because ProbeModuleEntry reports the
// position as creatorIndex. The second entry has neither library id nor information text, which
// exercises the null cases.
const CMCObjectEntry kBuiltInEntries[] = {
    {L"Probe First object", L"ZuvoProbe.First", L"ZuvoProbe.First.1", &kFirstClass, &kLibrary,
     &CreateProbeObject<0>, L"first class"},
    {L"Probe Second object", L"ZuvoProbe.Second", L"ZuvoProbe.Second.1", &kSecondClass, nullptr,
     &CreateProbeObject<1>, nullptr},
};
constexpr int kBuiltInCount = 2;

// The capacity 16 is repeated in kModuleInfo, so the two numbers must change together.
CMCObjectEntry g_runtimeTable[16];
const CMCModuleInfo kModuleInfo = {sizeof(CMCModuleInfo), &kModule, kBuiltInEntries, kBuiltInCount,
                                   g_runtimeTable, 16, &GUID_NULL, &GUID_NULL, &kLibrary};

// The first Init, as the module's static initialisation runs it, then the object count.
const HRESULT g_firstInit = CMCModuleRegistry::Instance().Init(&kModuleInfo);
// Must stay below g_firstInit: variables of one source file are initialised in order of
// definition, and the count is meant to follow Init.
const int g_objectCount = InitObjectCount(&kModuleInfo);

// A live filter exposes no pins at all; the pins a test sees come from the setup data below, not
// from this class.
class CProbeFilter : public CBaseFilter {
public:
    CProbeFilter(IUnknown* outer, const CLSID& clsid) : CBaseFilter(L"CProbeFilter", outer, clsid) {}
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
};

template <int Index>
CUnknown* CreateProbeFilter(IUnknown* outer, HRESULT* result)
{
    // The order must match the rows of kBuiltInTemplates: CreateProbeFilter<1>, for example, makes
    // an object with the class id kRendererFilter.
    static const CLSID* const kClasses[] = {&kSourceFilter, &kRendererFilter, &kSettingsPage};
    auto* filter = new (std::nothrow) CProbeFilter(outer, *kClasses[Index]);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

// Does nothing when called; its address marks the source row, since ProbeFilterEntry compares
// pfnInit as well as pfnCreate.
void InitProbeTemplate(BOOL, const CLSID*) {}

const REGPINTYPES kSourceTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}, {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const REGPINTYPES kRendererTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_PIN kSourcePins[] = {
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 2, kSourceTypes},
};
// Across the three built-in pins each flag is set exactly once: Output has bOutput, Input has
// bRendered and bMany, Extra has bZero. A flag copied to the wrong field therefore shows. Extra
// has no media types, so its null type pointer is never followed.
const AMOVIESETUP_PIN kRendererPins[] = {
    {const_cast<LPWSTR>(L"Input"), TRUE, FALSE, FALSE, TRUE, nullptr, nullptr, 1, kRendererTypes},
    {const_cast<LPWSTR>(L"Extra"), FALSE, FALSE, TRUE, FALSE, nullptr, nullptr, 0, nullptr},
};
const CMCFilterSetup kSourceSetup = {&kSourceFilter, &kLibrary, L"Probe Source", 0x600000, L"source information",
                                     1, kSourcePins, 1, 0};
// Library id and information are null here, and the two closing page flags are the reverse of the
// source's, so mixing them up is visible.
const CMCFilterSetup kRendererSetup = {&kRendererFilter, nullptr, L"Probe Renderer", 0x200000, nullptr,
                                       2, kRendererPins, 0, 1};

const CMCFactoryTemplate kBuiltInTemplates[] = {
    {L"Probe Source", &kSourceFilter, &CreateProbeFilter<0>, &InitProbeTemplate, &kSourceSetup},
    {L"Probe Renderer", &kRendererFilter, &CreateProbeFilter<1>, nullptr, &kRendererSetup},
    {L"Probe Settings", &kSettingsPage, &CreateProbeFilter<2>, nullptr, nullptr},
};
constexpr int kBuiltInTemplateCount = 3;

// The capacity 8 is repeated in kFilterModuleInfo and must match it.
CMCFactoryTemplate g_filterTable[8];
const CMCFilterModuleInfo kFilterModuleInfo = {CMCFilterModuleRegistry::kDescriptorSize,
                                               &kFilterModule,
                                               kBuiltInTemplates,
                                               kBuiltInTemplateCount,
                                               g_filterTable,
                                               8,
                                               &GUID_NULL,
                                               &GUID_NULL,
                                               nullptr,
                                               0};

// Returns a new BSTR that the receiver frees with SysFreeString. Null stays null, so an absent
// text can be told from an empty one.
BSTR Text(const wchar_t* text)
{
    return text ? SysAllocString(text) : nullptr;
}

}  // namespace

extern "C" HRESULT WINAPI ProbeModuleTable(HRESULT* firstInit, int* objectCount, BOOL* holdsDescription)
{
    if (!firstInit || !objectCount || !holdsDescription)
        return E_POINTER;
    *firstInit = g_firstInit;
    *objectCount = MCModule::ObjectCount();
    *holdsDescription = CMCModuleRegistry::Instance().HoldsDescription();
    return S_OK;
}

extern "C" HRESULT WINAPI ProbeModuleEntry(int index, EntryView* view)
{
    if (!view)
        return E_POINTER;
    *view = EntryView{};
    // The view has already been cleared, so a bad index leaves an empty view rather than the
    // previous row's values.
    if (index < 0 || index >= MCModule::ObjectCount())
        return E_INVALIDARG;
    const CMCObjectEntry& entry = MCModule::ObjectEntries()[index];
    // The flag separates a missing class id from one that is present but all zero.
    view->hasClsid = entry.pClsid != nullptr;
    if (entry.pClsid)
        view->clsid = *entry.pClsid;
    view->hasLibId = entry.pLibId != nullptr;
    if (entry.pLibId)
        view->libId = *entry.pLibId;
    // The creator is reported as -2 for CreateCMDCComObjInfo, 0 or 1 for a built-in entry, and -1
    // for anything else, including a null creator.
    view->creatorIndex = entry.pfnCreate == &CreateCMDCComObjInfo ? -2 : -1;
    for (int i = 0; i < kBuiltInCount; ++i) {
        if (entry.pfnCreate && entry.pfnCreate == kBuiltInEntries[i].pfnCreate)
            view->creatorIndex = i;
    }
    view->friendlyName = Text(entry.pwszFriendlyName);
    view->verIndProgId = Text(entry.pwszVerIndProgID);
    view->progId = Text(entry.pwszProgID);
    view->information = Text(entry.pwszAdditionalInformation);
    return S_OK;
}

extern "C" HRESULT WINAPI ProbeModuleLookup(const GUID* key, BSTR* friendlyName, CLSID* classId)
{
    if (!key || !friendlyName || !classId)
        return E_POINTER;
    CMCModuleRegistry& registry = CMCModuleRegistry::Instance();
    *friendlyName = Text(registry.GetFriendlyName(&kModuleInfo, key));
    *classId = registry.GetClassId(&kModuleInfo, *key);
    return S_OK;
}

extern "C" HRESULT WINAPI ProbeFilterTable(HRESULT* initResult, int* count, BOOL* holdsDescription)
{
    if (!initResult || !count || !holdsDescription)
        return E_POINTER;
    // Init runs on every call, before the count and the description state are read. Its outcome
    // goes to initResult only; the export itself still returns S_OK when Init fails.
    CMCFilterModuleRegistry& registry = CMCFilterModuleRegistry::Instance();
    *initResult = registry.Init(&kFilterModuleInfo);
    *count = MCFilterModuleGetEntryCount(&kFilterModuleInfo);
    *holdsDescription = registry.HoldsDescription();
    return S_OK;
}

extern "C" HRESULT WINAPI ProbeFilterEntry(int index, TemplateView* view)
{
    if (!view)
        return E_POINTER;
    *view = TemplateView{};
    const CMCFactoryTemplate* entries = MCFilterModuleGetEntries(&kFilterModuleInfo);
    if (!entries || index < 0 || index >= MCFilterModuleGetEntryCount(&kFilterModuleInfo))
        return E_INVALIDARG;
    const CMCFactoryTemplate& entry = entries[index];
    view->hasClsid = entry.pClsid != nullptr;
    if (entry.pClsid)
        view->clsid = *entry.pClsid;
    view->creatorIndex = entry.pfnCreate == &CZUVOMCLInfo::Create ? -2 : -1;
    for (int i = 0; i < kBuiltInTemplateCount; ++i) {
        // Both functions must match. A row with CreateProbeFilter<0> but a null pfnInit stays at
        // -1, because the built-in source row has InitProbeTemplate.
        if (entry.pfnCreate && entry.pfnCreate == kBuiltInTemplates[i].pfnCreate &&
            entry.pfnInit == kBuiltInTemplates[i].pfnInit)
            view->creatorIndex = i;
    }
    view->name = Text(entry.pwszName);
    const CMCFilterSetup* setup = entry.pSetup;
    view->hasSetup = setup != nullptr;
    // A row without setup, such as the built-in settings page, is a success; the remaining fields
    // keep their cleared values.
    if (!setup)
        return S_OK;
    if (setup->pClsid)
        view->setupClsid = *setup->pClsid;
    if (setup->pLibId)
        view->setupLibId = *setup->pLibId;
    view->setupName = Text(setup->pwszName);
    view->setupInformation = Text(setup->pwszAdditionalInformation);
    view->merit = setup->dwMerit;
    view->showXMLPage = setup->bShowXMLPage;
    view->showAboutPage = setup->bShowAboutPage;
    view->pinCount = setup->nPins;
    // The view has room for four pins, while pinCount keeps the full number: a setup with six pins
    // reports 6 and fills pins[0] to pins[3].
    for (UINT p = 0; p < setup->nPins && p < 4; ++p) {
        const AMOVIESETUP_PIN& pin = setup->pPins[p];
        PinView& out = view->pins[p];
        out.name = Text(pin.strName);
        out.rendered = pin.bRendered;
        out.output = pin.bOutput;
        out.zero = pin.bZero;
        out.many = pin.bMany;
        out.typeCount = pin.nMediaTypes;
        // The same limit holds for types: typeCount is the full number, and at most four pairs are
        // copied.
        for (UINT t = 0; t < pin.nMediaTypes && t < 4; ++t) {
            out.major[t] = *pin.lpMediaType[t].clsMajorType;
            out.minor[t] = *pin.lpMediaType[t].clsMinorType;
        }
    }
    return S_OK;
}

extern "C" HRESULT WINAPI ProbeFilterLookup(const GUID* key, BSTR* friendlyName, CLSID* classId, BYTE* showXMLPage,
                                            BYTE* showAboutPage)
{
    // The key is deliberately not checked with the others: null is passed on to the pointer-taking
    // lookups, and only the class id lookup, which needs a reference, is replaced by GUID_NULL.
    if (!friendlyName || !classId || !showXMLPage || !showAboutPage)
        return E_POINTER;
    *friendlyName = Text(MCFilterModuleGetFriendlyName(&kFilterModuleInfo, key));
    *classId = key ? MCFilterModuleGetClassId(&kFilterModuleInfo, *key) : GUID_NULL;
    *showXMLPage = MCFilterModuleGetShowXMLPage(&kFilterModuleInfo, key);
    *showAboutPage = MCFilterModuleGetShowAboutPage(&kFilterModuleInfo, key);
    return S_OK;
}

extern "C" HRESULT WINAPI ProbeFilterRegistration(BOOL registering)
{
    return registering ? MCFilterModuleRegisterFilters(&kFilterModuleInfo)
                       : MCFilterModuleUnregisterFilters(&kFilterModuleInfo);
}

// The module-information filter, made through the table's appended template (aggregated when
// outer is given); *inner receives its non-delegating IUnknown.
extern "C" HRESULT WINAPI ProbeCreateInformationFilter(IUnknown* outer, IUnknown** inner)
{
    if (!inner)
        return E_POINTER;
    *inner = nullptr;
    const CMCFactoryTemplate* entries = MCFilterModuleGetEntries(&kFilterModuleInfo);
    const int count = MCFilterModuleGetEntryCount(&kFilterModuleInfo);
    for (int i = 0; entries && i < count; ++i) {
        // The row is found by class id, not by position; rows without a class id are skipped
        // before the comparison would dereference it.
        if (!entries[i].pClsid || !IsEqualCLSID(*entries[i].pClsid, CLSID_CZUVOMCLInfo))
            continue;
        // Preset because a creator may write the result only on failure, as CreateProbeFilter
        // does.
        HRESULT hr = S_OK;
        CUnknown* object = entries[i].pfnCreate(outer, &hr);
        // If the creator returns null without an error code, E_FAIL is returned, so success never
        // comes with a null *inner.
        if (!object)
            return FAILED(hr) ? hr : E_FAIL;
        // The caller's reference is counted on the object itself, not on the outer unknown, which
        // an ordinary AddRef would reach under aggregation. The caller releases it through *inner.
        object->NonDelegatingAddRef();
        *inner = object->GetInnerUnknown();
        return S_OK;
    }
    // Reached when the table is null or has no row with the information filter's class id; *inner
    // is null then.
    return E_FAIL;
}
