#pragma once
// Helpers of the settings tests: saving and loading documents, and a handler that counts calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/PSDOMXML.h"
#include "base/PSPropertyInfo.h"

inline std::string SaveText(const CPSDOM& object)
{
    std::string text;
    EXPECT_EQ(S_OK, SaveObjectToXmlText(text, &object));
    return text;
}

// The object read from text, of the expected class; null (with a test failure) otherwise.
template <class T>
std::unique_ptr<T> LoadText(const std::string& text)
{
    CPSDOM* raw = nullptr;
    const HRESULT hr = LoadObjectFromXmlTextSafe(&raw, text, nullptr);
    std::unique_ptr<CPSDOM> object(raw);
    EXPECT_EQ(S_OK, hr) << text;
    T* typed = dynamic_cast<T*>(object.get());
    EXPECT_NE(nullptr, typed);
    if (typed)
        object.release();
    return std::unique_ptr<T>(typed);
}

template <class T>
std::unique_ptr<T> CloneTyped(const T& source)
{
    CPSDOM* raw = nullptr;
    EXPECT_EQ(S_OK, CloneObject(&raw, &source));
    std::unique_ptr<CPSDOM> object(raw);
    T* typed = dynamic_cast<T*>(object.get());
    EXPECT_NE(nullptr, typed);
    if (typed)
        object.release();
    return std::unique_ptr<T>(typed);
}

class CountingHandler : public CPSCommonPropertyDependenciesOnChange {
public:
    HRESULT OnChange(CPSDOM* changed, long code) override
    {
        ++calls;
        last = changed;
        lastCode = code;
        return S_OK;
    }
    int calls = 0;
    CPSDOM* last = nullptr;
    long lastCode = -1;
};
