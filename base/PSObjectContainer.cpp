#include "base/PSObjectContainer.h"

#include <mutex>

namespace {

const char kTypeNameKey[] = "AATypeName";
// The key of the entry that adds the object's entry when a container is read.
const char kPlaceholderKey[] = "AB";

}  // namespace

// The descriptor of the object entry (and of the placeholder): it holds nothing and acts on its
// owner container by entry name.
class CTQBPSObjectContainer::ObjectEntry final : public CPSBaseProperty {
public:
    HRESULT Write(const CPSDOM* owner, const std::string& name, CPSDOMWriter* writer) const override
    {
        return static_cast<const CTQBPSObjectContainer*>(owner)->WriteEntry(name, writer);
    }
    HRESULT Read(CPSDOM* owner, const std::string& name, CPSDOMReader* reader) const override
    {
        return static_cast<CTQBPSObjectContainer*>(owner)->ReadEntry(name, reader);
    }
};

CPSDOM* CTQBPSObjectContainer::CreateInstance()
{
    return PSCreateObject<CTQBPSObjectContainer>();
}

void CTQBPSObjectContainer::EnsureClassRegistered()
{
    static std::once_flag once;
    std::call_once(once, [] { CTQBPSObjectContainer registering; });
}

CTQBPSObjectContainer::CTQBPSObjectContainer()
{
    static const bool registered = (RegisterClassCreator("CTQBPSObjectContainer", &CreateInstance), true);
    (void)registered;
    m_map.AddProperty<CTQBPSObjectContainer>(kTypeNameKey, &CTQBPSObjectContainer::m_sTypeName);
    m_map.SetDescriptor(kPlaceholderKey, std::make_unique<ObjectEntry>());
}

CTQBPSObjectContainer::CTQBPSObjectContainer(const CTQBPSObjectContainer& other) : CTQBPSObjectContainer()
{
    *this = other;
}

CTQBPSObjectContainer& CTQBPSObjectContainer::operator=(const CTQBPSObjectContainer& other)
{
    if (this == &other)
        return *this;
    if (!other.m_pObject)
        Clear();
    else
        SetObject(other.m_pObject.get());
    return *this;
}

CTQBPSObjectContainer::~CTQBPSObjectContainer() = default;

bool CTQBPSObjectContainer::IsUsableTypeName(const std::string& name)
{
    // A type name becomes a key of this container's map: never one of its own keys.
    return !name.empty() && name != kTypeNameKey && name != kPlaceholderKey && IsClassRegistered(name);
}

void CTQBPSObjectContainer::Clear()
{
    if (!m_pObject)
        return;
    m_pObject.reset();
    m_map.Remove(m_sTypeName);
    m_sTypeName.clear();
}

void CTQBPSObjectContainer::Hold(std::unique_ptr<CPSDOM> object, const std::string& className)
{
    Clear();
    m_sTypeName = className;
    m_pObject = std::move(object);
    m_map.Remove(kPlaceholderKey);
    m_map.SetDescriptor(m_sTypeName, std::make_unique<ObjectEntry>());
}

HRESULT CTQBPSObjectContainer::SetObject(const CPSDOM* object)
{
    if (!object)
        return E_POINTER;
    const std::string className = object->GetObjectClassName();
    if (className.empty() || className == kTypeNameKey || className == kPlaceholderKey)
        return E_INVALIDARG;
    CPSDOM* copy = nullptr;
    const HRESULT hr = CloneObject(&copy, object);
    if (FAILED(hr))
        return hr;
    if (!copy)
        return E_OUTOFMEMORY;
    Hold(std::unique_ptr<CPSDOM>(copy), className);
    return S_OK;
}

HRESULT CTQBPSObjectContainer::WriteEntry(const std::string& name, CPSDOMWriter* writer) const
{
    if (name == kPlaceholderKey || !m_pObject)
        return name == kPlaceholderKey ? S_OK : S_FALSE;
    return WriteObject(m_pObject.get(), name, writer);
}

HRESULT CTQBPSObjectContainer::ReadEntry(const std::string& name, CPSDOMReader* reader)
{
    if (name == kPlaceholderKey) {
        // The type name was just read from the document: it sorts after "AB", so the entry
        // added here is visited next in the same walk.
        if (!m_bEntryAdded && IsUsableTypeName(m_sTypeName))
            m_map.AddDescriptorIfAbsent(m_sTypeName, std::make_unique<ObjectEntry>());
        m_bEntryAdded = true;
        return S_OK;
    }
    if (m_pObject) {
        // A container reads its object once in its life. The entry is that of the held object,
        // whose class name stays the type name whatever this document said.
        m_sTypeName = name;
        return S_FALSE;
    }
    if (name != m_sTypeName)
        return S_FALSE;
    std::unique_ptr<CPSDOM> object(CreateObjectByClassName(name));
    if (!object)
        return S_FALSE;
    ReadObject(object.get(), name, reader);
    m_pObject = std::move(object);
    return S_OK;
}
