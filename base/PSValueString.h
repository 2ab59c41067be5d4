#pragma once
// Text forms of persisted values: the exact attribute texts that stored documents carry.
#include <windows.h>

#include <string>
#include <vector>

#include "base/PSByteBuffer.h"

// An ordered list of narrow strings, stored as each item followed by the separator ";A_Z".
class CPSVectorOfStrings {
public:
    CPSVectorOfStrings();

    unsigned long GetCount() const { return static_cast<unsigned long>(m_items.size()); }
    // A copy of the item, or the empty string when index is not below the count.
    std::string GetItem(unsigned long index) const;
    // Fills out with the item; out stays untouched when index is out of range.
    void GetItem(unsigned long index, std::string& out) const;
    void AddItem(const std::string& item);
    // Erases the item when index is in range, else does nothing.
    void RemoveItem(unsigned long index);
    void Clear() { m_items.clear(); }

    // Position of the first item equal to text, or -1.
    long FindItem(const std::string& text) const;
    // Replaces the item at index (in range) by text.
    void SetItem(unsigned long index, const std::string& text);

    // Every item followed by the separator. E_INVALIDARG (out empty) when an item holds the
    // separator itself: such an item would read back as two.
    HRESULT ToText(std::string& out) const;
    // S_OK; S_FALSE (no items) for an empty text or a text without separator.
    HRESULT FromText(const std::string& text);

    const std::string& GetSeparator() const { return m_sSeparator; }
    const std::vector<std::string>& GetItems() const { return m_items; }
    bool operator==(const CPSVectorOfStrings& other) const { return m_items == other.m_items; }

private:
    std::string m_sSeparator;
    std::vector<std::string> m_items;
};

// The byte-buffer text: an eight-digit count and four radix-64 symbols per three bytes.
// E_INVALIDARG (text empty) for a buffer of 100,000,000 bytes or more, which has no such text.
HRESULT ByteBufferToText(const CPSByteBuffer& buffer, std::string& out);
// S_OK; S_FALSE for a zero count; E_FAIL for a text under eight characters, a negative count,
// a text too short for its count or a symbol outside the alphabet; E_OUTOFMEMORY. The buffer is
// empty after every result but S_OK.
HRESULT ByteBufferFromText(CPSByteBuffer& buffer, const std::string& text);

// The text of one value. Appending adds a value's text form (a string unchanged); parsing reads
// the whole text into a value. A value that has no text form marks the text as failed.
class CPSValueString {
public:
    CPSValueString() = default;
    explicit CPSValueString(const std::string& text) : m_text(text) {}
    explicit CPSValueString(std::string&& text) : m_text(std::move(text)) {}

    CPSValueString& operator<<(bool value);
    CPSValueString& operator<<(int value);
    CPSValueString& operator<<(long value);
    CPSValueString& operator<<(unsigned long value);
    CPSValueString& operator<<(__int64 value);
    CPSValueString& operator<<(double value);
    CPSValueString& operator<<(const GUID& value);
    CPSValueString& operator<<(const char* text);
    CPSValueString& operator<<(const std::string& text);
    CPSValueString& operator<<(const std::wstring& text);
    CPSValueString& operator<<(const std::vector<long>& values);
    CPSValueString& operator<<(const std::vector<__int64>& values);
    CPSValueString& operator<<(const CPSVectorOfStrings& values);
    CPSValueString& operator<<(const CPSByteBuffer& buffer);

    // Parses the whole text into value.
    template <class T>
    HRESULT Parse(T& value) const
    {
        return ParseText(m_text, value);
    }
    // The same for a text held elsewhere.
    static HRESULT ParseText(const std::string& text, bool& value);
    static HRESULT ParseText(const std::string& text, int& value);
    static HRESULT ParseText(const std::string& text, long& value);
    static HRESULT ParseText(const std::string& text, unsigned long& value);
    static HRESULT ParseText(const std::string& text, __int64& value);
    static HRESULT ParseText(const std::string& text, double& value);
    static HRESULT ParseText(const std::string& text, GUID& value);
    static HRESULT ParseText(const std::string& text, std::string& value);
    static HRESULT ParseText(const std::string& text, std::wstring& value);
    static HRESULT ParseText(const std::string& text, std::vector<long>& values);
    static HRESULT ParseText(const std::string& text, std::vector<__int64>& values);
    static HRESULT ParseText(const std::string& text, CPSVectorOfStrings& values);
    static HRESULT ParseText(const std::string& text, CPSByteBuffer& buffer);

    const std::string& Str() const { return m_text; }
    // S_OK, or the failure of the first append that had no text form.
    HRESULT GetError() const { return m_hrError; }

private:
    std::string m_text;
    HRESULT m_hrError = S_OK;
};

// The scalar parses and formats, also for callers outside the value text.
namespace PSText {
// Leading white space, an optional sign, decimal digits; clamped to the 32-bit or 64-bit range.
long ParseInt32(const char* text, size_t length);
__int64 ParseInt64(const char* text, size_t length);
// 14 significant digits, fixed notation for decimal exponents 0 to 14, else d.ddde+NNN.
void AppendDouble(std::string& out, double value);
double ParseDouble(const char* text, size_t length);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
void AppendGuid(std::string& out, const GUID& value);
// A text in that form (either case) gives its GUID; anything else GUID_NULL.
GUID ParseGuid(const char* text, size_t length);
// UTF-16 to UTF-8 and back, each ending at the first NUL.
void AppendUtf8(std::string& out, const std::wstring& text);
std::wstring Utf8ToWide(const char* text, size_t length);
}  // namespace PSText
