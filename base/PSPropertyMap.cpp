#include "base/PSPropertyMap.h"

#include <utility>

CPSPropertyMap::CPSPropertyMap(const char* className, CPSCreateFunction creator, BuildFunction build)
{
    RegisterClassCreator(className, creator);
    if (build)
        build(*this);
}

void CPSPropertyMap::SetDescriptor(const std::string& name, std::unique_ptr<CPSBaseProperty> descriptor)
{
    m_entries[name] = std::move(descriptor);
}

bool CPSPropertyMap::AddDescriptorIfAbsent(const std::string& name, std::unique_ptr<CPSBaseProperty> descriptor)
{
    // Entries are mostly added in ascending order (the items of a vector): the end is the hint.
    const size_t before = m_entries.size();
    m_entries.try_emplace(m_entries.end(), name, std::move(descriptor));
    return m_entries.size() != before;
}

bool CPSPropertyMap::Remove(const std::string& name)
{
    return m_entries.erase(name) != 0;
}
