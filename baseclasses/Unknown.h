#pragma once
// The non-delegating IUnknown of aggregatable objects and the CUnknown base built on it: the one
// IUnknown body of every object of the module (the COM layer's CMCUnknown adds the module count).
#include <windows.h>
#include <unknwn.h>

struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

// The non-delegating IUnknown of an object as a real IUnknown: each call goes to the object's
// NonDelegating operations.
class NonDelegatingFace : public IUnknown {
public:
    explicit NonDelegatingFace(INonDelegatingUnknown* object) : m_object(object) {}
    NonDelegatingFace(const NonDelegatingFace&) = delete;
    NonDelegatingFace& operator=(const NonDelegatingFace&) = delete;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_object->NonDelegatingQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_object->NonDelegatingAddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_object->NonDelegatingRelease(); }

private:
    INonDelegatingUnknown* m_object;
};

// Hands out one interface face of an object with one reference added through that face.
template <class Face>
HRESULT GetInterface(Face* face, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = face;
    face->AddRef();
    return S_OK;
}

// Base of aggregatable objects (DirectShow style): reference count from 0, optional outer object,
// interface faces forward IUnknown to GetOwner(). Objects of this base alone are not counted by
// the module.
class CUnknown : public INonDelegatingUnknown {
public:
    CUnknown(const wchar_t* name, IUnknown* outer);
    virtual ~CUnknown() = default;
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    IUnknown* GetOwner() const { return m_pUnknown; }
    IUnknown* GetInnerUnknown() { return &m_inner; }

protected:
    NonDelegatingFace m_inner{this};
    IUnknown* m_pUnknown;
    volatile LONG m_lRef = 0;
};

// Hands out a new object (reference count 0) through its non-delegating query. The temporary
// reference makes an object that is not handed out (refused IID, null ppv) destroy itself.
// E_OUTOFMEMORY for a null object, as `new (std::nothrow)` gives it.
HRESULT QueryNewObject(INonDelegatingUnknown* object, REFIID riid, void** ppv);

// Slots 0 to 2 of every interface face of a CUnknown (and CMCUnknown) object: forwarded to the
// controlling unknown.
#define DECLARE_IUNKNOWN                                                                  \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override                         \
    {                                                                                     \
        return GetOwner()->QueryInterface(riid, ppv);                                     \
    }                                                                                     \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }               \
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }

// The routine the module's own DllMain hands on to: keeps the module handle of the base classes.
extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, void* reserved);
HINSTANCE BaseClassesModuleHandle();
