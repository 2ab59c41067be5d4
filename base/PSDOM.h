#pragma once
// The base of every persisted object, the process-wide class registry and the walks that carry
// one object to and from an element of a document.
#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

class CPSDOM;
class CPSPropertyMap;
class CPSPropertiesVector;
class CPSStaticListBase;
class CPSCommonPropertyInfo;
class CPSCommonPropertyDependencies;

// Kind codes of CPSDOM::GetObjectKind.
namespace PSObjectKind {
constexpr long Record = -1;
constexpr long SingleValue = 0;
constexpr long NumberList = 1;
constexpr long Enumeration = 2;
constexpr long EnumerationEntry = 3;
constexpr long SettingsGroup = 4;
constexpr long CodecChooser = 5;
constexpr long Picture = 6;
}  // namespace PSObjectKind

// The element-and-attribute writer that the write walk speaks to.
class CPSDOMWriter {
public:
    virtual HRESULT BeginElement(const std::string& name, const CPSDOM* object) = 0;
    virtual HRESULT SetAttribute(const std::string& name, const std::string& value) = 0;
    virtual HRESULT EndElement() = 0;
    // A member whose value has no text form (a byte buffer beyond the eight-digit count, a string
    // list item holding the separator) or a name that is no XML name: the document being
    // written would not read back, so it must not be used.
    virtual void ReportValueFailure(const std::string& name, HRESULT hr) = 0;

protected:
    ~CPSDOMWriter() = default;
};

// The reader that the read walk speaks to.
class CPSDOMReader {
public:
    // S_OK when entered, S_FALSE when absent, E_FAIL when there is no document.
    virtual HRESULT EnterElement(const std::string& name, CPSDOM* object) = 0;
    // The attribute's text; the empty text when there is none. The reference stays valid until
    // the reader's next call.
    virtual const std::string& GetAttribute(const std::string& name) = 0;
    virtual HRESULT LeaveElement() = 0;

protected:
    ~CPSDOMReader() = default;
};

class CPSDOM {
public:
    virtual ~CPSDOM() = default;
    virtual std::string GetObjectClassName() const = 0;
    // Both forms give the same map: the read walk takes the first, the write walk the second.
    virtual CPSPropertyMap& GetPropertyMap() = 0;
    virtual const CPSPropertyMap& GetPropertyMap() const = 0;
    virtual CPSPropertiesVector* GetPropertiesVector() { return nullptr; }
    virtual CPSStaticListBase* GetStaticList() { return nullptr; }
    virtual CPSCommonPropertyInfo* GetCommonPropertyInfo() { return nullptr; }
    virtual long GetObjectKind() const { return PSObjectKind::Record; }
    virtual CPSCommonPropertyDependencies* GetDependencies() { return nullptr; }

protected:
    CPSDOM() = default;
    CPSDOM(const CPSDOM&) = default;
    CPSDOM& operator=(const CPSDOM&) = default;
};

// Allocates one object with its constructor's values; null when memory runs out.
using CPSCreateFunction = CPSDOM* (*)();

// The process-wide map from class name (compared byte by byte) to creator, built on first use.
// Entries are only added; the first registration of a name wins. Two threads may open documents
// at once, so every access holds the registry's lock (never while a creator runs).
class CPSClassRegistry {
public:
    static CPSClassRegistry& Instance();
    void Register(const std::string& className, CPSCreateFunction creator);
    CPSCreateFunction Find(const std::string& className) const;
    // The registered names in byte order.
    std::vector<std::string> GetClassNames() const;

    CPSClassRegistry(const CPSClassRegistry&) = delete;
    CPSClassRegistry& operator=(const CPSClassRegistry&) = delete;

private:
    CPSClassRegistry() = default;
    mutable std::mutex m_lock;
    std::map<std::string, CPSCreateFunction> m_creators;
};

void RegisterClassCreator(const std::string& className, CPSCreateFunction creator);
// The caller owns the object; null for a name nobody registered.
CPSDOM* CreateObjectByClassName(const std::string& className);
bool IsClassRegistered(const std::string& className);

// The write walk: one element named elementName, the entries of the object's map in name order.
HRESULT WriteObject(const CPSDOM* object, const std::string& elementName, CPSDOMWriter* writer);
// The read walk: an absent element leaves the object as it is.
HRESULT ReadObject(CPSDOM* object, const std::string& elementName, CPSDOMReader* reader);
// A deep copy through the object's XML text; the caller owns *out (null on every failure).
HRESULT CloneObject(CPSDOM** out, const CPSDOM* source);
