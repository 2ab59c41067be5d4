#pragma once
// Helpers of the codec settings tests: registering the codec classes, saving and loading
// documents, and a handler that counts its calls.
#include <vector>

#include "DocumentTestSupport.h"

// Builds the maps of every codec chooser, codec settings and codec enumeration class, which
// registers them by name.
void RegisterCodecClasses();

// The object read from text, of the expected class; null (with a test failure) otherwise.
template <class T>
std::unique_ptr<T> LoadText(const std::string& text)
{
    return LoadTextAs<T>(text, T::StaticClassName());
}

inline bool IsEnabled(CPSDOM& member)
{
    CPSCommonPropertyDependencies* dependencies = member.GetDependencies();
    return dependencies && dependencies->IsEnabled();
}

// The items of a settings list (Count and Item), in order.
template <class T>
std::vector<CPSDOM*> ShownList(T& settings)
{
    std::vector<CPSDOM*> items;
    for (unsigned long i = 0; i < settings.Count(); ++i)
        items.push_back(settings.Item(i));
    return items;
}
