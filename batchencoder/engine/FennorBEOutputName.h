#pragma once
// Checks of a job's output name: the extension the settings give must be a plain extension, and
// the output file must not be one of the job's input files (a conversion would overwrite what
// it reads).
#include <windows.h>

#include <string>

// True for the empty text and for one plain extension: an optional leading dot, then at least
// one character, none of them a dot, a path separator, a drive colon, a wildcard, a quote, an
// angle bracket, a bar or a control character.
bool IsPlainFileExtension(const std::wstring& extension);

// True when both names lead to the same file: their full path names are equal (case does not
// count), or both files exist and are one file on one volume.
bool IsSameFile(const std::wstring& first, const std::wstring& second);
