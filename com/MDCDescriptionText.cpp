/*
 * Carries a description document from object to XML text to file. DescriptionDocumentToBstr saves
 * the document as UTF-8 and widens it into a BSTR. The file path asks the reporter for that BSTR
 * through GetDescription, so the file holds the text a direct caller would get, narrowed back to
 * UTF-8. The requested class name is compared with the expected one before a file is touched.
 */
#include "com/MDCDescriptionText.h"

#include <cstdio>
#include <memory>
#include <string>

#include "base/PSDOMXML.h"
#include "base/ScopedHandle.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Asks reporter for its description and writes the text to path.
HRESULT WriteReportedDescription(IZUVOMCLInfo* reporter, LPCWSTR className, LPCWSTR path)
{
    CScopedBstr xml;
    HRESULT hr = reporter->GetDescription(xml.Put(), className);
    if (FAILED(hr))
        return hr;

    std::string text;
    const int units = static_cast<int>(SysStringLen(xml.Get()));
    if (units > 0) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, xml.Get(), units, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0)
            return E_FAIL;
        text.resize(static_cast<size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, xml.Get(), units, &text[0], bytes, nullptr, nullptr);
    }
    xml.Reset();

    // Opened only once the whole text is ready, so a failed description leaves an existing file at
    // path as it was. Binary mode keeps line feeds from becoming CR LF.
    std::unique_ptr<FILE, FileCloser> file(_wfopen(path, L"wb"));
    if (!file)
        return E_FAIL;
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    // Closing flushes: a failed flush is a short write too.
    const bool closed = std::fclose(file.release()) == 0;
    return written && closed ? S_OK : E_FAIL;
}

}  // namespace

bool IsRequestedClassName(LPCWSTR className, const char* expected)
{
    if (!className || !expected)
        return false;
    size_t i = 0;
    // A className shorter than expected differs at its own terminator, so the loop stops there and
    // never reads past it.
    for (; expected[i]; ++i) {
        if (className[i] != static_cast<wchar_t>(static_cast<unsigned char>(expected[i])))
            return false;
    }
    // A longer name with the same beginning gets this far; it matches only if it ends here too.
    return className[i] == L'\0';
}

HRESULT DescriptionDocumentToBstr(const CPSDOM* document, BSTR* xml)
{
    if (!document || !xml)
        return E_POINTER;
    *xml = nullptr;
    std::string text;
    HRESULT hr = SaveObjectToXmlText(text, document);
    if (FAILED(hr))
        return hr;
    // Document text is UTF-8; the BSTR carries the same characters in UTF-16.
    const int length = static_cast<int>(text.size());
    // The first call only measures. Empty text measures 0 and so ends in E_FAIL.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (units <= 0)
        return E_FAIL;
    // SysAllocStringLen adds the terminator itself, so units counts the text alone.
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(units));
    if (!result)
        return E_OUTOFMEMORY;
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result, units);
    *xml = result;
    return S_OK;
}

HRESULT SaveReporterDescriptionToFile(IZUVOMCLInfo* reporter, LPCWSTR className, LPCWSTR path,
                                      const char* expectedClass)
{
    if (!reporter || !className || !path)
        return E_POINTER;
    if (!IsRequestedClassName(className, expectedClass))
        return E_INVALIDARG;
    return GuardCom([&] { return WriteReportedDescription(reporter, className, path); });
}
