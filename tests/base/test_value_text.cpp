// The attribute texts of every value type, both ways.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "base/PSValueString.h"

namespace {

// Sends a value through the stream operator of CPSValueString and hands back the text it collects.
// The error check is an EXPECT, so a failed write is recorded and the caller still gets whatever
// text there is.
template <class T>
std::string TextOf(const T& value)
{
    CPSValueString text;
    text << value;
    EXPECT_EQ(S_OK, text.GetError());
    return text.Str();
}

// Reads a text into a value that starts out zeroed or empty. The result of the read is not
// reported, so a refused text and a text that means zero look alike here; tests that care about
// the difference call the conversion functions directly.
template <class T>
T Parsed(const std::string& text)
{
    T value{};
    CPSValueString(text).Parse(value);
    return value;
}

std::string GuidText(const GUID& guid)
{
    return TextOf(guid);
}

// Takes a std::string and not a char pointer so that NUL bytes inside the data count. An empty
// string gives a zero-length Assign, which must also succeed.
CPSByteBuffer BufferOf(const std::string& bytes)
{
    CPSByteBuffer buffer;
    EXPECT_EQ(S_OK, buffer.Assign(bytes.data(), static_cast<DWORD>(bytes.size())));
    return buffer;
}

// Builds the string from pointer and length, so embedded NULs survive. The null check matters
// because a freed or empty buffer may have no data pointer, and a std::string must not be built
// from null.
std::string BytesOf(const CPSByteBuffer& buffer)
{
    return buffer.GetData() ? std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength())
                            : std::string();
}

}  // namespace

TEST(ValueText, BoolWritesWordsAndReadsTheFirstCharacterOrTheWord)
{
    EXPECT_EQ("true", TextOf(true));
    EXPECT_EQ("false", TextOf(false));
    // A leading digit decides alone: "10" and "1abc" are true, "0true" is false. Otherwise the
    // whole text has to be the word in one case throughout, so "True" and "truex" are false.
    // Blanks are not skipped, unlike with the integers: " 1" is false.
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"", false},     {"0", false},    {"1", true},     {"10", true},   {"0true", false},
                 {"true", true},  {"TRUE", true},  {"True", false}, {"yes", false}, {"false", false},
                 {"1abc", true},  {" 1", false},   {"truex", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.value, Parsed<bool>(c.text)) << "text \"" << c.text << "\"";
}

TEST(ValueText, IntegersWriteSignedDecimalAndParseWithClamping)
{
    EXPECT_EQ("0", TextOf(0));
    EXPECT_EQ("-42", TextOf(-42));
    EXPECT_EQ("2147483647", TextOf(2147483647L));
    // Written as a subtraction because 2147483648 does not fit a 32-bit long, so the minus sign
    // would be applied to a literal of another type.
    EXPECT_EQ("-2147483648", TextOf(static_cast<long>(-2147483647L - 1)));
    // unsigned long: the signed decimal of the same 32 bits.
    EXPECT_EQ("-1", TextOf(4294967295UL));
    // 2147483648 is the bit pattern 0x80000000, which read as signed is the smallest long. The two
    // parses below take the same way back, so an unsigned value survives a round trip although its
    // text is negative.
    EXPECT_EQ("-2147483648", TextOf(2147483648UL));
    EXPECT_EQ("2147483647", TextOf(2147483647UL));
    EXPECT_EQ(4294967295UL, Parsed<unsigned long>("-1"));
    EXPECT_EQ(2147483648UL, Parsed<unsigned long>("-2147483648"));
    EXPECT_EQ("-9223372036854775808", TextOf(std::numeric_limits<__int64>::min()));
    EXPECT_EQ("9223372036854775807", TextOf(std::numeric_limits<__int64>::max()));

    // Out of range means clamped, not wrapped: "4294967295" gives 2147483647 and not -1. Leading
    // white space and one sign are accepted, reading stops at the first character that is no
    // digit, and a text without digits, such as "-" or "--3", gives 0. Leading zeros do not switch
    // to octal.
    const struct {
        const char* text;
        long value;
    } cases32[] = {{"42abc", 42},       {" -7", -7},     {"", 0},           {"4294967295", 2147483647},
                   {"-99999999999", -2147483647L - 1}, {"+5", 5},          {"abc", 0},
                   {"\t\n 12", 12},     {"-", 0},        {"--3", 0},        {"007", 7},
                   {"2147483648", 2147483647},         {"-2147483648", -2147483647L - 1}};
    for (const auto& c : cases32) {
        EXPECT_EQ(c.value, Parsed<long>(c.text)) << "text \"" << c.text << "\"";
        EXPECT_EQ(static_cast<int>(c.value), Parsed<int>(c.text)) << "text \"" << c.text << "\"";
    }
    // 5000000000 needs more than 32 bits, so a parse that went through a long would clamp it to
    // 2147483647. The longer texts clamp at the limits of the 64-bit type instead.
    const struct {
        const char* text;
        __int64 value;
    } cases64[] = {{"5000000000", 5000000000LL},
                   {"-9223372036854775808", std::numeric_limits<__int64>::min()},
                   {"99999999999999999999", std::numeric_limits<__int64>::max()},
                   {"-99999999999999999999", std::numeric_limits<__int64>::min()},
                   {" 12x", 12},
                   {"", 0}};
    for (const auto& c : cases64)
        EXPECT_EQ(c.value, Parsed<__int64>(c.text)) << "text \"" << c.text << "\"";
}

TEST(ValueText, DoublesHaveFourteenDigitsAndThreeDigitExponents)
{
    // Values are rounded to fourteen significant digits, trailing zeros go, and the point stays
    // even with nothing behind it: 1 gives "1.". Plain notation needs a magnitude from 0.1 up to
    // what fourteen digits can hold, so 0.05 becomes "5.e-002" and 1e14, with fifteen digits,
    // becomes "1.e+014". The exponent has at least three digits. Negative zero loses its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1, "1."},
        {0, "0."},
        {-0.0, "0."},
        {0.5, "0.5"},
        {123.25, "123.25"},
        {0.05, "5.e-002"},
        {1e20, "1.e+020"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.33333333333333"},
        {2.0 / 3, "0.66666666666667"},
        {-1.0 / 3, "-0.33333333333333"},
        {10, "10."},
        {99999999999999.0, "99999999999999"},  // fourteen digits before the point: no point
        {1e14, "1.e+014"},
        {123456789012345678.0, "1.2345678901235e+017"},
        {1e-5, "1.e-005"},
        {-0.012345678901234567, "-1.2345678901235e-002"},
        {1.5e300, "1.5e+300"},
        {1e-300, "1.e-300"},
        {9.999999999999999, "10."},              // rounding carries into a new digit
        {0.09999999999999999, "1.e-001"},        // below 0.1: exponent form, rounded up
        {0.99999999999999999, "1."},
        {std::numeric_limits<double>::max(), "1.7976931348623e+308"},
        {std::numeric_limits<double>::denorm_min(), "4.9406564584125e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, TextOf(c.value)) << "value " << c.value;
    EXPECT_EQ("nan", TextOf(std::numeric_limits<double>::quiet_NaN()));
}

TEST(ValueText, DoublesParseTheLeadingNumber)
{
    // The longest leading part that forms a number counts: "1e" has no exponent digits and gives
    // 1, "12,5" stops at the comma and gives 12. "1e-400" is too small for a double and gives 0.
    // The row "-0." cannot tell the sign of the result, since -0.0 compares equal to 0.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"5.e-002", 0.05},   {"  -1.5e3xyz", -1500}, {"", 0},    {"abc", 0},      {"1e", 1},
                 {".5", 0.5},         {"+2", 2},              {"+-2", 0}, {"1.e+020", 1e20}, {"1E2", 100},
                 {"1e-400", 0},       {"12,5", 12},           {"\t7", 7}, {"-0.", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.value, Parsed<double>(c.text)) << "text \"" << c.text << "\"";
    EXPECT_EQ(std::numeric_limits<double>::infinity(), Parsed<double>("1e400"));
    EXPECT_EQ(-std::numeric_limits<double>::infinity(), Parsed<double>("-1e400"));
    EXPECT_EQ(std::numeric_limits<double>::infinity(), Parsed<double>("inf"));
    // Needs isnan, because a NaN is unequal to itself and EXPECT_EQ would fail.
    EXPECT_TRUE(std::isnan(Parsed<double>("nan")));
}

// Random bit patterns cover the whole exponent range, where random numbers from an interval would
// not. Text, value and text again must agree, so saving a loaded document does not drift. The
// error bound is tightest for a leading digit 1: for 1.0 half a unit of the fourteenth digit is
// 5e-14, and 5.1e-14 leaves a little room for the rounding of the read value.
TEST(ValueText, EveryWrittenDoubleReadsBackToItsText)
{
    // The fixed seed gives the same values in each run, so the bits printed on a failure can be
    // found again.
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 20000; ++i) {
        double value;
        const unsigned long long bits = random();
        std::memcpy(&value, &bits, sizeof(value));
        // Leaves out zeros, subnormals, infinities and NaNs. Subnormals carry fewer significant
        // bits, so the relative bound below would not hold for them.
        if (!std::isnormal(value))
            continue;
        const std::string text = TextOf(value);
        const double back = Parsed<double>(text);
        ASSERT_EQ(text, TextOf(back)) << "bits " << bits;
        // Fourteen significant digits: within half a unit of the fourteenth digit.
        ASSERT_LE(std::fabs(back - value), std::fabs(value) * 5.1e-14) << text;
    }
}

TEST(ValueText, NumberFormsDoNotFollowTheHostLocale)
{
    // Different names for locales with a decimal comma, since hosts differ in the names they
    // accept. The first accepted one is used; a refused setlocale call changes nothing, so the
    // skip below has nothing to restore.
    const char* locales[] = {"German_Germany.1252", "French_France.1252", "de-DE", "German"};
    const char* chosen = nullptr;
    for (const char* name : locales) {
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma";
    // Has to be printed while the chosen locale is active; the comparison waits until the locale
    // has been set back.
    char crt[32];
    std::snprintf(crt, sizeof(crt), "%.1f", 0.5);
    const std::string crtText = crt;
    EXPECT_EQ("123.25", TextOf(123.25));
    EXPECT_EQ("5.e-002", TextOf(0.05));
    EXPECT_EQ(0.5, Parsed<double>("0.5"));
    EXPECT_EQ(1500.0, Parsed<double>("1.5e3"));
    // The locale belongs to the whole process, so later tests would inherit it. The checks above
    // are EXPECTs and not ASSERTs, which lets a failing run still get here.
    std::setlocale(LC_ALL, "C");
    // The runtime's own printf does follow the locale, so the check above means something.
    EXPECT_EQ("0,5", crtText) << "locale " << chosen;
}

TEST(ValueText, GuidsUseTheRegistryForm)
{
    const GUID guid = {0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
    EXPECT_EQ("{01234567-89AB-CDEF-0123-456789ABCDEF}", GuidText(guid));
    EXPECT_EQ("{00000000-0000-0000-0000-000000000000}", GuidText(GUID_NULL));
    // Writing gives capitals only, reading takes either case.
    EXPECT_TRUE(IsEqualGUID(guid, Parsed<GUID>("{01234567-89AB-CDEF-0123-456789ABCDEF}")));
    EXPECT_TRUE(IsEqualGUID(guid, Parsed<GUID>("{01234567-89ab-cdef-0123-456789abcdef}")));
    // Each text must be refused as a whole and leave GUID_NULL: braces are required, and nothing
    // may stand before or after them. The row with groups of seven and five digits has the right
    // total length, so a check of the length alone would let it pass.
    const char* notGuids[] = {"",
                              "{",
                              "01234567-89AB-CDEF-0123-456789ABCDEF",
                              "{01234567-89AB-CDEF-0123-456789ABCDEG}",
                              "{01234567-89AB-CDEF-0123-456789ABCDEF}x",
                              " {01234567-89AB-CDEF-0123-456789ABCDEF}",
                              "{01234567+89AB-CDEF-0123-456789ABCDEF}",
                              "{0123456-789AB-CDEF-0123-456789ABCDEF}",
                              "Some.ProgID"};
    for (const char* text : notGuids)
        EXPECT_TRUE(IsEqualGUID(GUID_NULL, Parsed<GUID>(text))) << "text \"" << text << "\"";
}

TEST(ValueText, WideTextsTravelAsUtf8)
{
    // The third row's literal is split before the "e" because a hex escape takes in as many hex
    // digits as follow: "\x9fe" would be one escape. In the last row two 16-bit units must join
    // into one four-byte sequence; converted one by one they would give two three-byte sequences.
    const struct {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {L"", ""},
        {L"plain", "plain"},
        {L"Gr\u00fc\u00dfe", "Gr\xc3\xbc\xc3\x9f" "e"},
        {L"\u20ac\u4e2d", "\xe2\x82\xac\xe4\xb8\xad"},
        {L"\U0001F600 \U00010348", "\xf0\x9f\x98\x80 \xf0\x90\x8d\x88"},  // outside the BMP: surrogate pairs
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.utf8, TextOf(c.wide));
        EXPECT_EQ(c.wide, Parsed<std::wstring>(c.utf8));
    }
    // The text ends at the first NUL, both ways.
    EXPECT_EQ("ab", TextOf(std::wstring(L"ab\0cd", 5)));
    // The explicit length 5 keeps the NUL inside the string. Without it the std::string
    // constructor would stop at the NUL itself and the check would prove nothing about Parse.
    EXPECT_EQ(L"ab", Parsed<std::wstring>(std::string("ab\0cd", 5)));
    // Malformed UTF-8 reads as something, without failing.
    Parsed<std::wstring>("\xff\xfe\xc3");
}

TEST(ValueText, NarrowTextsAreKeptByteForByte)
{
    // The literal has nine characters, so the count 10 takes in its closing NUL as well. Narrow
    // texts must keep that byte, where wide texts end at it.
    const std::string bytes("a;b\xff\x01<&>\"", 10);
    EXPECT_EQ(bytes, TextOf(bytes));
    EXPECT_EQ(bytes, Parsed<std::string>(bytes));
}

TEST(ValueText, NumberListsEndAtTheFirstEmptyPiece)
{
    EXPECT_EQ("1;0;3;", TextOf(std::vector<long>{1, 0, 3}));
    EXPECT_EQ("", TextOf(std::vector<long>{}));
    EXPECT_EQ("5000000000;-1;", TextOf(std::vector<__int64>{5000000000LL, -1}));
    // The semicolon ends a number, but the last one may do without: "1;2" gives two values. An
    // empty piece ends the list, so "1;;2" gives only 1. A piece that is present but no number
    // counts as 0, as "x;" shows, and a real 0 does not end the list.
    const struct {
        const char* text;
        std::vector<long> values;
    } cases[] = {{"1;-2;3;", {1, -2, 3}}, {"1;2", {1, 2}}, {"1;;2", {1}}, {";5", {}},
                 {"", {}},                {"x;", {0}},     {"1;0;3;", {1, 0, 3}}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.values, Parsed<std::vector<long>>(c.text)) << "text \"" << c.text << "\"";
        // The values in the table fit a long, so the same rows serve the 64-bit list after
        // widening; the check behind the loop adds one value beyond 32 bits.
        std::vector<__int64> wide(c.values.begin(), c.values.end());
        EXPECT_EQ(wide, Parsed<std::vector<__int64>>(c.text)) << "text \"" << c.text << "\"";
    }
    EXPECT_EQ((std::vector<__int64>{5000000000LL}), Parsed<std::vector<__int64>>("5000000000;"));
}

TEST(ValueText, StringListsUseTheSeparatorAfterEveryItem)
{
    CPSVectorOfStrings list;
    EXPECT_EQ(";A_Z", list.GetSeparator());
    EXPECT_EQ("", TextOf(list));
    list.AddItem("a");
    list.AddItem("");
    list.AddItem("b");
    // Each item is followed by the separator itself: a, "" and b give a;A_Z;A_Zb;A_Z.
    EXPECT_EQ("a;A_Z;A_Zb;A_Z", TextOf(list));
    EXPECT_EQ(list, Parsed<CPSVectorOfStrings>(TextOf(list)));

    // Only a complete separator ends an item, so text behind the last one is dropped: "a;A_Ztail"
    // gives just "a". A text without a separator gives S_FALSE and an empty list. Part of a
    // separator belongs to the item, as in "x;A_".
    const struct {
        const char* text;
        HRESULT result;
        std::vector<std::string> items;
    } cases[] = {{"a;A_Z;A_Z", S_OK, {"a", ""}},
                 {"a;A_Ztail", S_OK, {"a"}},
                 {"a;A_Zb;A_Z", S_OK, {"a", "b"}},
                 {"abc", S_FALSE, {}},
                 {"", S_FALSE, {}},
                 {";A_Z", S_OK, {""}},
                 {"x;A_;A_Z", S_OK, {"x;A_"}}};
    for (const auto& c : cases) {
        CPSVectorOfStrings read;
        // The old item shows that FromText replaces the list, even when it answers S_FALSE.
        read.AddItem("old");
        EXPECT_EQ(c.result, read.FromText(c.text)) << "text \"" << c.text << "\"";
        // Has to be an ASSERT, because the loop below indexes the list by the expected count.
        ASSERT_EQ(c.items.size(), read.GetCount()) << "text \"" << c.text << "\"";
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(c.items[i], read.GetItem(static_cast<unsigned long>(i)));
    }

    // An item holding the separator has no text form: it would read back as two items.
    CPSVectorOfStrings bad;
    bad.AddItem("left;A_Zright");
    CPSValueString text;
    text << bad;
    EXPECT_EQ(E_INVALIDARG, text.GetError());
    EXPECT_EQ("", text.Str());

    // Items by index: out of range gives the empty text or leaves the out-parameter alone.
    EXPECT_EQ("", list.GetItem(3));
    std::string out = "kept";
    list.GetItem(3, out);
    EXPECT_EQ("kept", out);
    // An index beyond the end is ignored. Removing index 1 then takes out the empty item, so "b"
    // moves from 2 to 1.
    list.RemoveItem(7);
    list.RemoveItem(1);
    EXPECT_EQ(2u, list.GetCount());
    EXPECT_EQ("b", list.GetItem(1));
}

TEST(ValueText, ByteBuffersUseTheCountAndRadix64Symbols)
{
    // The text is the byte count as eight decimal digits, then four symbols for each group of
    // three bytes. A group that is not full still takes four symbols, so only the count tells "a",
    // "ab" and "abc" apart in length.
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {{"abc", "00000003Z9MO"}, {"ab", "0000000208MO"}, {"a", "0000000100GO"},
                 {"", "00000000"},        {std::string("\xff\xff\xff", 3), "00000003||||"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, TextOf(BufferOf(c.bytes)));
        CPSByteBuffer read;
        EXPECT_EQ(c.bytes.empty() ? S_FALSE : S_OK, ByteBufferFromText(read, c.text));
        EXPECT_EQ(c.bytes, BytesOf(read));
    }

    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const std::string allText = TextOf(BufferOf(all));
    // 256 bytes make 85 full groups and one with a single byte, so 86 groups of four symbols
    // behind the eight digits: 352 characters.
    EXPECT_EQ(8u + 4u * 86u, allText.size());
    CPSByteBuffer back;
    EXPECT_EQ(S_OK, ByteBufferFromText(back, allText));
    EXPECT_EQ(all, BytesOf(back));
}

TEST(ValueText, ByteBufferTextsThatCannotFillTheirCountAreRefused)
{
    const struct {
        const char* text;
        HRESULT result;
    } cases[] = {
        {"0000001", E_FAIL},         // under eight characters
        {"00000003Z9M", E_FAIL},     // a symbol short
        {"00000004Z9MO", E_FAIL},    // count beyond the symbols
        {"99999999Z9MO", E_FAIL},    // a huge count from a short text allocates nothing
        {"00000003Z9M!", E_FAIL},    // outside the alphabet
        {"00000003Z9M}", E_FAIL},
        {"00000003Z9 O", E_FAIL},
        {"-0000001Z9MO", E_FAIL},    // a negative count
        {"00000003Z9MOxyz", S_OK},   // symbols beyond the count are ignored
        {"00000000garbage", S_FALSE},
    };
    for (const auto& c : cases) {
        // Starting from a filled buffer shows that a refused text empties it and does not leave
        // the old bytes standing. A count of zero empties it too, with S_FALSE.
        CPSByteBuffer buffer = BufferOf("previous");
        EXPECT_EQ(c.result, ByteBufferFromText(buffer, c.text)) << "text \"" << c.text << "\"";
        if (c.result != S_OK) {
            EXPECT_EQ(nullptr, buffer.GetData()) << "text \"" << c.text << "\"";
            EXPECT_EQ(0u, buffer.GetLength());
        } else {
            EXPECT_EQ("abc", BytesOf(buffer));
        }
    }
}

TEST(ValueText, ByteBufferCountsUseAllEightDigits)
{
    CPSByteBuffer big;
    // 10000001 is a count that uses all eight digits with no leading zero, so a dropped or shifted
    // digit would show. Only the first and last byte are set and compared, at indexes 0 and
    // 10000000.
    ASSERT_EQ(S_OK, big.Allocate(10000001));
    big.GetData()[0] = 0x5a;
    big.GetData()[10000000] = 0xa5;
    std::string text;
    ASSERT_EQ(S_OK, ByteBufferToText(big, text));
    EXPECT_EQ("10000001", text.substr(0, 8));
    CPSByteBuffer back;
    ASSERT_EQ(S_OK, ByteBufferFromText(back, text));
    ASSERT_EQ(10000001u, back.GetLength());
    EXPECT_EQ(0x5a, back.GetData()[0]);
    EXPECT_EQ(0xa5, back.GetData()[10000000]);

    // One hundred million bytes have no eight-digit count: refused, not truncated.
    CPSByteBuffer tooBig;
    // The largest count that fits is 99999999; this is the first one with nine digits. The text
    // still holds the big result from above, so finding it empty shows that a refusal clears it.
    ASSERT_EQ(S_OK, tooBig.Allocate(100000000));
    EXPECT_EQ(E_INVALIDARG, ByteBufferToText(tooBig, text));
    EXPECT_EQ("", text);
    CPSValueString value;
    value << tooBig;
    EXPECT_EQ(E_INVALIDARG, value.GetError());
}

TEST(ByteBuffer, CopiesOwnTheirBytes)
{
    CPSByteBuffer a = BufferOf("hello");
    CPSByteBuffer b;
    b = a;
    ASSERT_NE(a.GetData(), b.GetData());
    EXPECT_EQ("hello", BytesOf(b));
    // Freeing the target before copying from the source would lose the bytes here, since both are
    // the same buffer.
    b = b;
    EXPECT_EQ("hello", BytesOf(b));
    a.Free();
    EXPECT_EQ(nullptr, a.GetData());
    EXPECT_EQ(0u, a.GetLength());
    EXPECT_EQ("hello", BytesOf(b));
    // The source was freed above: assigning an empty buffer empties the target as well. A null
    // pointer with a length other than zero is refused.
    b = a;
    EXPECT_EQ(nullptr, b.GetData());
    EXPECT_EQ(E_POINTER, b.Assign(nullptr, 3));
}
