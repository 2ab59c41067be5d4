#pragma once
// A holder of one persisted object of any registered class, stored with its class name so that
// reading can create it: the attribute "AATypeName" and a child element named by the class.
#include <memory>
#include <string>

#include "base/PSPropertyMap.h"

// The descriptor of the held object's entry of a container's map (and of its placeholder "AB"):
// it holds nothing and acts on its owner container by entry name.
class CTQBPSObjectContainerProperty final : public CPSBaseProperty {
public:
    HRESULT Write(const CPSDOM* owner, const std::string& name, CPSDOMWriter* writer) const override;
    HRESULT Read(CPSDOM* owner, const std::string& name, CPSDOMReader* reader) const override;
};

class CTQBPSObjectContainer : public CPSDOM {
public:
    CTQBPSObjectContainer();
    CTQBPSObjectContainer(const CTQBPSObjectContainer& other);
    // Holds a copy of other's object (or nothing); when the copy fails the held object stays.
    CTQBPSObjectContainer& operator=(const CTQBPSObjectContainer& other);
    ~CTQBPSObjectContainer() override;

    static CPSDOM* CreateInstance();
    // Once per process: makes "CTQBPSObjectContainer" known to the class registry.
    static void EnsureClassRegistered();

    std::string GetObjectClassName() const override { return "CTQBPSObjectContainer"; }
    CPSPropertyMap& GetPropertyMap() override { return m_map; }
    const CPSPropertyMap& GetPropertyMap() const override { return m_map; }

    // The held object, which stays the container's; null when none.
    CPSDOM* GetObject() const { return m_pObject.get(); }
    // Holds a deep copy of object, which stays the caller's. The copy is made first: on failure
    // the container keeps what it held. E_POINTER for null, E_INVALIDARG for an object whose
    // class name is empty or could not be read back.
    HRESULT SetObject(const CPSDOM* object);
    void Clear();
    const std::string& GetTypeName() const { return m_sTypeName; }

private:
    friend class CTQBPSObjectContainerProperty;
    void Hold(std::unique_ptr<CPSDOM> object, const std::string& className);
    HRESULT WriteEntry(const std::string& name, CPSDOMWriter* writer) const;
    HRESULT ReadEntry(const std::string& name, CPSDOMReader* reader);
    static bool IsUsableTypeName(const std::string& name);

    bool m_bEntryAdded = false;
    std::string m_sTypeName;
    std::unique_ptr<CPSDOM> m_pObject;
    CPSPropertyMap m_map;
};
