/*
 * Converts typed values to the attribute text of stored documents and back. Writing goes through
 * the << operators of CPSValueString, which add to one growing string and keep the first failure
 * for GetError; reading goes through the ParseText overloads, which fill the caller's value from a
 * whole text. Both sides rest on the PSText functions for numbers, GUIDs and UTF-8 and on separate
 * routines for byte buffers and string lists, so a change to a written form needs the matching
 * change in its reader. Numbers are formatted and parsed without the locale of the host.
 */
#include "base/PSValueString.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Only the full four-character sequence splits a string list, so an item may hold a plain ';'.
// Number lists use the plain ';' instead.
const char kSeparator[] = ";A_Z";

// The 64 symbols of the byte-buffer text, values 0 to 63 in order.
const char kRadix64[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{|";

// The largest count the eight decimal digits of a byte-buffer text can hold.
constexpr DWORD kMaxByteBufferCount = 99999999;

// The inverse of kRadix64, written as ranges: digits give 0 to 9, upper case 10 to 35, lower case
// 36 to 61. The two must change together. A character outside the alphabet gives -1.
int Radix64Value(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 36;
    if (c == '{')
        return 62;
    if (c == '|')
        return 63;
    return -1;
}

// White space as the C runtime's "C" locale knows it, whatever locale the host has set.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the number at the start of the text and stops at the first other character: " -12x" gives
// -12, and a text without digits gives 0. A value out of range becomes the nearest limit of Int.
template <class Int>
Int ParseClampedDecimal(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate towards the sign so that the most negative value needs no special case.
    constexpr Int kMax = std::numeric_limits<Int>::max();
    constexpr Int kMin = std::numeric_limits<Int>::min();
    Int value = 0;
    for (; i < length && IsDigit(text[i]); ++i) {
        const Int digit = text[i] - '0';
        if (negative) {
            // Tests before multiplying, since signed overflow is undefined. For 32 bits and value
            // -214748364, digit 8 has the limit -214748364 and goes on to -2147483648, while digit
            // 9 has the limit -214748363 and returns kMin.
            if (value < (kMin + digit) / 10)
                return kMin;
            value = value * 10 - digit;
        } else {
            // The mirror test: with value 214748364, digit 7 still fits and gives 2147483647,
            // while digit 8 returns kMax.
            if (value > (kMax - digit) / 10)
                return kMax;
            value = value * 10 + digit;
        }
    }
    return value;
}

template <class Int>
void AppendDecimal(std::string& out, Int value)
{
    // The longest 64-bit value takes 20 characters with its sign. to_chars writes no terminator,
    // so the text ends at result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

// Writes exactly the given number of digits, highest first with leading zeros, and returns the
// position after them so that calls can be chained: 0x2A in 4 digits gives "002A".
char* FormatHex(char* out, unsigned long value, int digits)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        *out++ = kHex[(value >> shift) & 0xF];
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads exactly the given number of characters without a length check, so the caller must know
// that they exist. After a false result value may hold the digits read so far.
bool ParseHex(const char* text, int digits, unsigned long& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = HexValue(text[i]);
        if (v < 0)
            return false;
        value = (value << 4) | static_cast<unsigned long>(v);
    }
    return true;
}

// Drops the zeros at the end of a fraction, keeping the decimal point.
void TrimFraction(std::string& digits)
{
    // "12.500" becomes "12.5" and "3.000" becomes "3."; without a point nothing is cut, so "100"
    // keeps its zeros.
    const size_t point = digits.find('.');
    if (point == std::string::npos)
        return;
    size_t end = digits.size();
    while (end > point + 1 && digits[end - 1] == '0')
        --end;
    digits.resize(end);
}

// When from_chars reports a value out of range: overflow (true) or underflow (false), judged from
// the decimal exponent of the first significant digit of the consumed text.
bool DecimalOverflows(const char* first, const char* last)
{
    const char* p = first;
    if (p < last && (*p == '-' || *p == '+'))
        ++p;
    long long magnitude = 0;
    bool found = false;
    long long intDigits = 0;
    for (; p < last && IsDigit(*p); ++p, ++intDigits) {
        if (!found && *p != '0') {
            found = true;
            magnitude = -intDigits;  // completed below with the count of integer digits
        }
    }
    // For "00123" the first significant digit sets -2 and the five integer digits add 4, which
    // gives 2, the exponent of 1.23e2.
    if (found)
        magnitude += intDigits - 1;
    if (p < last && *p == '.') {
        ++p;
        for (long long position = 1; p < last && IsDigit(*p); ++p, ++position) {
            if (!found && *p != '0') {
                found = true;
                // The first fraction digit stands for the power -1, so "0.001" gives -3.
                magnitude = -position;
            }
        }
    }
    if (p < last && (*p == 'e' || *p == 'E')) {
        const long long exponent = ParseClampedDecimal<long long>(p + 1, static_cast<size_t>(last - p - 1));
        // An exponent this far out decides the result alone. Returning here also keeps the
        // addition below from overflowing when the parse was clamped to the 64-bit limit.
        if (exponent > (1LL << 40))
            return true;
        if (exponent < -(1LL << 40))
            return false;
        magnitude += exponent;
    }
    return magnitude > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scalar forms

namespace PSText {

// Parses as int, so the clamp is at 32 bits whatever the width of long: "3000000000" gives
// 2147483647.
long ParseInt32(const char* text, size_t length)
{
    return static_cast<long>(ParseClampedDecimal<int>(text, length));
}

__int64 ParseInt64(const char* text, size_t length)
{
    return ParseClampedDecimal<long long>(text, length);
}

void AppendDouble(std::string& out, double value)
{
    // Infinities and NaN have no digits; they are written so that they read back.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // Negative zero compares equal to 0 as well and is written without its sign.
    if (value == 0) {
        out += "0.";
        return;
    }
    const double magnitude = std::fabs(value);

    // 14 significant digits in exponent notation: d.ddddddddddddde[+-]XX, rounded.
    char sci[40];
    // Precision 13 means one digit before the point and 13 after it. to_chars puts an 'e' in this
    // notation for a finite value, so memchr finds it, and the signed exponent behind it suits
    // ParseClampedDecimal.
    const auto sciEnd = std::to_chars(sci, sci + sizeof(sci), magnitude, std::chars_format::scientific, 13).ptr;
    const char* e = static_cast<const char*>(std::memchr(sci, 'e', static_cast<size_t>(sciEnd - sci)));
    const int roundedExponent = static_cast<int>(ParseClampedDecimal<int>(e + 1, static_cast<size_t>(sciEnd - e - 1)));

    // The decimal exponent of the value itself: rounding may have carried into a new digit
    // (9.99999999999999e2 rounds to 1.0000000000000e+03), then the value is below that power.
    int exponent = roundedExponent;
    // Only a mantissa of exactly 1 can come from such a carry, so other values skip the
    // comparison. The power is parsed from text, such as "1e3", to get the double nearest to it.
    if (std::strncmp(sci, "1.0000000000000e", 16) == 0) {
        char power[16] = "1e";
        const auto powerEnd = std::to_chars(power + 2, power + sizeof(power), roundedExponent).ptr;
        double powerValue = 0;
        std::from_chars(power, powerEnd, powerValue);
        if (magnitude < powerValue)
            exponent = roundedExponent - 1;
    }
    // The notation is chosen from the unrounded exponent: 0 to 14 digits before the point means
    // values from 0.1 to just under 1e14. So 0.5 is written "0.5", but 0.05 is written "5.e-002".
    const int digitsBeforePoint = exponent + 1;

    // The fourteen rounded digits serve both notations: fixed notation rounds at the same place.
    char digits[14];
    // Skips the point at sci[1], leaving the bare digits.
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, 13);
    std::string text;
    if (digitsBeforePoint >= 0 && digitsBeforePoint <= 14) {
        // Rounding may have carried into one more digit before the point (roundedExponent + 1).
        const int before = roundedExponent + 1;
        if (before <= 0) {
            text = "0.";
            text.append(static_cast<size_t>(-before), '0');
            text.append(digits, 14);
        } else {
            // A carry can ask for 15 digits when only 14 exist: 99999999999999.9 rounds to
            // 1.0000000000000e+14, before is 15, and the last place is filled with '0'.
            for (int i = 0; i < before; ++i)
                text += i < 14 ? digits[i] : '0';
            // The point is written even when no fraction remains, so 5 becomes "5."; a value with
            // 14 digits before the point gets none, and TrimFraction then leaves its zeros alone.
            if (digitsBeforePoint < 14) {
                text += '.';
                if (before < 14)
                    text.append(digits + before, static_cast<size_t>(14 - before));
            }
        }
        TrimFraction(text);
    } else {
        text.assign(sci, static_cast<size_t>(e - sci));
        TrimFraction(text);
        text += 'e';
        text += roundedExponent < 0 ? '-' : '+';
        std::string exponentDigits;
        AppendDecimal(exponentDigits, roundedExponent < 0 ? -roundedExponent : roundedExponent);
        // The exponent is padded to at least three digits: -2 gives "e-002".
        if (exponentDigits.size() < 3)
            text.append(3 - exponentDigits.size(), '0');
        text += exponentDigits;
    }
    if (value < 0)
        out += '-';
    out += text;
}

// Reads the number at the start and ignores what follows, so "12.5abc" gives 12.5; a text that
// starts with no number gives 0. White space and the sign are handled here because from_chars
// skips no white space and accepts no '+'.
double ParseDouble(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < length && text[i] == '+') {
        ++i;
        if (i < length && text[i] == '-')
            return 0.0;  // "+-1" is no number
    } else if (i < length && text[i] == '-') {
        negative = true;
        ++i;
        // from_chars would take a second minus as its own, and "--5" would then come out as 5.
        if (i < length && (text[i] == '-' || text[i] == '+'))
            return 0.0;
    }
    const char* first = text + i;
    const char* last = text + length;
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; give what strtod gives: infinity or zero.
        const char* end = result.ptr;
        // "1e400" gives infinity and "1e-400" gives zero; the sign is applied at the return below.
        // DecimalOverflows can rely on the range because result.ptr points behind the whole number
        // even in this case.
        value = DecimalOverflows(first, end) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

void AppendGuid(std::string& out, const GUID& value)
{
    // 32 hex digits, four hyphens and two braces make 38 characters. There is no terminator, so
    // the append passes the length.
    char text[38];
    char* p = text;
    *p++ = '{';
    p = FormatHex(p, value.Data1, 8);
    *p++ = '-';
    p = FormatHex(p, value.Data2, 4);
    *p++ = '-';
    p = FormatHex(p, value.Data3, 4);
    *p++ = '-';
    p = FormatHex(p, value.Data4[0], 2);
    p = FormatHex(p, value.Data4[1], 2);
    *p++ = '-';
    for (int i = 2; i < 8; ++i)
        p = FormatHex(p, value.Data4[i], 2);
    *p = '}';
    out.append(text, sizeof(text));
}

// The first three fields are read as whole numbers and Data4 byte by byte, as AppendGuid writes
// them. A bad digit in any place gives GUID_NULL, not a half-filled GUID.
GUID ParseGuid(const char* text, size_t length)
{
    GUID guid = GUID_NULL;
    // The length is tested first, which keeps the fixed offsets here and below inside the text.
    if (length != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return GUID_NULL;
    unsigned long part = 0;
    if (!ParseHex(text + 1, 8, part))
        return GUID_NULL;
    guid.Data1 = part;
    if (!ParseHex(text + 10, 4, part))
        return GUID_NULL;
    guid.Data2 = static_cast<unsigned short>(part);
    if (!ParseHex(text + 15, 4, part))
        return GUID_NULL;
    guid.Data3 = static_cast<unsigned short>(part);
    // The first two bytes stand before the hyphen at 24, the other six after it.
    static const int kByteOffsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ParseHex(text + kByteOffsets[i], 2, part))
            return GUID_NULL;
        guid.Data4[i] = static_cast<unsigned char>(part);
    }
    return guid;
}

void AppendUtf8(std::string& out, const std::wstring& text)
{
    const int units = static_cast<int>(wcslen(text.c_str()));
    if (units == 0)
        return;
    // At most three bytes per UTF-16 unit (a surrogate pair makes four bytes of two units).
    const size_t start = out.size();
    // Converts straight into the end of out: the string grows to the upper bound first and is cut
    // to the bytes really written afterwards.
    out.resize(start + 3 * static_cast<size_t>(units));
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), units, &out[start], 3 * units, nullptr, nullptr);
    // A failed conversion returns 0, and out goes back to its former length.
    out.resize(bytes > 0 ? start + static_cast<size_t>(bytes) : start);
}

std::wstring Utf8ToWide(const char* text, size_t length)
{
    const void* nul = std::memchr(text, '\0', length);
    // Without a NUL the whole length counts. The end is passed on as an explicit count, so the
    // source needs no terminator and none is written into the result.
    const size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length;
    if (end == 0)
        return std::wstring();
    // At most one UTF-16 unit per byte.
    std::wstring wide(end, L'\0');
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(end), &wide[0], static_cast<int>(end));
    wide.resize(units > 0 ? static_cast<size_t>(units) : 0);
    return wide;
}

}  // namespace PSText

// ---------------------------------------------------------------------------------------------
// Byte buffers

HRESULT ByteBufferToText(const CPSByteBuffer& buffer, std::string& out)
{
    out.clear();
    // A buffer without data counts as empty, whatever its length says, and gives "00000000".
    const DWORD count = buffer.GetData() ? buffer.GetLength() : 0;
    // A ninth digit would break the fixed count field and make the padding length below wrap
    // around, as it is unsigned.
    if (count > kMaxByteBufferCount)
        return E_INVALIDARG;
    std::string digits;
    AppendDecimal(digits, count);
    out.reserve(8 + 4 * ((count + 2) / 3));
    out.append(8 - digits.size(), '0');
    out += digits;
    const BYTE* bytes = buffer.GetData();
    for (DWORD i = 0; i < count; i += 3) {
        const unsigned long b0 = bytes[i];
        // Bytes missing from the last group are taken as zero, so it still gives four symbols; the
        // count in front tells the reader how many bytes are real.
        const unsigned long b1 = i + 1 < count ? bytes[i + 1] : 0;
        const unsigned long b2 = i + 2 < count ? bytes[i + 2] : 0;
        const unsigned long v = (b0 << 16) | (b1 << 8) | b2;
        // The first byte sits in the high bits, but the lowest six bits are written first. Bytes
        // 1, 2, 3 give v = 66051 and the values 3, 8, 16, 0, so the whole text is "0000000338G0".
        out += kRadix64[v & 63];
        out += kRadix64[(v >> 6) & 63];
        out += kRadix64[(v >> 12) & 63];
        out += kRadix64[v >> 18];
    }
    return S_OK;
}

HRESULT ByteBufferFromText(CPSByteBuffer& buffer, const std::string& text)
{
    buffer.Free();
    if (text.size() < 8)
        return E_FAIL;
    // The count field goes through the general number parse, so blanks and a sign are accepted in
    // it; that is how a negative count can occur.
    const long count = PSText::ParseInt32(text.data(), 8);
    if (count < 0)
        return E_FAIL;
    if (count == 0)
        return S_FALSE;
    // The count comes from the document: the symbols must be there before anything is allocated.
    const size_t groups = (static_cast<size_t>(count) + 2) / 3;
    // Characters beyond the needed groups are not an error; they are ignored.
    if ((text.size() - 8) / 4 < groups)
        return E_FAIL;
    HRESULT hr = buffer.Allocate(static_cast<DWORD>(count));
    if (FAILED(hr))
        return hr;
    BYTE* bytes = buffer.GetData();
    const char* symbols = text.data() + 8;
    size_t filled = 0;
    for (size_t g = 0; g < groups; ++g, symbols += 4) {
        unsigned long v = 0;
        for (int k = 0; k < 4; ++k) {
            const int s = Radix64Value(static_cast<unsigned char>(symbols[k]));
            if (s < 0) {
                // Bytes of earlier groups are already in the buffer, so it is emptied before the
                // failure is returned.
                buffer.Free();
                return E_FAIL;
            }
            // Symbol k carries bits 6k to 6k+5, the reverse of the writer: "38G0" gives 3 + 8*64 +
            // 16*4096 = 66051, which splits into the bytes 1, 2, 3.
            v |= static_cast<unsigned long>(s) << (6 * k);
        }
        const BYTE group[3] = {static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)};
        // The count cuts off the padding of the last group: for 4 bytes the second group adds only
        // its first byte.
        for (int k = 0; k < 3 && filled < static_cast<size_t>(count); ++k)
            bytes[filled++] = group[k];
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// String lists

CPSVectorOfStrings::CPSVectorOfStrings() : m_sSeparator(kSeparator) {}

std::string CPSVectorOfStrings::GetItem(unsigned long index) const
{
    return index < m_items.size() ? m_items[index] : std::string();
}

void CPSVectorOfStrings::GetItem(unsigned long index, std::string& out) const
{
    if (index < m_items.size())
        out = m_items[index];
}

void CPSVectorOfStrings::AddItem(const std::string& item)
{
    m_items.push_back(item);
}

void CPSVectorOfStrings::RemoveItem(unsigned long index)
{
    // Later items move down by one, so positions found earlier with FindItem may no longer hold.
    if (index < m_items.size())
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

long CPSVectorOfStrings::FindItem(const std::string& text) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == text)
            return static_cast<long>(i);
    }
    return -1;
}

void CPSVectorOfStrings::SetItem(unsigned long index, const std::string& text)
{
    if (index < m_items.size())
        m_items[index] = text;
}

HRESULT CPSVectorOfStrings::ToText(std::string& out) const
{
    out.clear();
    for (const std::string& item : m_items) {
        // One such item rejects the whole list, and the items already written are dropped.
        if (item.find(m_sSeparator) != std::string::npos) {
            out.clear();
            return E_INVALIDARG;
        }
        out += item;
        out += m_sSeparator;
    }
    return S_OK;
}

// Each separator ends an item, and text after the last one is dropped: "a;A_Zb;A_Zc" gives "a" and
// "b". A list of one empty string is stored as ";A_Z" and so stays distinct from an empty list,
// whose text is empty.
HRESULT CPSVectorOfStrings::FromText(const std::string& text)
{
    m_items.clear();
    if (text.empty())
        return S_FALSE;
    size_t start = 0;
    size_t found = text.find(m_sSeparator, start);
    if (found == std::string::npos)
        return S_FALSE;
    while (found != std::string::npos) {
        m_items.emplace_back(text, start, found - start);
        start = found + m_sSeparator.size();
        found = text.find(m_sSeparator, start);
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Value text

CPSValueString& CPSValueString::operator<<(bool value)
{
    m_text += value ? "true" : "false";
    return *this;
}

CPSValueString& CPSValueString::operator<<(int value)
{
    AppendDecimal(m_text, value);
    return *this;
}

CPSValueString& CPSValueString::operator<<(long value)
{
    AppendDecimal(m_text, value);
    return *this;
}

CPSValueString& CPSValueString::operator<<(unsigned long value)
{
    // The signed decimal of the same 32 bits: 4294967295 is "-1".
    AppendDecimal(m_text, static_cast<long>(value));
    return *this;
}

CPSValueString& CPSValueString::operator<<(__int64 value)
{
    AppendDecimal(m_text, value);
    return *this;
}

CPSValueString& CPSValueString::operator<<(double value)
{
    PSText::AppendDouble(m_text, value);
    return *this;
}

CPSValueString& CPSValueString::operator<<(const GUID& value)
{
    PSText::AppendGuid(m_text, value);
    return *this;
}

CPSValueString& CPSValueString::operator<<(const char* text)
{
    // A null pointer adds nothing and is not recorded as an error.
    if (text)
        m_text += text;
    return *this;
}

CPSValueString& CPSValueString::operator<<(const std::string& text)
{
    m_text += text;
    return *this;
}

CPSValueString& CPSValueString::operator<<(const std::wstring& text)
{
    PSText::AppendUtf8(m_text, text);
    return *this;
}

CPSValueString& CPSValueString::operator<<(const std::vector<long>& values)
{
    // The ';' follows the last value too: 1, 2, 3 gives "1;2;3;". An empty list adds nothing.
    for (long value : values) {
        AppendDecimal(m_text, value);
        m_text += ';';
    }
    return *this;
}

CPSValueString& CPSValueString::operator<<(const std::vector<__int64>& values)
{
    for (__int64 value : values) {
        AppendDecimal(m_text, value);
        m_text += ';';
    }
    return *this;
}

CPSValueString& CPSValueString::operator<<(const CPSVectorOfStrings& values)
{
    // Built in a separate string, so a failed list leaves the text gathered so far unchanged.
    std::string text;
    const HRESULT hr = values.ToText(text);
    if (FAILED(hr)) {
        // Only the first failure is kept. Later appends still add their text, so the caller has to
        // check GetError before using Str.
        if (SUCCEEDED(m_hrError))
            m_hrError = hr;
        return *this;
    }
    m_text += text;
    return *this;
}

CPSValueString& CPSValueString::operator<<(const CPSByteBuffer& buffer)
{
    std::string text;
    const HRESULT hr = ByteBufferToText(buffer, text);
    // The same rule as for string lists: no text is added, and the first error is kept.
    if (FAILED(hr)) {
        if (SUCCEEDED(m_hrError))
            m_hrError = hr;
        return *this;
    }
    m_text += text;
    return *this;
}

// Reads more forms than the writer makes: a leading '0' or '1' decides alone, so "10" is true.
// Otherwise only "true" and "TRUE" count as true; "True" gives false.
HRESULT CPSValueString::ParseText(const std::string& text, bool& value)
{
    if (text.empty())
        value = false;
    else if (text[0] == '0')
        value = false;
    else if (text[0] == '1')
        value = true;
    else
        value = text == "true" || text == "TRUE";
    return S_OK;
}

// Like the other number parses, returns S_OK for any text: "abc" gives 0, the same as a stored
// "0".
HRESULT CPSValueString::ParseText(const std::string& text, int& value)
{
    value = static_cast<int>(PSText::ParseInt32(text.data(), text.size()));
    return S_OK;
}

HRESULT CPSValueString::ParseText(const std::string& text, long& value)
{
    value = PSText::ParseInt32(text.data(), text.size());
    return S_OK;
}

// Reads the signed form that the append writes: "-1" gives 4294967295 again. A text above
// 2147483647 is clamped to that value.
HRESULT CPSValueString::ParseText(const std::string& text, unsigned long& value)
{
    value = static_cast<unsigned long>(PSText::ParseInt32(text.data(), text.size()));
    return S_OK;
}

HRESULT CPSValueString::ParseText(const std::string& text, __int64& value)
{
    value = PSText::ParseInt64(text.data(), text.size());
    return S_OK;
}

HRESULT CPSValueString::ParseText(const std::string& text, double& value)
{
    value = PSText::ParseDouble(text.data(), text.size());
    return S_OK;
}

// A malformed text also returns S_OK, with value set to GUID_NULL.
HRESULT CPSValueString::ParseText(const std::string& text, GUID& value)
{
    value = PSText::ParseGuid(text.data(), text.size());
    return S_OK;
}

HRESULT CPSValueString::ParseText(const std::string& text, std::string& value)
{
    value = text;
    return S_OK;
}

HRESULT CPSValueString::ParseText(const std::string& text, std::wstring& value)
{
    value = PSText::Utf8ToWide(text.data(), text.size());
    return S_OK;
}

namespace {
// Reads values separated by ';', whether or not one follows the last. "1;2;" gives 1 and 2, then
// start equals the size and the empty piece ends the list; "5" gives 5 and start passes the size.
// "1;;3" gives only 1.
template <class Int, class ParseFn>
void ParseList(const std::string& text, std::vector<Int>& values, ParseFn parse)
{
    values.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        if (end == start)
            return;  // an empty piece ends the list
        values.push_back(static_cast<Int>(parse(text.data() + start, end - start)));
        start = end + 1;
    }
}
}  // namespace

HRESULT CPSValueString::ParseText(const std::string& text, std::vector<long>& values)
{
    ParseList(text, values, PSText::ParseInt32);
    return S_OK;
}

HRESULT CPSValueString::ParseText(const std::string& text, std::vector<__int64>& values)
{
    ParseList(text, values, PSText::ParseInt64);
    return S_OK;
}

// S_FALSE from FromText is passed on, so a stored empty list reads as a success without items.
HRESULT CPSValueString::ParseText(const std::string& text, CPSVectorOfStrings& values)
{
    const HRESULT hr = values.FromText(text);
    if (FAILED(hr))
        values.Clear();
    return hr;
}

// Unlike the number and GUID parses, this one reports malformed text as a failure.
HRESULT CPSValueString::ParseText(const std::string& text, CPSByteBuffer& buffer)
{
    return ByteBufferFromText(buffer, text);
}
