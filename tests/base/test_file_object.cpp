// The file object on real files.
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "base/TQBFile.h"

namespace {
// Returned by Write, the interface's Read and GetSize32 on failure. With every bit set it can't be
// taken for a count of 0, which Read gives at the end of a file.
constexpr DWORD kFailed = 0xFFFFFFFF;
// 36 characters plus the terminating zero, so the tests pass 36 and not sizeof. An index is also
// the file offset: kBytes[20] is 'k' and kBytes[26] is 'q'.
const BYTE kBytes[] = "0123456789abcdefghijklmnopqrstuvwxyz";
}  // namespace

// A refused Open leaves the object closed, with both paths empty and the mode 0, so callers may
// query it afterwards without checking first.
TEST(FileObject, OpeningForReadingNeedsAnExistingFile)
{
    TempFolder folder;
    CTQBFile file;
    EXPECT_EQ(E_FAIL, file.Open(folder.File(L"missing.bin").c_str(), GENERIC_READ));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_STREQ(L"", file.GetPathW());
    EXPECT_STREQ("", file.GetPathA());
    EXPECT_EQ(0u, file.GetOpenMode());
    EXPECT_EQ(E_FAIL, file.Open(folder.FileA("missing.bin").c_str(), GENERIC_READ));
    // The casts choose between the wide and the narrow overload; a bare nullptr would be
    // ambiguous.
    EXPECT_EQ(E_POINTER, file.Open(static_cast<const wchar_t*>(nullptr), GENERIC_READ));
    EXPECT_EQ(E_POINTER, file.Open(static_cast<const char*>(nullptr), GENERIC_READ));
    const std::wstring existing = folder.Write(L"existing.bin", "abc");
    // The file exists here, so the refusal comes from the mode: reading and writing together is
    // not accepted, and neither is a mode of 0.
    EXPECT_EQ(E_FAIL, file.Open(existing.c_str(), GENERIC_READ | GENERIC_WRITE));
    EXPECT_EQ(E_FAIL, file.Open(existing.c_str(), 0));
    EXPECT_FALSE(file.IsOpen());
}

// Goes through one object's life across several opens. Each check depends on the position and the
// file contents that the lines before it left behind, so their order matters.
TEST(FileObject, WritingCreatesOrTruncatesAndReadingMeasures)
{
    TempFolder folder;
    const std::wstring path = folder.File(L"data.bin");
    CTQBFile file;
    ASSERT_EQ(S_OK, file.Open(path.c_str(), GENERIC_WRITE));  // created
    EXPECT_EQ(path, file.GetPathW());
    // The path is kept in the form that Open received; the other getter stays empty.
    EXPECT_STREQ("", file.GetPathA());
    EXPECT_EQ(static_cast<DWORD>(GENERIC_WRITE), file.GetOpenMode());
    EXPECT_EQ(36u, file.Write(kBytes, 36));
    file.Close();
    EXPECT_EQ(36, TempFolder::SizeOf(path));
    EXPECT_EQ(static_cast<DWORD>(GENERIC_WRITE), file.GetOpenMode());  // the mode outlives Close

    ASSERT_EQ(S_OK, file.Open(path.c_str(), GENERIC_READ));
    EXPECT_EQ(36, file.GetSize64());
    EXPECT_EQ(36u, file.GetSize32());
    LONGLONG total = 0, available = 0;
    EXPECT_EQ(S_OK, file.Length(&total, &available));
    EXPECT_EQ(36, total);
    EXPECT_EQ(36, available);
    BYTE buffer[100] = {};
    DWORD read = 0;
    // A short read is S_FALSE and not an error: 36 - 26 leaves 10 bytes, and the count reports
    // those 10.
    EXPECT_EQ(S_FALSE, file.ReadAt(26, 100, buffer, &read));  // 100 bytes at 10 before the end
    EXPECT_EQ(10u, read);
    EXPECT_EQ(0, memcmp(buffer, kBytes + 26, 10));
    EXPECT_EQ(S_OK, file.ReadAt(0, 4, buffer, &read));
    EXPECT_EQ(4u, read);
    // ReadAt moves the same position that Read uses. After 4 bytes from offset 0, the next two are
    // '4' and '5'.
    EXPECT_EQ(S_OK, file.Read(2, buffer, &read));  // sequential: continues at 4
    EXPECT_EQ(0, memcmp(buffer, "45", 2));
    EXPECT_EQ(E_INVALIDARG, file.ReadAt(-1, 4, buffer, &read));
    EXPECT_EQ(E_POINTER, file.Read(4, nullptr, &read));
    EXPECT_EQ(E_POINTER, file.Read(4, buffer, nullptr));
    EXPECT_EQ(E_POINTER, file.Length(nullptr, &available));
    file.Close();

    // Writing again through the wide path truncates; the narrow path creates always.
    ASSERT_EQ(S_OK, file.Open(path.c_str(), GENERIC_WRITE));
    file.Close();
    EXPECT_EQ(0, TempFolder::SizeOf(path));
    const std::string narrow = folder.FileA("narrow.bin");
    ASSERT_EQ(S_OK, file.Open(narrow.c_str(), GENERIC_WRITE));
    EXPECT_EQ(narrow, file.GetPathA());
    EXPECT_STREQ(L"", file.GetPathW());
    EXPECT_EQ(5u, file.Write(kBytes, 5));
    ASSERT_EQ(S_OK, file.Open(narrow.c_str(), GENERIC_READ));  // closes the writer first
    EXPECT_EQ(5, file.GetSize64());
    // The cast reaches the interface's Read, which takes the buffer first and returns the count,
    // where the three-argument Read returns an HRESULT.
    EXPECT_EQ(5u, static_cast<ITQBBaseFileReader&>(file).Read(buffer, 100));
    EXPECT_EQ(0u, static_cast<ITQBBaseFileReader&>(file).Read(buffer, 100));  // at the end
}

TEST(FileObject, EmptyFilesHaveNoLengthAndSectorsRoundDown)
{
    TempFolder folder;
    CTQBFile file;
    ASSERT_EQ(S_OK, file.Open(folder.Write(L"empty.bin", "").c_str(), GENERIC_READ));
    // The start values of 5 prove that Length writes zeros to both results even though it returns
    // E_FAIL.
    LONGLONG total = 5, available = 5;
    EXPECT_EQ(E_FAIL, file.Length(&total, &available));
    EXPECT_EQ(0, total);
    EXPECT_EQ(0, available);
    EXPECT_EQ(0, file.GetSizeInSectors());

    // A sector is 2048 bytes and a partial one is dropped: 4097 / 2048 is 2 with one byte left
    // over.
    const struct {
        size_t size;
        LONGLONG sectors;
    } cases[] = {{2047, 0}, {2048, 1}, {4097, 2}, {6144, 3}};
    for (const auto& c : cases) {
        ASSERT_EQ(S_OK, file.Open(folder.Write(L"sized.bin", std::string(c.size, 'x')).c_str(), GENERIC_READ));
        EXPECT_EQ(c.sectors, file.GetSizeInSectors()) << c.size;
        // The next round writes sized.bin again, so the file is released first.
        file.Close();
    }
}

TEST(FileObject, SeeksReturnTheNewPositionForEveryMethod)
{
    TempFolder folder;
    CTQBFile file;
    ASSERT_EQ(S_OK, file.Open(folder.Write(L"seek.bin", std::string(reinterpret_cast<const char*>(kBytes), 36)).c_str(),
                              GENERIC_READ));
    // Every move starts at position 10.
    const struct {
        // Moving past the end is allowed (36 + 4 = 40), but a position below zero fails: 36 - 100
        // is -64 and 10 - 11 is -1.
        LONG offset;
        DWORD method;
        LONGLONG position;
    } cases[] = {{10, FILE_BEGIN, 10}, {5, FILE_CURRENT, 15}, {-3, FILE_CURRENT, 7},  {-6, FILE_END, 30},
                 {0, FILE_END, 36},    {4, FILE_END, 40},     {0, FILE_BEGIN, 0},     {-1, FILE_BEGIN, E_FAIL},
                 {-100, FILE_END, E_FAIL}, {-11, FILE_CURRENT, E_FAIL}};
    for (const auto& c : cases) {
        // The case before has moved the file, so the start position is set again ahead of both
        // seeks.
        ASSERT_EQ(10, file.Seek64(10, 0, FILE_BEGIN));
        // Seek64 takes the offset as a low and a high half. A negative offset needs -1 as its high
        // half, or -3 would be read as 4294967293.
        EXPECT_EQ(c.position, file.Seek64(c.offset, c.offset < 0 ? -1 : 0, c.method)) << c.offset << " " << c.method;
        ASSERT_EQ(10, file.Seek32(10, FILE_BEGIN));
        EXPECT_EQ(static_cast<LONG>(c.position), file.Seek32(c.offset, c.method)) << c.offset << " " << c.method;
    }
    // A failed seek leaves the position alone, and reading goes on from where the seek put it.
    EXPECT_EQ(20, file.Seek64(20, 0, FILE_BEGIN));
    // 20 - 50 would be -30. The next read must then still deliver the byte at 20.
    EXPECT_EQ(static_cast<LONGLONG>(E_FAIL), file.Seek64(-50, -1, FILE_CURRENT));
    BYTE byte = 0;
    EXPECT_EQ(1u, static_cast<ITQBBaseFileReader&>(file).Read(&byte, 1));
    EXPECT_EQ(kBytes[20], byte);
    // A 64-bit offset beyond 4 GiB is kept whole.
    EXPECT_EQ(0x100000010LL, file.Seek64(0x10, 1, FILE_BEGIN));
    // A position without 32-bit form is refused by Seek32, which leaves the file where it was.
    EXPECT_EQ(0x7FFFFFFF, file.Seek32(0x7FFFFFFF, FILE_BEGIN));
    // 0x7FFFFFFF + 10 doesn't fit a signed LONG. Seek64 by 0 from the current position then asks
    // where the file stands.
    EXPECT_EQ(static_cast<LONG>(E_FAIL), file.Seek32(10, FILE_CURRENT));
    EXPECT_EQ(0x7FFFFFFFLL, file.Seek64(0, 0, FILE_CURRENT));
}

// Failure values differ by method: HRESULT codes, all bits set for DWORD results, -1 for the
// 64-bit sizes, and E_FAIL widened for the seeks.
TEST(FileObject, NullBuffersAndClosedFilesGiveTheFailureValues)
{
    TempFolder folder;
    CTQBFile file;
    ASSERT_EQ(S_OK, file.Open(folder.File(L"nulls.bin").c_str(), GENERIC_WRITE));
    EXPECT_EQ(kFailed, file.Write(nullptr, 4));
    EXPECT_EQ(kFailed, static_cast<ITQBBaseFileReader&>(file).Read(nullptr, 4));
    EXPECT_EQ(kFailed, static_cast<ITQBBaseFileReader&>(file).Read(const_cast<BYTE*>(kBytes), 4));  // not readable
    file.Close();
    file.Close();  // twice is harmless

    BYTE buffer[8];
    // The 77 is a marker: on a closed file neither ReadAt nor Read touches the count.
    DWORD read = 77;
    LONGLONG total = 0, available = 0;
    EXPECT_EQ(E_FAIL, file.ReadAt(0, 8, buffer, &read));
    EXPECT_EQ(E_FAIL, file.Read(8, buffer, &read));
    EXPECT_EQ(77u, read);
    EXPECT_EQ(E_FAIL, file.Length(&total, &available));
    EXPECT_EQ(kFailed, file.Write(kBytes, 4));
    EXPECT_EQ(kFailed, static_cast<ITQBBaseFileReader&>(file).Read(buffer, 8));
    EXPECT_EQ(static_cast<LONGLONG>(E_FAIL), file.Seek64(0, 0, FILE_BEGIN));
    EXPECT_EQ(static_cast<LONG>(E_FAIL), file.Seek32(0, FILE_BEGIN));
    EXPECT_EQ(kFailed, file.GetSize32());
    EXPECT_EQ(-1, file.GetSize64());
    EXPECT_EQ(-1, file.GetSizeInSectors());
    EXPECT_STREQ("", file.GetPathA());
    EXPECT_STREQ(L"", file.GetPathW());
    // Close empties the paths but keeps the mode of the last successful Open.
    EXPECT_EQ(static_cast<DWORD>(GENERIC_WRITE), file.GetOpenMode());
    // The reader's three reserved operations do nothing.
    ITQBAsyncReader& reader = file;
    EXPECT_EQ(S_FALSE, reader.BeginFlush());
    EXPECT_EQ(S_FALSE, reader.EndFlush());
    EXPECT_EQ(S_OK, reader.WaitForIdle());
}
