#pragma once
// The owning vector of persisted objects of any registered class, with a chosen and a default
// item. Items persist as child elements named "v", four digits and the item's class name.
#include <windows.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/PSPropertyMap.h"
#include "base/PSStaticList.h"
#include "base/PSValueString.h"

class CPSPropertiesVectorImpl;

// The descriptor of one item entry of a vector's map (and of its placeholder "st"): it holds
// nothing and acts on its owner vector by entry name.
class CPSPropertyImplVector final : public CPSBaseProperty {
public:
    HRESULT Write(const CPSDOM* owner, const std::string& name, CPSDOMWriter* writer) const override;
    HRESULT Read(CPSDOM* owner, const std::string& name, CPSDOMReader* reader) const override;
};

class CPSPropertiesVector : public CPSStaticListBase {
public:
    // Appends and takes the object; on failure it stays the caller's.
    virtual HRESULT AddItem(CPSDOM* object) = 0;
    virtual HRESULT RemoveAll() = 0;
    virtual HRESULT RemoveItem(unsigned long index) = 0;

protected:
    ~CPSPropertiesVector() = default;
};

class CPSPropertiesVectorImpl : public CPSDOM, public CPSPropertiesVector {
public:
    // Four index digits in an entry name: at most this many items persist.
    static constexpr unsigned long kMaxItems = 10000;
    // An entry name fits 80 characters with its terminating zero.
    static constexpr size_t kEntryNameCapacity = 80;
    static constexpr size_t kMaxItemClassName = kEntryNameCapacity - 6;

    CPSPropertiesVectorImpl();
    CPSPropertiesVectorImpl(const CPSPropertiesVectorImpl& other);
    // Appends a copy of each of other's items and takes its choice; items already held stay.
    CPSPropertiesVectorImpl& operator=(const CPSPropertiesVectorImpl& other);
    ~CPSPropertiesVectorImpl() override;

    static CPSDOM* CreateInstance();

    // CPSDOM
    std::string GetObjectClassName() const override { return "CPSPropertiesVectorImpl"; }
    CPSPropertyMap& GetPropertyMap() override { return m_map; }
    // The map for writing: items are renumbered first, so entry names follow the positions.
    const CPSPropertyMap& GetPropertyMap() const override;
    CPSPropertiesVector* GetPropertiesVector() override { return this; }

    // CPSStaticListBase
    CPSDOM* Item(unsigned long index) override;
    unsigned long Count() override { return static_cast<unsigned long>(m_items.size()); }
    long GetDefaultChoice() override;
    HRESULT SetDefaultChoice(unsigned long index) override;
    long GetChoice() override;
    HRESULT SetChoice(unsigned long index) override;
    HRESULT SetVisibleByName(const char* name, bool show, long mode) override;
    HRESULT SetChangeableByName(const char* name, bool changeable, long mode) override;
    CPSDOM* FindItem(const char* name, long occurrence, long mode) override;
    HRESULT SelectItem(const char* name, long occurrence, long mode) override;

    // CPSPropertiesVector
    HRESULT AddItem(CPSDOM* object) override;
    HRESULT RemoveAll() override;
    HRESULT RemoveItem(unsigned long index) override;

    // Persisted members.
    mutable long m_lChoice = -1;
    mutable long m_lDefChoice = -1;
    mutable CPSVectorOfStrings m_vsItemsName;

private:
    friend class CPSPropertyImplVector;
    struct ItemRecord {
        std::unique_ptr<CPSDOM> object;
        long position = 0;
        std::string entryName;
    };

    void RemovePlaceholder();
    HRESULT RenumberItems() const;
    void CreateItemEntries();
    HRESULT WriteItem(const std::string& entryName, CPSDOMWriter* writer) const;
    HRESULT ReadItem(const std::string& entryName, CPSDOMReader* reader);
    long FindRecord(const std::string& entryName) const;
    long FindItemName(const std::string& entryName, unsigned long hint) const;

    mutable std::vector<ItemRecord> m_items;
    mutable std::unordered_set<std::string> m_heldEntryNames;
    std::unordered_set<const CPSDOM*> m_heldObjects;
    mutable CPSPropertyMap m_map;
    mutable bool m_bRenumberPending = false;
    bool m_bPlaceholder = true;
    bool m_bEntriesCreated = false;
};

// "v%04d%s" of index and class name; false when it does not fit an entry name.
bool FormatVectorEntryName(std::string& out, unsigned long index, const std::string& className);
// Splits an entry name of the form the writer makes: "v", four digits, a class name that fits.
bool ParseVectorEntryName(const std::string& entryName, long& index, std::string& className);
