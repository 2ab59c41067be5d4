#include "base/PSObjectContainer.h"

namespace {

const char kTypeNameKey[] = "AATypeName";
// The key of the entry that adds the object's entry when a container is read.
const char kPlaceholderKey[] = "AB";

}  // namespace

HRESULT CTQBPSObjectContainerProperty::Write(const CPSDOM* owner, const std::string& name, CPSDOMWriter* writer) const
{
    return static_cast<const CTQBPSObjectContainer*>(owner)->WriteEntry(name, writer);
}

HRESULT CTQBPSObjectContainerProperty::Read(CPSDOM* owner, const std::string& name, CPSDOMReader* reader) const
{
    return static_cast<CTQBPSObjectContainer*>(owner)->ReadEntry(name, reader);
}

CPSDOM* CTQBPSObjectContainer::CreateInstance()
{
    return PSCreateObject<CTQBPSObjectContainer>();
}

void CTQBPSObjectContainer::EnsureClassRegistered()
{
    // Constructing one container registers the class; the static makes it once per process,
    // also when threads arrive together.
    static const bool registered = (CTQBPSObjectContainer(), true);
    (void)registered;
}

CTQBPSObjectContainer::CTQBPSObjectContainer()
{
    static const bool registered = (RegisterClassCreator("CTQBPSObjectContainer", &CreateInstance), true);
    (void)registered;
    m_map.AddProperty<CTQBPSObjectContainer>(kTypeNameKey, &CTQBPSObjectContainer::m_sTypeName);
    m_map.SetDescriptor(kPlaceholderKey, std::make_unique<CTQBPSObjectContainerProperty>());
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
    m_map.SetDescriptor(m_sTypeName, std::make_unique<CTQBPSObjectContainerProperty>());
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
    if (name == kPlaceholderKey)
        return S_OK;  // the placeholder writes nothing
    if (!m_pObject)
        return S_FALSE;
    return WriteObject(m_pObject.get(), name, writer);
}

HRESULT CTQBPSObjectContainer::ReadEntry(const std::string& name, CPSDOMReader* reader)
{
    if (name == kPlaceholderKey) {
        // The type name was just read from the document: it sorts after "AB", so the entry
        // added here is visited next in the same walk.
        if (!m_bEntryAdded && IsUsableTypeName(m_sTypeName))
            m_map.AddDescriptorIfAbsent(m_sTypeName, std::make_unique<CTQBPSObjectContainerProperty>());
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
