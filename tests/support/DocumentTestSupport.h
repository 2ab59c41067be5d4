#pragma once
// Helpers of the tests of property documents: saving and loading documents, cloning, and a
// change handler that counts its calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "base/PSDOMXML.h"
#include "base/PSPropertyInfo.h"

inline std::string SaveText(const CPSDOM& object)
{
    std::string text;
    EXPECT_EQ(S_OK, SaveObjectToXmlText(text, &object));
    return text;
}

// The object as the expected class; null (with a test failure, the object deleted) otherwise.
template <class T>
std::unique_ptr<T> TypedObject(std::unique_ptr<CPSDOM> object)
{
    T* typed = dynamic_cast<T*>(object.get());
    EXPECT_NE(nullptr, typed);
    if (typed)
        object.release();
    return std::unique_ptr<T>(typed);
}

// The object read from text (whose root must name expectedClass, unless that is null), of the
// expected class; null (with a test failure) otherwise.
template <class T>
std::unique_ptr<T> LoadTextAs(const std::string& text, const char* expectedClass)
{
    CPSDOM* raw = nullptr;
    const HRESULT hr = LoadObjectFromXmlTextSafe(&raw, text, expectedClass);
    std::unique_ptr<CPSDOM> object(raw);
    EXPECT_EQ(S_OK, hr) << text;
    return TypedObject<T>(std::move(object));
}

template <class T>
std::unique_ptr<T> CloneTyped(const T& source)
{
    CPSDOM* raw = nullptr;
    EXPECT_EQ(S_OK, CloneObject(&raw, &source));
    return TypedObject<T>(std::unique_ptr<CPSDOM>(raw));
}

// A change handler that counts its calls and answers the code it was made with.
class CountingHandler : public CPSCommonPropertyDependenciesOnChange {
public:
    explicit CountingHandler(HRESULT answer = S_OK) : answer(answer) {}
    HRESULT OnChange(CPSDOM* changed, long code) override
    {
        ++calls;
        last = changed;
        lastCode = code;
        return answer;
    }
    int calls = 0;
    CPSDOM* last = nullptr;
    long lastCode = -1;
    HRESULT answer;
};
