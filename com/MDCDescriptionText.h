#pragma once
// The text side shared by the description reporters (IZUVOMCLInfo): a description document as a
// BSTR of its XML text, and that text written to a file.
#include <windows.h>
#include <oleauto.h>

#include "ZUVOMediaPlayer2.h"

class CPSDOM;

// The XML text of document as a newly allocated BSTR (the caller frees it).
HRESULT DescriptionDocumentToBstr(const CPSDOM* document, BSTR* xml);

// Asks reporter for the description of className and writes its text to path (created or
// truncated), as UTF-8 without byte-order mark or terminator. E_FAIL when the file cannot be
// opened or not every byte is written.
HRESULT SaveReporterDescriptionToFile(IZUVOMCLInfo* reporter, LPCWSTR className, LPCWSTR path);

// True when a class name asked of a reporter is exactly expected (case-sensitive).
bool IsRequestedClassName(LPCWSTR className, const char* expected);
