#pragma once
// Property descriptors and the per-class property map: one entry per persisted member, keyed by
// the name under which the member is stored, in byte order of the names.
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "base/PSDOM.h"
#include "base/PSValueString.h"

// The descriptor of one persisted member. It owns nothing and never changes once made.
class CPSBaseProperty {
public:
    virtual ~CPSBaseProperty() = default;
    virtual HRESULT Write(const CPSDOM* owner, const std::string& name, CPSDOMWriter* writer) const = 0;
    virtual HRESULT Read(CPSDOM* owner, const std::string& name, CPSDOMReader* reader) const = 0;
};

// The write body of a member type: a scalar becomes the attribute name="text form", an object
// member a child element named name. Always S_OK.
template <class T>
HRESULT WritePropertyValue(const T& member, const std::string& name, CPSDOMWriter* writer)
{
    if (!writer)
        return E_POINTER;
    if constexpr (std::is_base_of_v<CPSDOM, T>) {
        WriteObject(&member, name, writer);
    } else {
        CPSValueString text;
        text << member;
        if (FAILED(text.GetError()))
            writer->ReportValueFailure(name, text.GetError());
        else
            writer->SetAttribute(name, text.Str());
    }
    return S_OK;
}

// The read body: a scalar is always assigned (an absent attribute reads as the empty text); an
// object member is read from its child element and left as it is when there is none.
template <class T>
HRESULT ReadPropertyValue(T& member, const std::string& name, CPSDOMReader* reader)
{
    if (!reader)
        return E_POINTER;
    if constexpr (std::is_base_of_v<CPSDOM, T>) {
        ReadObject(&member, name, reader);
    } else {
        CPSValueString::ParseText(reader->GetAttribute(name), member);
    }
    return S_OK;
}

// The descriptor of member T of Owner, by its position (a pointer to the data member).
template <class Owner, class T>
class CPSPropertyImpl final : public CPSBaseProperty {
public:
    explicit CPSPropertyImpl(T Owner::*member) : m_member(member) {}

    HRESULT Write(const CPSDOM* owner, const std::string& name, CPSDOMWriter* writer) const override
    {
        if (!owner)
            return E_POINTER;
        return WritePropertyValue(static_cast<const Owner*>(owner)->*m_member, name, writer);
    }
    HRESULT Read(CPSDOM* owner, const std::string& name, CPSDOMReader* reader) const override
    {
        if (!owner)
            return E_POINTER;
        return ReadPropertyValue(static_cast<Owner*>(owner)->*m_member, name, reader);
    }

private:
    T Owner::*m_member;
};

class CPSPropertyMap {
public:
    using Entries = std::map<std::string, std::unique_ptr<CPSBaseProperty>>;
    using BuildFunction = CPSPropertyMap& (*)(CPSPropertyMap& map);

    CPSPropertyMap() = default;
    // A class's map: registers the class name with its creator, then lets build add the members.
    CPSPropertyMap(const char* className, CPSCreateFunction creator, BuildFunction build);
    CPSPropertyMap(const CPSPropertyMap&) = delete;
    CPSPropertyMap& operator=(const CPSPropertyMap&) = delete;

    // Stores a descriptor of member (of Owner or of one of its bases) under name, replacing an
    // earlier one: map.AddProperty<CFoo>("m_lValue", &CFoo::m_lValue).
    template <class Owner, class Base, class T>
    void AddProperty(const std::string& name, T Base::*member)
    {
        static_assert(std::is_base_of_v<CPSDOM, Owner>, "the owner of a property is a persisted class");
        static_assert(std::is_base_of_v<Base, Owner>, "the member belongs to the owner or to a base of it");
        T Owner::*position = member;
        SetDescriptor(name, std::make_unique<CPSPropertyImpl<Owner, T>>(position));
    }

    // Stores descriptor under name, replacing (and destroying) an earlier one.
    void SetDescriptor(const std::string& name, std::unique_ptr<CPSBaseProperty> descriptor);
    // Stores descriptor under name unless the name is taken; false when it was.
    bool AddDescriptorIfAbsent(const std::string& name, std::unique_ptr<CPSBaseProperty> descriptor);
    // Removes the entry and destroys its descriptor; false when there was none.
    bool Remove(const std::string& name);
    bool Contains(const std::string& name) const { return m_entries.count(name) != 0; }
    size_t Size() const { return m_entries.size(); }

    Entries::iterator begin() { return m_entries.begin(); }
    Entries::iterator end() { return m_entries.end(); }
    Entries::const_iterator begin() const { return m_entries.begin(); }
    Entries::const_iterator end() const { return m_entries.end(); }

private:
    Entries m_entries;
};

// An object of a persisted class for the registry: null instead of an exception when memory runs out.
template <class T>
CPSDOM* PSCreateObject()
{
    try {
        return new (std::nothrow) T();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Declares, inside a persisted class, its class name, creator and function-static property map:
//   class CFoo : public CPSDOM { PS_DECLARE_PERSISTED_CLASS(CFoo) ... };
// and in its source file
//   PS_IMPLEMENT_PERSISTED_CLASS(CFoo, "CFoo")
//   CPSPropertyMap& CFoo::BuildPropertyMap(CPSPropertyMap& map) { map.AddProperty<CFoo>(...); return map; }
// The map is built, and the class registered, on the first request of the map.
#define PS_DECLARE_PERSISTED_CLASS(cls)                             \
public:                                                             \
    static const char* StaticClassName();                           \
    static CPSDOM* CreateInstance();                                \
    static CPSPropertyMap& ClassPropertyMap();                      \
    static CPSPropertyMap& BuildPropertyMap(CPSPropertyMap& map);   \
    std::string GetObjectClassName() const override;                \
    CPSPropertyMap& GetPropertyMap() override;                      \
    const CPSPropertyMap& GetPropertyMap() const override;          \
                                                                    \
private:

// The class name, map and map operations alone, for a class that writes its own CreateInstance.
#define PS_IMPLEMENT_PERSISTED_CLASS_MAP(cls, name)                                    \
    const char* cls::StaticClassName() { return name; }                                \
    CPSPropertyMap& cls::ClassPropertyMap()                                            \
    {                                                                                  \
        static CPSPropertyMap map(name, &cls::CreateInstance, &cls::BuildPropertyMap); \
        return map;                                                                    \
    }                                                                                  \
    std::string cls::GetObjectClassName() const { return name; }                       \
    CPSPropertyMap& cls::GetPropertyMap() { return ClassPropertyMap(); }               \
    const CPSPropertyMap& cls::GetPropertyMap() const { return ClassPropertyMap(); }

#define PS_IMPLEMENT_PERSISTED_CLASS(cls, name)       \
    PS_IMPLEMENT_PERSISTED_CLASS_MAP(cls, name)       \
    CPSDOM* cls::CreateInstance() { return PSCreateObject<cls>(); }
