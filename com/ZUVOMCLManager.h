#pragma once
// The component loader: creates DirectShow filters by filter alias ID or CLSID from the sibling
// filter modules of the product family, without relying on their COM registration. An alias ID
// {000000NN-EEF4-493D-97C5-0D0E484C565D} maps to candidate CLSIDs, a CLSID to its module files;
// the module is loaded from the loader's search paths and asked for the filter through its
// class factory, and CoCreateInstance is the fallback for everything else.
#include <windows.h>
#include <strmif.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ScopedHandle.h"
#include "baseclasses/CritSec.h"

// One row of the module table: the filter's CLSID, the module files that implement it (tried in
// order), a friendly name and the module handle while the loader holds the module.
class CZUVOMCLModuleEntry {
public:
    CZUVOMCLModuleEntry() = default;
    // Does not unload the module: a module that refused to unload stays mapped.
    ~CZUVOMCLModuleEntry();
    CZUVOMCLModuleEntry(const CZUVOMCLModuleEntry&) = delete;
    CZUVOMCLModuleEntry& operator=(const CZUVOMCLModuleEntry&) = delete;

    // Resets the entry, then stores the CLSID, the file names that are not null (file1 is
    // required) and the friendly name; E_INVALIDARG for GUID_NULL or a missing name.
    HRESULT Set(const CLSID* clsid, const wchar_t* file1, const wchar_t* file2, const wchar_t* file3,
                const wchar_t* friendlyName);
    // Clears the CLSID and the file names and unloads the module when it may go.
    HRESULT Reset();
    // Frees the module when its DllCanUnloadNow answers S_OK; S_FALSE (module kept) when it
    // lacks that export.
    HRESULT UnloadIfUnused();
    // The file name at a position, or null outside the list.
    const wchar_t* GetFileName(int index);
    int GetFileNameCount();

    CLSID GetClsid();
    // Belongs to the entry; valid while the entry exists.
    const wchar_t* GetFriendlyName();
    HMODULE GetModule();
    // The row takes the module and frees it only when UnloadIfUnused finds it unused. The module
    // held before is let go without being freed (at process exit: forgotten).
    void SetModule(HMODULE module);

    // What the last request for the row's filter found: whether a file of the row was loaded
    // (or held) and, when one was, what the module answered (S_OK when it made the filter).
    void SetLastRequest(bool loaded, HRESULT fromModule);
    bool GetLastRequest(HRESULT* fromModule);

private:
    CCritSec m_lock;
    bool m_bLastLoaded = false;
    HRESULT m_hrLastFromModule = S_OK;
    CLSID m_clsid = GUID_NULL;
    std::vector<std::wstring> m_vFileNames;
    std::wstring m_wsFriendlyName;
    CScopedModule m_module;
};

// One row of the alias table: a filter alias ID, its candidate CLSIDs in order, a description.
class CZUVOMCLAliasEntry {
public:
    CZUVOMCLAliasEntry(const GUID& id, std::vector<CLSID> candidates, const wchar_t* description);

    // False for a null id or an entry without ID; else whether the IDs are equal.
    bool MatchesId(const GUID* id) const;
    // The candidate at a position; outside the list GUID_NULL and E_INVALIDARG.
    HRESULT GetCandidate(GUID* clsid, int index) const;
    int GetCandidateCount() const { return static_cast<int>(m_vCandidates.size()); }
    const GUID& GetId() const { return m_id; }
    const std::wstring& GetDescription() const { return m_wsDescription; }

private:
    GUID m_id;
    std::vector<CLSID> m_vCandidates;
    std::wstring m_wsDescription;
};

// The alias table, filled with the built-in rows on construction. Lookups take no lock: the
// table does not change after it is filled.
class CZUVOMCLAliasTable {
public:
    CZUVOMCLAliasTable();
    ~CZUVOMCLAliasTable();
    CZUVOMCLAliasTable(const CZUVOMCLAliasTable&) = delete;
    CZUVOMCLAliasTable& operator=(const CZUVOMCLAliasTable&) = delete;

    const CZUVOMCLAliasEntry* Find(const GUID* id) const;
    void FillBuiltIn();
    void Clear();
    int GetCount() const { return static_cast<int>(m_vEntries.size()); }
    const CZUVOMCLAliasEntry& GetEntry(int index) const { return m_vEntries[static_cast<size_t>(index)]; }

private:
    CCritSec m_lock;
    std::vector<CZUVOMCLAliasEntry> m_vEntries;
};

class CZUVOMCLManager {
public:
    // The process-wide loader, built with the built-in module table on first use and destroyed
    // by the module's exit routines.
    static CZUVOMCLManager& Instance();

    // The module table, the search paths and the plain-name flag are shared by every loader of
    // the process; the first one fills the table (when asked to) and each sets the default
    // search paths. The last one to go runs the teardown (ReleaseModules).
    explicit CZUVOMCLManager(bool fillModuleTable);
    ~CZUVOMCLManager();
    CZUVOMCLManager(const CZUVOMCLManager&) = delete;
    CZUVOMCLManager& operator=(const CZUVOMCLManager&) = delete;

    // To be called from the DLL's DllMain on DLL_PROCESS_DETACH with processExit set when the
    // reserved argument is not null: at process exit the teardown then leaves the sibling
    // modules alone (no DllCanUnloadNow, no FreeLibrary under the loader lock on modules that
    // may already be gone).
    static void OnProcessDetach(bool processExit);

    // Creates a filter by filter alias ID (its candidates, then the ID itself as a CLSID) or by
    // plain CLSID. Releases what *filter held; E_INVALIDARG for GUID_NULL.
    HRESULT CreateFilterById(IBaseFilter** filter, const GUID& id);
    // Creates a filter from its module (module table, search paths) or through CoCreateInstance.
    HRESULT CreateFilterByClsid(IBaseFilter** filter, const CLSID& clsid);

    // The friendly name of the module row of a CLSID, or null; the text belongs to the row.
    const wchar_t* GetModuleFriendlyName(const CLSID& clsid);
    // What the last request for the filter of the module row of a CLSID found, for the messages
    // that tell a user which module to install: fileName (may be null) receives the row's first
    // file name. S_OK when a file of the row was loaded, with the module's own answer in
    // *fromModule (may be null; S_OK when it made the filter); S_FALSE when no file of the row
    // could be loaded, or none was asked for yet; E_FAIL when the CLSID has no row.
    HRESULT GetLastModuleRequest(const CLSID& clsid, std::wstring* fileName, HRESULT* fromModule);
    // Writes *id to result when the alias table has that ID, else *fallback; returns result.
    GUID* GetKnownId(GUID* result, const GUID* id, const GUID* fallback) const;

    // Appends a module row unless its CLSID is listed: S_OK appended, S_FALSE listed already.
    HRESULT AddModule(const CLSID* clsid, const wchar_t* file1, const wchar_t* file2, const wchar_t* file3,
                      const wchar_t* friendlyName);
    // The position of the row of a CLSID (index may be null); E_FAIL when there is none.
    HRESULT FindModule(const CLSID& clsid, unsigned* index);

    // Search paths, each ending in a backslash.
    HRESULT AddSearchPath(const wchar_t* path);
    HRESULT GetSearchPath(long index, BSTR* path);
    HRESULT GetSearchPathCount(long* count);
    // Empties the list and unloads the modules that may go; the plain-name flag stays.
    HRESULT ClearSearchPaths();
    // Empties the list, unloads the modules that may go and sets the default paths.
    HRESULT RestoreDefaultSearchPaths();
    // This module's folder, "ZUVO\2.0\" under the common program files folder when it exists,
    // the host executable's folder; sets the plain-name flag.
    HRESULT SetDefaultSearchPaths();

    // UnloadIfUnused on every module row, in table order.
    HRESULT UnloadUnusedModules();
    // The teardown: clears the plain-name flag, unloads the modules that may go and drops the
    // rows without a module; S_FALSE when rows remain.
    HRESULT ReleaseModules();

    const CZUVOMCLAliasTable& GetAliasTable() const { return m_aliasTable; }

private:
    // Loads the first file of a row that can be found; null when none.
    HMODULE LoadModuleFiles(CZUVOMCLModuleEntry& entry);

    CZUVOMCLAliasTable m_aliasTable;
};

// Creates a filter through a loaded module's DllGetClassObject and class factory.
HRESULT CreateFilterFromModule(IBaseFilter** filter, HMODULE module, const CLSID& clsid);
