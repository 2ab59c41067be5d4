/*
 * Writes a chunked file front to back while m_position counts the appended bytes, which gives End
 * each chunk's size. Begin and End calls nest, inner chunks ending first. The first error stays in
 * m_hrFailure until the next Create, so a caller can write a whole file and check once.
 */
#include "tests/support/standins/RiffFile.h"

namespace standin {

CRiffFile::~CRiffFile()
{
    Close();
}

HRESULT CRiffFile::Create(const std::wstring& path)
{
    Close();
    m_position = 0;
    m_hrFailure = S_OK;
    m_hFile = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        m_hrFailure = HRESULT_FROM_WIN32(GetLastError());
    return m_hrFailure;
}

void CRiffFile::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}

void CRiffFile::Write(const void* data, size_t size)
{
    if (!IsOpen() || FAILED(m_hrFailure) || size == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, data, static_cast<DWORD>(size), &written, nullptr) || written != size) {
        m_hrFailure = HRESULT_FROM_WIN32(GetLastError());
        // A short write may leave no error code, which would turn into S_OK and hide the failure.
        if (SUCCEEDED(m_hrFailure))
            m_hrFailure = E_FAIL;
        return;
    }
    m_position += static_cast<uint32_t>(size);
}

uint32_t CRiffFile::Begin(const char* id, const char* form)
{
    FourCC(id);
    const uint32_t sizeAt = m_position;
    U32(0);
    if (form)
        FourCC(form);
    return sizeAt;
}

void CRiffFile::End(uint32_t sizeAt)
{
    // The size excludes its own 4 bytes but includes a form type. With sizeAt 16 and m_position 25
    // it is 5, and the pad byte then counts only towards the enclosing chunk.
    const uint32_t size = m_position - sizeAt - 4;
    WriteAt(sizeAt, &size, 4);
    if (size & 1) {
        const uint8_t pad = 0;
        Write(&pad, 1);
    }
}

void CRiffFile::Seek(uint32_t position)
{
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (!SetFilePointerEx(m_hFile, to, nullptr, FILE_BEGIN) && SUCCEEDED(m_hrFailure))
        m_hrFailure = HRESULT_FROM_WIN32(GetLastError());
}

void CRiffFile::WriteAt(uint32_t position, const void* data, size_t size)
{
    if (!IsOpen() || FAILED(m_hrFailure))
        return;
    // m_position stays unchanged, as these bytes replace ones already counted.
    const uint32_t end = m_position;
    Seek(position);
    DWORD written = 0;
    if (SUCCEEDED(m_hrFailure) && (!WriteFile(m_hFile, data, static_cast<DWORD>(size), &written, nullptr) || written != size))
        m_hrFailure = E_FAIL;
    Seek(end);
}

}  // namespace standin
