#include "batchencoder/writers/FennorBEBaseWriter.h"

CFennorBEBaseWriter::CFennorBEBaseWriter(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result)
    : CZUVODSBaseObject(name, parent, result, false)
{
}

HRESULT CFennorBEBaseWriter::NotAvailable(const char* operation) const
{
    LogError(E_NOTIMPL, ZUVODSBCLogTypeName<CFennorBEBaseWriter>(), "The writer has no %s", operation);
    return E_NOTIMPL;
}

// The encoder streams, the muxer connections and the output naming are the base writer's own
// work; until a writer brings them, these operations refuse.
HRESULT CFennorBEBaseWriter::CreateStream(CPSDOM*)
{
    return NotAvailable("encoder streams");
}

HRESULT CFennorBEBaseWriter::SetFileFormatSettings(CPSDOM*)
{
    return NotAvailable("file format settings");
}

HRESULT CFennorBEBaseWriter::Connect(IZUVOConnection*, long)
{
    return NotAvailable("muxer connection");
}

HRESULT CFennorBEBaseWriter::SetOutputFile(const wchar_t*, DWORD)
{
    return NotAvailable("output file");
}

HRESULT CFennorBEBaseWriter::GetCurrentFileName(std::wstring*)
{
    return NotAvailable("current file name");
}

HRESULT CFennorBEBaseWriter::SetChapters(CFennorBEJobEntry*)
{
    return S_FALSE;
}

HRESULT CFennorBEBaseWriter::SetMetadata(CFennorBEJobEntry*)
{
    return S_FALSE;
}

HRESULT CFennorBEBaseWriter::OnJobFinished()
{
    return S_FALSE;
}

HRESULT CFennorBEBaseWriter::Validate()
{
    return S_FALSE;
}
