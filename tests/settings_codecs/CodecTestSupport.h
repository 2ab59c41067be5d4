#pragma once
// Helpers of the codec settings tests: registering the codec classes, saving and loading
// documents, and a handler that counts its calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/PSDOMXML.h"
#include "base/PSPropertyInfo.h"

// Builds the maps of every codec chooser, codec settings and codec enumeration class, which
// registers them by name.
void RegisterCodecClasses();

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
    const HRESULT hr = LoadObjectFromXmlTextSafe(&raw, text, T::StaticClassName());
    std::unique_ptr<CPSDOM> object(raw);
    EXPECT_EQ(S_OK, hr) << text;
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
        return S_OK;
    }
    int calls = 0;
    CPSDOM* last = nullptr;
};

inline bool IsEnabled(CPSDOM& member)
{
    CPSCommonPropertyDependencies* dependencies = member.GetDependencies();
    return dependencies && dependencies->IsEnabled();
}
