#pragma once
// The detector's file-kind table: for each group of file extensions the source kind it reports
// and the ways of opening such a file, tried in order. Pure data, built once per detector.
#include <windows.h>

#include <string>
#include <vector>

// One way of opening a file: a source filter (GUID_NULL when the listed filters load the file
// themselves) and the listed filters (CLSIDs or filter alias IDs). With a source filter the first
// listed filter is the splitter behind it; without one every listed filter is a candidate source.
struct FilterChoice {
    GUID guidSource = GUID_NULL;
    std::vector<GUID> vFilters;
};

class FileKindEntry {
public:
    FileKindEntry() = default;
    FileKindEntry(std::vector<std::wstring> extensions, const GUID& kind, std::vector<FilterChoice> choices);

    int GetExtensionCount() const { return static_cast<int>(vExtensions.size()); }
    // "ERROR" outside the list.
    const std::wstring& GetExtension(int index) const;
    int GetChoiceCount() const { return static_cast<int>(vChoices.size()); }
    // The empty choice outside the list.
    const FilterChoice& GetChoice(int index) const;
    const GUID& GetKind() const { return guidKind; }

    // Lower case, without the dot.
    std::vector<std::wstring> vExtensions;
    GUID guidKind = GUID_NULL;
    std::vector<FilterChoice> vChoices;

private:
    FilterChoice m_emptyChoice;
    std::wstring m_wsErrorExtension = L"ERROR";
};

class CFennorFileKindTable {
public:
    // Builds the thirteen rows.
    CFennorFileKindTable();

    int GetCount() const { return static_cast<int>(m_vEntries.size()); }
    // The empty entry outside the table.
    const FileKindEntry& GetEntry(int index) const;

private:
    std::vector<FileKindEntry> m_vEntries;
    FileKindEntry m_emptyEntry;
};
