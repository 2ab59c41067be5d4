/*
 * Turns persisted objects into XML text and back with TinyXML. CPSDOMXML2T is both writer and
 * reader: WriteObject and ReadObject drive it, and m_pCurrent marks the node they stand on.
 * SaveObject builds a tree and prints it; LoadObject checks the nesting, parses, creates the
 * object that the root's name selects and lets the walk fill it. Both call Reset before they work,
 * so one instance can serve several calls in turn. The free functions add exception handling,
 * cloning and file input around these two.
 */
#include "base/PSDOMXML.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "base/PSPropertyMap.h"
#include "base/TQBFile.h"

namespace {

// Children of one element beyond which lookups by name go through an index.
constexpr size_t kIndexedChildCount = 32;

// The shortest text handed to the parser; shorter texts are refused as empty documents.
constexpr size_t kMinimumDocumentLength = 4;

// The smallest document file.
constexpr LONG kMinimumFileSize = 10;

bool StartsWith(const char* text, size_t length, size_t at, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return at + n <= length && std::memcmp(text + at, prefix, n) == 0;
}

// The position just after the next occurrence of terminator at or after from, or length.
size_t SkipPast(const char* text, size_t length, size_t from, const char* terminator)
{
    const size_t n = std::strlen(terminator);
    for (size_t i = from; i + n <= length; ++i) {
        // memchr jumps to the next possible start; when the whole terminator does not match there,
        // the loop goes on one byte later. Searching "a--->" for "-->" from 0 fails at 1 and
        // matches at 2, which returns 5.
        const void* hit = std::memchr(text + i, terminator[0], length - i);
        if (!hit)
            return length;
        i = static_cast<size_t>(static_cast<const char*>(hit) - text);
        if (i + n <= length && std::memcmp(text + i, terminator, n) == 0)
            return i + n;
    }
    return length;
}

bool StartsElementName(unsigned char c)
{
    // As TinyXML decides whether "<" opens an element: a letter, "_" or any byte from 127 on.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 127;
}

// A name as TinyXML reads one back: a letter, "_" or a byte from 127 on, then also digits, "-",
// "." and ":". Anything else (a class name with a blank) would print a document that does not parse.
bool IsXmlName(const std::string& name)
{
    if (name.empty() || !StartsElementName(static_cast<unsigned char>(name[0])))
        return false;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!StartsElementName(u) && !(u >= '0' && u <= '9') && u != '-' && u != '.' && u != ':')
            return false;
    }
    return true;
}

}  // namespace

// Scans the tags without building a tree and without recursion, so a very deep text can be refused
// before TinyXML's recursive parser sees it. An element a that holds an empty element b and an
// opened and closed element c gives 2. The scan stops as soon as the limit is passed, so a text
// far deeper than that still returns limit + 1.
int MeasureXmlNesting(const char* text, size_t length, int limit)
{
    int depth = 0;
    int deepest = 0;
    size_t i = 0;
    while (i < length) {
        const void* open = std::memchr(text + i, '<', length - i);
        if (!open)
            break;
        i = static_cast<size_t>(static_cast<const char*>(open) - text);
        // Comments and CDATA are tested first: a "<" or ">" inside them is text, and the last
        // branch would stop at the first ">".
        if (StartsWith(text, length, i, "<!--")) {
            i = SkipPast(text, length, i + 4, "-->");
        } else if (StartsWith(text, length, i, "<![CDATA[")) {
            i = SkipPast(text, length, i + 9, "]]>");
        } else if (StartsWith(text, length, i, "</")) {
            // A closing tag without an opening one must not take the depth below 0, or later
            // elements would be counted too low.
            if (depth > 0)
                --depth;
            i = SkipPast(text, length, i + 2, ">");
        } else if (i + 1 < length && StartsElementName(static_cast<unsigned char>(text[i + 1]))) {
            // A start tag runs to the first ">" outside its quoted attribute values.
            size_t j = i + 1;
            bool empty = false;
            while (j < length) {
                const char c = text[j];
                if (c == '"' || c == '\'') {
                    // The quoted value is skipped as a whole, because a ">" in it does not end the
                    // tag. Without a closing quote the tag runs to the end of the text.
                    const void* close = std::memchr(text + j + 1, c, length - j - 1);
                    j = close ? static_cast<size_t>(static_cast<const char*>(close) - text) + 1 : length;
                    continue;
                }
                if (c == '>') {
                    empty = text[j - 1] == '/';
                    ++j;
                    break;
                }
                ++j;
            }
            if (!empty && ++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
            i = j;
        } else {
            // Declarations, DOCTYPE and other nodes that TinyXML does not know run to the next ">".
            i = SkipPast(text, length, i + 1, ">");
        }
    }
    return deepest;
}

// ---------------------------------------------------------------------------------------------
// CPSDOMXML2T

void CPSDOMXML2T::Reset()
{
    // The index holds pointers into the document, so it and the two node pointers must not outlive
    // the nodes that Clear deletes.
    m_childIndex.clear();
    m_document.Clear();
    m_document.ClearError();
    m_pCurrent = nullptr;
    m_pRoot = nullptr;
    m_bRootVisited = false;
    m_hrValueFailure = S_OK;
}

HRESULT CPSDOMXML2T::BeginElement(const std::string& name, const CPSDOM* /*object*/)
{
    // A bad name is only noted and the element is still added, so each EndElement of the walk
    // finds its match; SaveObject then discards the document.
    if (!IsXmlName(name))
        ReportValueFailure(name, E_INVALIDARG);
    if (!m_pCurrent) {
        if (m_pRoot)
            return S_FALSE;
        auto* root = new TiXmlElement(name);
        m_document.LinkEndChild(root);
        m_pRoot = root;
        m_pCurrent = root;
        return S_OK;
    }
    TiXmlNode* added = m_pCurrent->LinkEndChild(new TiXmlElement(name));
    if (!added)
        return E_FAIL;
    m_pCurrent = added;
    return S_OK;
}

HRESULT CPSDOMXML2T::SetAttribute(const std::string& name, const std::string& value)
{
    TiXmlElement* element = m_pCurrent ? m_pCurrent->ToElement() : nullptr;
    if (!element)
        return E_FAIL;
    if (!IsXmlName(name))
        ReportValueFailure(name, E_INVALIDARG);
    element->SetAttribute(name, value);
    return S_OK;
}

HRESULT CPSDOMXML2T::EndElement()
{
    if (!m_pCurrent)
        return S_FALSE;
    // The parent of the root is the document node, which is no element and so takes no attributes.
    // Its own parent is null, so one end too many clears the position.
    m_pCurrent = m_pCurrent->Parent();
    return S_OK;
}

void CPSDOMXML2T::ReportValueFailure(const std::string& /*name*/, HRESULT hr)
{
    if (SUCCEEDED(m_hrValueFailure))
        m_hrValueFailure = FAILED(hr) ? hr : E_FAIL;
}

TiXmlElement* CPSDOMXML2T::FindChildElement(TiXmlNode* parent, const std::string& name)
{
    // A parent already indexed is answered from the map. Otherwise all children are walked, even
    // after a match, because their number decides whether an index is built; without one, reading
    // n members from n children would take about n * n comparisons. The tree is not changed while
    // it is read, so the index stays valid until Reset.
    const auto indexed = m_childIndex.find(parent);
    if (indexed != m_childIndex.end()) {
        const auto found = indexed->second.find(name);
        return found == indexed->second.end() ? nullptr : found->second;
    }
    TiXmlElement* match = nullptr;
    size_t children = 0;
    for (TiXmlElement* child = parent->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (!match && child->ValueStr() == name)
            match = child;
        ++children;
    }
    if (children >= kIndexedChildCount) {
        auto& index = m_childIndex[parent];
        for (TiXmlElement* child = parent->FirstChildElement(); child; child = child->NextSiblingElement())
            index.emplace(child->ValueStr(), child);  // the first child of a name stays
    }
    return match;
}

HRESULT CPSDOMXML2T::EnterElement(const std::string& name, CPSDOM* /*object*/)
{
    if (!m_pRoot)
        return E_FAIL;
    if (!m_pCurrent)
        return S_FALSE;
    if (!m_bRootVisited && m_pCurrent == m_pRoot) {
        // The first walk after loading enters the root itself when it asks for the root's name.
        m_bRootVisited = true;
        // With the flag now set, a later request for the same name while standing on the root
        // looks for a child instead of entering the root again.
        if (m_pRoot->ValueStr() == name)
            return S_OK;
    }
    // A root of another name stays the current node, and the name is sought among its children.
    TiXmlElement* child = FindChildElement(m_pCurrent, name);
    if (!child)
        return S_FALSE;
    m_pCurrent = child;
    return S_OK;
}

const std::string& CPSDOMXML2T::GetAttribute(const std::string& name)
{
    const TiXmlElement* element = m_pCurrent ? m_pCurrent->ToElement() : nullptr;
    if (!element)
        return m_sEmpty;
    const std::string* value = element->Attribute(name);
    // An absent attribute and an empty one look the same to the caller.
    return value ? *value : m_sEmpty;
}

HRESULT CPSDOMXML2T::LeaveElement()
{
    if (!m_pCurrent)
        return S_FALSE;
    m_pCurrent = m_pCurrent->Parent();
    return m_pCurrent ? S_OK : S_FALSE;
}

HRESULT CPSDOMXML2T::SaveObject(std::string& out, const CPSDOM* object)
{
    out.clear();
    Reset();
    if (!object)
        return E_POINTER;
    WriteObject(object, object->GetObjectClassName(), this);
    // The result of the walk does not tell of bad names or values; they are noted in
    // m_hrValueFailure, which Reset clears and which is therefore copied first.
    const HRESULT valueFailure = m_hrValueFailure;
    if (FAILED(valueFailure)) {
        Reset();
        return valueFailure;
    }
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    const bool printed = m_document.Accept(&printer);
    Reset();
    if (!printed || printer.Size() <= kMinimumDocumentLength)
        return E_FAIL;
    out = printer.Str();
    return S_OK;
}

HRESULT CPSDOMXML2T::LoadObject(CPSDOM** out, const std::string& text, const char* expectedClass)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    Reset();
    if (text.empty())
        return E_INVALIDARG;
    if (text.size() < kMinimumDocumentLength)
        return E_FAIL;
    if (MeasureXmlNesting(text.data(), text.size(), kPSMaxDocumentDepth) > kPSMaxDocumentDepth)
        return E_FAIL;
    m_document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (m_document.Error())
        return E_FAIL;
    TiXmlElement* root = m_document.FirstChildElement();
    if (!root)
        return E_POINTER;
    // The root's name chooses the class. The unique_ptr deletes the object when a later test fails
    // or an exception passes through.
    std::unique_ptr<CPSDOM> object(CreateObjectByClassName(root->ValueStr()));
    if (!object)
        return E_FAIL;
    m_pRoot = root;
    m_pCurrent = root;
    m_bRootVisited = false;
    const std::string className = object->GetObjectClassName();
    // The result is not tested: when no element is entered, the object keeps the values its
    // creator gave it.
    ReadObject(object.get(), className, this);
    Reset();
    if (expectedClass && className != expectedClass)
        return E_FAIL;
    *out = object.release();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Entry points

HRESULT SaveObjectToXmlText(std::string& out, const CPSDOM* object)
{
    out.clear();
    CPSDOMXML2T xml;
    const HRESULT hr = xml.SaveObject(out, object);
    if (FAILED(hr)) {
        out.clear();
        return hr;
    }
    return out.empty() ? E_FAIL : S_OK;
}

HRESULT LoadObjectFromXmlText(CPSDOM** out, const std::string& text, const char* expectedClass)
{
    CPSDOMXML2T xml;
    return xml.LoadObject(out, text, expectedClass);
}

HRESULT LoadObjectFromXmlTextSafe(CPSDOM** out, const std::string& text, const char* expectedClass)
{
    if (!out)
        return E_POINTER;
    HRESULT hr = E_FAIL;
    try {
        hr = LoadObjectFromXmlText(out, text, expectedClass);
    } catch (...) {
        *out = nullptr;
        return E_FAIL;
    }
    // LoadObject clears *out first and fills it only on success, so null here means failure. Every
    // failure code, E_INVALIDARG for an empty text included, becomes E_FAIL.
    return *out ? hr : E_FAIL;
}

// The copy goes through the same text as a save, so the class must be registered, and what the
// property map does not write is not taken over from the source.
HRESULT CloneObject(CPSDOM** out, const CPSDOM* source)
{
    if (!out || !source)
        return E_POINTER;
    *out = nullptr;
    try {
        CPSDOMXML2T xml;
        std::string text;
        HRESULT hr = xml.SaveObject(text, source);
        if (FAILED(hr))
            return hr;
        return xml.LoadObject(out, text, nullptr);
    } catch (...) {
        *out = nullptr;
        return E_FAIL;
    }
}

HRESULT LoadObjectFromStream(CTQBFile* file, CPSDOM** out)
{
    if (!file || !out)
        return E_POINTER;
    *out = nullptr;
    // The whole size, so that a file of 4 GiB or more is not taken for its low 32 bits.
    const LONGLONG fullSize = file->GetSize64();
    if (fullSize < kMinimumFileSize || fullSize > LONG_MAX)
        return E_FAIL;  // also a failed size query (-1) and files of 2 GiB or more
    const LONG size = static_cast<LONG>(fullSize);
    // One byte more than the file, zeroed below, ends the text for the std::string built from it.
    std::unique_ptr<char[]> data(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
    if (!data)
        return E_OUTOFMEMORY;
    std::memset(data.get(), 0, static_cast<size_t>(size) + 1);
    const DWORD read = file->Read(reinterpret_cast<BYTE*>(data.get()), static_cast<DWORD>(size));
    if (read != static_cast<DWORD>(size))
        return E_FAIL;
    // Bytes before the first "<", such as a UTF-8 byte order mark, are dropped.
    const char* first = static_cast<const char*>(std::memchr(data.get(), '<', static_cast<size_t>(size)));
    if (!first)
        return E_FAIL;
    // The text runs from the first "<" to the first zero byte.
    const std::string text(first);
    data.reset();
    CPSDOMXML2T xml;
    return xml.LoadObject(out, text, nullptr);
}

HRESULT LoadObjectFromXmlFile(const wchar_t* path, CPSDOM** out)
{
    if (!path || !out)
        return E_POINTER;
    *out = nullptr;
    CTQBFile file;
    // The reason for a failed open is not passed on; the caller sees E_FAIL.
    if (FAILED(file.Open(path, GENERIC_READ)))
        return E_FAIL;
    return LoadObjectFromStream(&file, out);
}
