#pragma once
// The text side shared by the description reporters (IZUVOMCLInfo): a description document as a
// BSTR of its XML text, and that text written to a file.
#include <windows.h>
#include <oleauto.h>

#include <memory>

#include "ZUVOMediaPlayer2.h"
#include "com/ComBoundary.h"

class CPSDOM;

// The XML text of document as a newly allocated BSTR (the caller frees it).
HRESULT DescriptionDocumentToBstr(const CPSDOM* document, BSTR* xml);

// True when a class name asked of a reporter is exactly expected (case-sensitive).
bool IsRequestedClassName(LPCWSTR className, const char* expected);

// The body of a reporter's GetDescription: E_POINTER for a null argument, E_INVALIDARG unless
// className is expectedClass; else a new Document, filled by fill, handed out as XML text.
template <class Document>
HRESULT ReportDescription(BSTR* xml, LPCWSTR className, const char* expectedClass, HRESULT (*fill)(Document*))
{
    if (!xml || !className)
        return E_POINTER;
    *xml = nullptr;
    if (!IsRequestedClassName(className, expectedClass))
        return E_INVALIDARG;
    return GuardCom([&] {
        auto doc = std::make_unique<Document>();
        HRESULT hr = fill(doc.get());
        if (FAILED(hr))
            return hr;
        return DescriptionDocumentToBstr(doc.get(), xml);
    });
}

// The body of a reporter's SaveDescriptionToFile: the same checks, then asks reporter for the
// description and writes its text to path (created or truncated), as UTF-8 without byte-order
// mark or terminator. E_FAIL when the file cannot be opened or not every byte is written.
HRESULT SaveReporterDescriptionToFile(IZUVOMCLInfo* reporter, LPCWSTR className, LPCWSTR path,
                                      const char* expectedClass);
