#pragma once
// A file on a Win32 handle, offered through a positioned reader, a plain writer, a plain reader
// and the controls that open, close, seek and measure it.
#include <windows.h>

#include <string>

#include "base/ScopedHandle.h"

class ITQBAsyncReader {
public:
    virtual HRESULT ReadAt(LONGLONG position, DWORD length, BYTE* buffer, DWORD* bytesRead) = 0;
    virtual HRESULT Read(DWORD length, BYTE* buffer, DWORD* bytesRead) = 0;
    virtual HRESULT Length(LONGLONG* total, LONGLONG* available) = 0;
    // Kept for the reader's shape; they do nothing.
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT WaitForIdle() = 0;

protected:
    ~ITQBAsyncReader() = default;
};

class ITQBBaseFileWriter {
public:
    // The count written, or 0xFFFFFFFF on failure.
    virtual DWORD Write(const BYTE* buffer, DWORD length) = 0;

protected:
    ~ITQBBaseFileWriter() = default;
};

class ITQBBaseFileReader {
public:
    // The count read, or 0xFFFFFFFF on failure.
    virtual DWORD Read(BYTE* buffer, DWORD length) = 0;

protected:
    ~ITQBBaseFileReader() = default;
};

class ITQBBaseFileControls {
public:
    virtual HRESULT Open(const char* path, DWORD access) = 0;
    virtual void Close() = 0;
    // The new position from the file's start; E_FAIL (negative) when the move fails.
    virtual LONGLONG Seek64(LONG low, LONG high, DWORD method) = 0;
    virtual LONG Seek32(LONG offset, DWORD method) = 0;
    virtual DWORD GetSize32() = 0;
    virtual LONGLONG GetSizeInSectors() = 0;
    virtual LONGLONG GetSize64() = 0;
    virtual const char* GetPathA() = 0;
    virtual const wchar_t* GetPathW() = 0;
    virtual DWORD GetOpenMode() = 0;

protected:
    ~ITQBBaseFileControls() = default;
};

class CTQBFile : public ITQBAsyncReader,
                 public ITQBBaseFileWriter,
                 public ITQBBaseFileReader,
                 public ITQBBaseFileControls {
public:
    static constexpr DWORD kFailedCount = 0xFFFFFFFF;
    static constexpr LONGLONG kSectorSize = 2048;

    CTQBFile() = default;
    virtual ~CTQBFile();
    CTQBFile(const CTQBFile&) = delete;
    CTQBFile& operator=(const CTQBFile&) = delete;

    // access GENERIC_READ (an existing file) or GENERIC_WRITE (truncated, or created when missing).
    HRESULT Open(const wchar_t* path, DWORD access);
    bool IsOpen() const { return m_file.IsValid(); }

    // ITQBAsyncReader
    HRESULT ReadAt(LONGLONG position, DWORD length, BYTE* buffer, DWORD* bytesRead) override;
    HRESULT Read(DWORD length, BYTE* buffer, DWORD* bytesRead) override;
    HRESULT Length(LONGLONG* total, LONGLONG* available) override;
    HRESULT BeginFlush() override { return S_FALSE; }
    HRESULT EndFlush() override { return S_FALSE; }
    HRESULT WaitForIdle() override { return S_OK; }

    // ITQBBaseFileWriter
    DWORD Write(const BYTE* buffer, DWORD length) override;

    // ITQBBaseFileReader
    DWORD Read(BYTE* buffer, DWORD length) override;

    // ITQBBaseFileControls
    HRESULT Open(const char* path, DWORD access) override;
    void Close() override;
    LONGLONG Seek64(LONG low, LONG high, DWORD method) override;
    LONG Seek32(LONG offset, DWORD method) override;
    DWORD GetSize32() override;
    LONGLONG GetSizeInSectors() override;
    LONGLONG GetSize64() override;
    const char* GetPathA() override { return m_sPath.c_str(); }
    const wchar_t* GetPathW() override { return m_wsPath.c_str(); }
    DWORD GetOpenMode() override { return m_dwOpenMode; }

private:
    HRESULT FinishOpen(CScopedHandle file, DWORD access);
    // Moves the file pointer; the new position, or -1 when the move fails.
    LONGLONG MovePointer(LONGLONG offset, DWORD method);

    CScopedHandle m_file;
    DWORD m_dwOpenMode = 0;
    std::string m_sPath;
    std::wstring m_wsPath;
    LONGLONG m_llSize = 0;
};
