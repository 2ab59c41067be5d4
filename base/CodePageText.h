#pragma once
// Conversions between UTF-16 and narrow text of a given code page into the caller's buffer.
#include <windows.h>

// The buffer (length bytes, terminator included) starts with a zero character and receives the
// converted text; returns the buffer, or null for a null argument, a length below 1, or a
// conversion that fails or does not fit (the buffer then holds the empty text).
char* ConvertWideToMultiByte(char* buffer, const wchar_t* text, int length, UINT codePage);
// The same the other way; length in characters, terminator included.
wchar_t* ConvertMultiByteToWide(wchar_t* buffer, const char* text, int length, UINT codePage);
