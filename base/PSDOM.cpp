/*
 * Creates persisted objects by class name and walks their property maps. Creators are kept in one
 * process-wide map under a lock; CreateObjectByClassName looks a name up there and calls the
 * creator after the lock is released. WriteObject and ReadObject open and close an element and let
 * each map entry carry its own member, so the walks need no knowledge of the class.
 */
#include "base/PSDOM.h"

#include "base/PSPropertyMap.h"

CPSClassRegistry& CPSClassRegistry::Instance()
{
    // A function-local static is built on the first call, and concurrent first calls wait for it,
    // so a registration during start-up finds the registry ready.
    static CPSClassRegistry registry;
    return registry;
}

void CPSClassRegistry::Register(const std::string& className, CPSCreateFunction creator)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_creators.emplace(className, creator);  // keeps an earlier entry of the name
}

CPSCreateFunction CPSClassRegistry::Find(const std::string& className) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_creators.find(className);
    return found == m_creators.end() ? nullptr : found->second;
}

std::vector<std::string> CPSClassRegistry::GetClassNames() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::string> names;
    names.reserve(m_creators.size());
    for (const auto& entry : m_creators)
        names.push_back(entry.first);
    return names;
}

void RegisterClassCreator(const std::string& className, CPSCreateFunction creator)
{
    CPSClassRegistry::Instance().Register(className, creator);
}

CPSDOM* CreateObjectByClassName(const std::string& className)
{
    const CPSCreateFunction creator = CPSClassRegistry::Instance().Find(className);
    return creator ? creator() : nullptr;
}

bool IsClassRegistered(const std::string& className)
{
    return CPSClassRegistry::Instance().Find(className) != nullptr;
}

HRESULT WriteObject(const CPSDOM* object, const std::string& elementName, CPSDOMWriter* writer)
{
    if (!object || !writer)
        return E_POINTER;
    // The results of BeginElement and EndElement are not passed on, so S_OK tells only that the
    // walk ran.
    writer->BeginElement(elementName, object);
    const CPSPropertyMap& map = object->GetPropertyMap();
    for (const auto& entry : map)
        entry.second->Write(object, entry.first, writer);
    writer->EndElement();
    return S_OK;
}

HRESULT ReadObject(CPSDOM* object, const std::string& elementName, CPSDOMReader* reader)
{
    if (!object || !reader)
        return E_POINTER;
    // An element that was not entered must not be left, or the reader would climb one level too
    // far. A missing document takes this way too and yields S_OK.
    if (reader->EnterElement(elementName, object) != S_OK)
        return S_OK;
    // Entries that a descriptor adds behind the current one are visited in this same walk.
    CPSPropertyMap& map = object->GetPropertyMap();
    for (auto entry = map.begin(); entry != map.end(); ++entry)
        entry->second->Read(object, entry->first, reader);
    reader->LeaveElement();
    return S_OK;
}
