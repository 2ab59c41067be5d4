#pragma once
// Helpers of the settings tests: saving and loading documents, and a handler that counts calls.
#include "DocumentTestSupport.h"

// The object read from text, of the expected class; null (with a test failure) otherwise.
template <class T>
std::unique_ptr<T> LoadText(const std::string& text)
{
    return LoadTextAs<T>(text, nullptr);
}
