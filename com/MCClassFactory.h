/*
 * Declares a reference-counted factory that is bound to one table entry for life and cannot be
 * copied.
 */
#pragma once
#include <windows.h>
#include <unknwn.h>

#include "com/MCModuleRegistry.h"

// The class factory for one entry of the module object table.
class CMCClassFactory : public IClassFactory {
public:
    explicit CMCClassFactory(const CMCObjectEntry* entry);
    virtual ~CMCClassFactory();
    CMCClassFactory(const CMCClassFactory&) = delete;
    CMCClassFactory& operator=(const CMCClassFactory&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    // Borrowed, not owned; CreateInstance checks it for null.
    const CMCObjectEntry* m_pEntry;
    // Starts at 0, so whoever creates the factory must call AddRef before handing it out.
    volatile LONG m_lRef = 0;
};
