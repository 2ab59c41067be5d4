/*
 * Holds an owned list of persisted objects of mixed classes and keeps it in step with a property
 * map that each vector has for itself. The item records, the name list, the set of held names and
 * the map describe the same items, so adding, removing and renumbering change them together. On
 * reading, the restored name list is turned into map entries, and each entry then creates and
 * reads one item. On writing, the const map getter renumbers first, and each entry looks up its
 * item by name.
 */
#include "base/PSPropertiesVector.h"

#include <new>
#include <utility>

namespace {

// The key of the entry that creates the item entries when a vector is read.
const char kPlaceholderKey[] = "st";

// STRSAFE_E_INSUFFICIENT_BUFFER: the entry name does not fit.
const HRESULT kNameTooLong = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

// Builds the name digit by digit: index 42 of class CFoo gives v0042CFoo. The fixed width makes
// the byte order of the names follow the index. On failure out is left empty and loses its earlier
// text.
bool FormatVectorEntryName(std::string& out, unsigned long index, const std::string& className)
{
    out.clear();
    if (index >= CPSPropertiesVectorImpl::kMaxItems || className.size() > CPSPropertiesVectorImpl::kMaxItemClassName)
        return false;
    out.reserve(5 + className.size());
    out += 'v';
    out += static_cast<char>('0' + index / 1000);
    out += static_cast<char>('0' + index / 100 % 10);
    out += static_cast<char>('0' + index / 10 % 10);
    out += static_cast<char>('0' + index % 10);
    out += className;
    return true;
}

bool ParseVectorEntryName(const std::string& entryName, long& index, std::string& className)
{
    // Six characters are the least that leave one for the class name after the v and four digits;
    // the most is 5 + 74 = 79. The outputs are written only once the whole name has passed, so a
    // refused name leaves them unchanged.
    if (entryName.size() < 6 || entryName.size() > 5 + CPSPropertiesVectorImpl::kMaxItemClassName ||
        entryName[0] != 'v')
        return false;
    long value = 0;
    for (size_t i = 1; i <= 4; ++i) {
        if (!IsDigit(entryName[i]))
            return false;
        value = value * 10 + (entryName[i] - '0');
    }
    index = value;
    className.assign(entryName, 5, std::string::npos);
    return true;
}

HRESULT CPSPropertyImplVector::Write(const CPSDOM* owner, const std::string& name, CPSDOMWriter* writer) const
{
    return static_cast<const CPSPropertiesVectorImpl*>(owner)->WriteItem(name, writer);
}

HRESULT CPSPropertyImplVector::Read(CPSDOM* owner, const std::string& name, CPSDOMReader* reader) const
{
    auto* vector = static_cast<CPSPropertiesVectorImpl*>(owner);
    if (name == kPlaceholderKey) {
        vector->CreateItemEntries();
        return S_OK;
    }
    return vector->ReadItem(name, reader);
}

CPSDOM* CPSPropertiesVectorImpl::CreateInstance()
{
    return PSCreateObject<CPSPropertiesVectorImpl>();
}

CPSPropertiesVectorImpl::CPSPropertiesVectorImpl()
{
    static const bool registered = (RegisterClassCreator("CPSPropertiesVectorImpl", &CreateInstance), true);
    (void)registered;
    m_map.AddProperty<CPSPropertiesVectorImpl>("m_lChoice", &CPSPropertiesVectorImpl::m_lChoice);
    m_map.AddProperty<CPSPropertiesVectorImpl>("m_lDefChoice", &CPSPropertiesVectorImpl::m_lDefChoice);
    m_map.AddProperty<CPSPropertiesVectorImpl>("m_vsItemsName", &CPSPropertiesVectorImpl::m_vsItemsName);
    // In byte order the m_ names come before st, and st before the v names. A read that walks the
    // map in order thus has m_vsItemsName filled before this entry uses it to create the item
    // entries.
    m_map.SetDescriptor(kPlaceholderKey, std::make_unique<CPSPropertyImplVector>());
}

CPSPropertiesVectorImpl::CPSPropertiesVectorImpl(const CPSPropertiesVectorImpl& other) : CPSPropertiesVectorImpl()
{
    *this = other;
}

CPSPropertiesVectorImpl& CPSPropertiesVectorImpl::operator=(const CPSPropertiesVectorImpl& other)
{
    // Assigning a vector to itself changes nothing (appending its own copies would never end).
    if (this == &other)
        return *this;
    for (const ItemRecord& record : other.m_items) {
        CPSDOM* copy = nullptr;
        if (FAILED(CloneObject(&copy, record.object.get())) || !copy)
            continue;
        // A refused copy was not taken over, so it is deleted here, and the loop goes on with the
        // remaining items.
        if (FAILED(AddItem(copy)))
            delete copy;
    }
    m_lChoice = other.m_lChoice;
    return *this;
}

CPSPropertiesVectorImpl::~CPSPropertiesVectorImpl() = default;

const CPSPropertyMap& CPSPropertiesVectorImpl::GetPropertyMap() const
{
    RenumberItems();
    return m_map;
}

void CPSPropertiesVectorImpl::RemovePlaceholder()
{
    if (m_bPlaceholder) {
        m_map.Remove(kPlaceholderKey);
        m_bPlaceholder = false;
    }
}

long CPSPropertiesVectorImpl::FindRecord(const std::string& entryName) const
{
    long index = 0;
    std::string className;
    // The digits are only a guess at the position, since a gap in the names read can shift items.
    // The stored name must therefore match in full before the guess is used; otherwise all records
    // are scanned.
    if (ParseVectorEntryName(entryName, index, className) && static_cast<size_t>(index) < m_items.size() &&
        m_items[static_cast<size_t>(index)].entryName == entryName)
        return index;  // the usual case once items are numbered by position
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].entryName == entryName)
            return static_cast<long>(i);
    }
    return -1;
}

long CPSPropertiesVectorImpl::FindItemName(const std::string& entryName, unsigned long hint) const
{
    if (hint < m_vsItemsName.GetCount() && m_vsItemsName.GetItem(hint) == entryName)
        return static_cast<long>(hint);
    return m_vsItemsName.FindItem(entryName);
}

// Gives each item a name that matches its position: if v0000A goes from v0000A, v0001B, v0002C,
// the others become v0000B and v0001C. A name that cannot be formed or found returns before any
// container has changed and leaves the flag set, so a later call tries again.
HRESULT CPSPropertiesVectorImpl::RenumberItems() const
{
    if (m_bRenumberPending) {
        // Every rename is worked out before any is made: the new name of one item can be the old
        // name of a later one ("v0000Y" becoming "v0001Y" while "v0001Y" becomes "v0002Y"), and
        // dropping that entry on the later rename would leave the first item unwritten.
        struct Rename {
            size_t item;
            unsigned long listed;
            std::string newName;
        };
        std::vector<Rename> renames;
        for (size_t i = 0; i < m_items.size(); ++i) {
            const ItemRecord& record = m_items[i];
            long index = 0;
            std::string className;
            if (ParseVectorEntryName(record.entryName, index, className) && static_cast<size_t>(index) == i)
                continue;
            Rename rename{i, 0, std::string()};
            if (!FormatVectorEntryName(rename.newName, static_cast<unsigned long>(i),
                                       record.object->GetObjectClassName()))
                return kNameTooLong;
            // The place in the name list is looked up now, under the old name. Once the last loop
            // starts overwriting names, a search could hit one just given to another item.
            const long listed = FindItemName(record.entryName, static_cast<unsigned long>(i));
            if (listed < 0)
                return E_FAIL;
            rename.listed = static_cast<unsigned long>(listed);
            renames.push_back(std::move(rename));
        }
        for (const Rename& rename : renames) {
            const ItemRecord& record = m_items[rename.item];
            m_map.Remove(record.entryName);
            m_heldEntryNames.erase(record.entryName);
        }
        for (const Rename& rename : renames) {
            ItemRecord& record = m_items[rename.item];
            m_vsItemsName.SetItem(rename.listed, rename.newName);
            record.entryName = rename.newName;
            record.position = static_cast<long>(rename.item);
            m_map.SetDescriptor(record.entryName, std::make_unique<CPSPropertyImplVector>());
            m_heldEntryNames.insert(record.entryName);
        }
        m_bRenumberPending = false;
    }
    // Both choices are clamped even when no renaming was pending: with 3 items a choice of 5
    // becomes 2, and with no items it becomes -1, meaning no choice.
    const long count = static_cast<long>(m_items.size());
    if (m_lChoice >= count)
        m_lChoice = count - 1;
    if (m_lDefChoice >= count)
        m_lDefChoice = count - 1;
    return S_OK;
}

void CPSPropertiesVectorImpl::CreateItemEntries()
{
    if (m_bEntriesCreated)
        return;
    m_bEntriesCreated = true;
    // The names come from the document: only names of the form the writer makes, of classes
    // that are registered, become entries of this map. They begin with "v", so they sort after
    // the placeholder (and this same walk visits them) and never replace an entry in use.
    unsigned long added = 0;
    // Remembers the last class looked up, so a run of items of one class asks the registry once. A
    // parsed class name is never empty, so the empty start value cannot pass for a hit.
    std::string lastClass;
    bool lastRegistered = false;
    for (const std::string& name : m_vsItemsName.GetItems()) {
        if (added >= kMaxItems)
            break;
        long index = 0;
        std::string className;
        if (!ParseVectorEntryName(name, index, className))
            continue;
        if (className != lastClass) {
            lastRegistered = IsClassRegistered(className);
            lastClass = className;
        }
        if (lastRegistered && m_map.AddDescriptorIfAbsent(name, std::make_unique<CPSPropertyImplVector>()))
            ++added;
    }
}

HRESULT CPSPropertiesVectorImpl::WriteItem(const std::string& entryName, CPSDOMWriter* writer) const
{
    if (entryName == kPlaceholderKey)
        return S_OK;
    const long record = FindRecord(entryName);
    if (record < 0)
        return S_FALSE;
    return WriteObject(m_items[static_cast<size_t>(record)].object.get(), entryName, writer);
}

HRESULT CPSPropertiesVectorImpl::ReadItem(const std::string& entryName, CPSDOMReader* reader)
{
    // An entry is read into a new item once: a vector that already holds it adds nothing.
    if (m_heldEntryNames.count(entryName) || m_items.size() >= kMaxItems)
        return S_FALSE;
    long index = 0;
    std::string className;
    if (!ParseVectorEntryName(entryName, index, className))
        return S_FALSE;
    std::unique_ptr<CPSDOM> object(CreateObjectByClassName(className));
    if (!object)
        return S_FALSE;
    ReadObject(object.get(), entryName, reader);
    const size_t position = m_items.size();
    m_items.push_back(ItemRecord{std::move(object), index, entryName});
    m_heldEntryNames.insert(entryName);
    m_heldObjects.insert(m_items.back().object.get());
    // Items are appended in reading order, so a gap shifts them: after v0000A, the entry v0002B
    // lands at position 1 and will need the name v0001B. The rename waits, because removing the
    // entry here would destroy the descriptor whose Read is still running.
    if (static_cast<size_t>(index) != position)
        m_bRenumberPending = true;
    return S_OK;
}

CPSDOM* CPSPropertiesVectorImpl::Item(unsigned long index)
{
    return index < m_items.size() ? m_items[index].object.get() : nullptr;
}

long CPSPropertiesVectorImpl::GetDefaultChoice()
{
    if (m_lDefChoice >= 0 && m_lDefChoice < static_cast<long>(m_items.size()))
        return m_lDefChoice;
    m_lDefChoice = -1;
    return -1;
}

// A bad index clears the default choice as well as failing, whereas SetChoice keeps the earlier
// choice.
HRESULT CPSPropertiesVectorImpl::SetDefaultChoice(unsigned long index)
{
    if (index >= m_items.size()) {
        m_lDefChoice = -1;
        return E_FAIL;
    }
    m_lDefChoice = static_cast<long>(index);
    return S_OK;
}

long CPSPropertiesVectorImpl::GetChoice()
{
    // A choice read from a document may be anything: only a position is a choice.
    if (m_lChoice >= 0 && m_lChoice < static_cast<long>(m_items.size()))
        return m_lChoice;
    return -1;
}

HRESULT CPSPropertiesVectorImpl::SetChoice(unsigned long index)
{
    if (index >= m_items.size())
        return E_INVALIDARG;
    m_lChoice = static_cast<long>(index);
    return S_OK;
}

HRESULT CPSPropertiesVectorImpl::SetVisibleByName(const char* name, bool show, long mode)
{
    return PSListLookup::SetVisibleByName(*this, name, show, mode);
}

HRESULT CPSPropertiesVectorImpl::SetChangeableByName(const char* name, bool changeable, long mode)
{
    return PSListLookup::SetChangeableByName(*this, name, changeable, mode);
}

CPSDOM* CPSPropertiesVectorImpl::FindItem(const char* name, long occurrence, long mode)
{
    return PSListLookup::FindItem(*this, name, occurrence, mode);
}

HRESULT CPSPropertiesVectorImpl::SelectItem(const char* name, long occurrence, long mode)
{
    return PSListLookup::SelectItem(*this, name, occurrence, mode);
}

HRESULT CPSPropertiesVectorImpl::AddItem(CPSDOM* object)
{
    RemovePlaceholder();
    if (!object)
        return E_POINTER;
    // Two records owning the same pointer would delete the object twice.
    if (m_heldObjects.count(object))
        return E_INVALIDARG;
    // Four index digits: a further item could not be stored.
    if (m_items.size() >= kMaxItems)
        return E_FAIL;
    // The new name is formed from the item count, so existing names must match their positions
    // first; otherwise the new name could equal one still in use by a shifted item.
    HRESULT hr = RenumberItems();
    if (FAILED(hr))
        return hr;
    std::string name;
    if (!FormatVectorEntryName(name, static_cast<unsigned long>(m_items.size()), object->GetObjectClassName()))
        return kNameTooLong;
    // The name can belong to an entry made from the name list for which no item was read.
    // SetDescriptor would silently replace it.
    if (m_map.Contains(name))
        return E_FAIL;
    // These steps can run out of memory, so they come while the caller still owns the object. With
    // room reserved, the push_back below needs no reallocation.
    try {
        m_items.reserve(m_items.size() + 1);
        m_vsItemsName.AddItem(name);
        m_map.SetDescriptor(name, std::make_unique<CPSPropertyImplVector>());
        m_heldEntryNames.insert(name);
        m_heldObjects.insert(object);
    } catch (const std::bad_alloc&) {
        // Which step failed is not known, so each one is undone; erasing a name or pointer that
        // was not inserted does nothing.
        m_map.Remove(name);
        m_heldEntryNames.erase(name);
        m_heldObjects.erase(object);
        const long listed = m_vsItemsName.FindItem(name);
        if (listed >= 0)
            m_vsItemsName.RemoveItem(static_cast<unsigned long>(listed));
        return E_OUTOFMEMORY;
    }
    const long position = static_cast<long>(m_items.size());
    m_items.push_back(ItemRecord{std::unique_ptr<CPSDOM>(object), position, std::move(name)});
    return S_OK;
}

HRESULT CPSPropertiesVectorImpl::RemoveAll()
{
    RemovePlaceholder();
    for (const ItemRecord& record : m_items)
        m_map.Remove(record.entryName);
    m_items.clear();
    m_heldEntryNames.clear();
    m_heldObjects.clear();
    m_vsItemsName.Clear();
    m_bRenumberPending = false;
    return S_OK;
}

HRESULT CPSPropertiesVectorImpl::RemoveItem(unsigned long index)
{
    RemovePlaceholder();
    if (index >= m_items.size())
        return E_INVALIDARG;
    const std::string name = m_items[index].entryName;
    const long listed = FindItemName(name, index);
    if (listed < 0)
        return E_FAIL;
    m_vsItemsName.RemoveItem(static_cast<unsigned long>(listed));
    m_map.Remove(name);
    m_heldEntryNames.erase(name);
    // This must come before the record is erased, which destroys the object. A leftover address
    // would make AddItem refuse a new object that happens to be allocated there.
    m_heldObjects.erase(m_items[index].object.get());
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    // Later items have moved down by one. Even when the last item went and no name changes, the
    // call is needed to clamp the choices: with 3 items and choice 2, one removal leaves choice 1.
    // An error returned here comes after the item is gone.
    m_bRenumberPending = true;
    return RenumberItems();
}
