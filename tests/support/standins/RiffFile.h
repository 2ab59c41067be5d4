#pragma once
// A RIFF file written as it grows, for the stand-ins that write real files: chunks are begun
// and ended on the file (their sizes go in when they end), and a part of fixed size written
// early (a header) can be written again at its place once its numbers are known.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

class CRiffFile {
public:
    CRiffFile() = default;
    ~CRiffFile();
    CRiffFile(const CRiffFile&) = delete;
    CRiffFile& operator=(const CRiffFile&) = delete;

    // Creates (or truncates) the file; the failure as an HRESULT.
    HRESULT Create(const std::wstring& path);
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    void Close();

    // Appends bytes; the first failure is kept and every later write does nothing.
    void Write(const void* data, size_t size);
    void Write(const std::vector<uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
    void U32(uint32_t value) { Write(&value, 4); }
    void FourCC(const char* code) { Write(code, 4); }
    // Starts a chunk (with the form type of a RIFF or LIST chunk) and returns where its size goes.
    uint32_t Begin(const char* id, const char* form = nullptr);
    // Writes the size of the chunk begun at sizeAt and pads it to an even length.
    void End(uint32_t sizeAt);
    // Writes bytes at an earlier position; the file goes on at its end.
    void WriteAt(uint32_t position, const void* data, size_t size);
    void WriteAt(uint32_t position, const std::vector<uint8_t>& bytes) { WriteAt(position, bytes.data(), bytes.size()); }

    // The bytes written so far.
    uint32_t Position() const { return m_position; }
    HRESULT Failure() const { return m_hrFailure; }

private:
    void Seek(uint32_t position);

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    uint32_t m_position = 0;
    HRESULT m_hrFailure = S_OK;
};

}  // namespace standin
