/*
 * Wraps the two Windows code page conversions so that a failed one leaves the empty text instead
 * of a partial one.
 */
#include "base/CodePageText.h"

char* ConvertWideToMultiByte(char* buffer, const wchar_t* text, int length, UINT codePage)
{
    if (!buffer || !text || length < 1)
        return nullptr;
    buffer[0] = '\0';
    // The source length -1 converts the terminator too, so a text of 3 one-byte characters needs a
    // length of 4.
    if (WideCharToMultiByte(codePage, 0, text, -1, buffer, length, nullptr, nullptr) == 0) {
        buffer[0] = '\0';  // a conversion that did not fit may have written part of the text
        return nullptr;
    }
    return buffer;
}

wchar_t* ConvertMultiByteToWide(wchar_t* buffer, const char* text, int length, UINT codePage)
{
    if (!buffer || !text || length < 1)
        return nullptr;
    buffer[0] = L'\0';
    if (MultiByteToWideChar(codePage, 0, text, -1, buffer, length) == 0) {
        buffer[0] = L'\0';
        return nullptr;
    }
    return buffer;
}
