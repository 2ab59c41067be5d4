#pragma once
// Base of the engine classes: a name, a parent, a logger with its level, a lock, and the filter
// graphs of the root of the parent chain. Objects that work on one graph form a tree: the root
// (a playback engine, a batch encoder) owns the graphs, its children reach them through GetGraph
// and log through the root's logger. A child never outlives its root.
#include <windows.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "baseclasses/CritSec.h"
#include "dshow/ZUVODSBCLog.h"

class CFennorGraph;

class CZUVODSBaseObject {
public:
    // With createGraph (roots only) the root's graph "BaseGraph" is created and CreateGraph's code
    // goes to *result; otherwise *result receives S_OK. result may be null.
    CZUVODSBaseObject(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result, bool createGraph);
    virtual ~CZUVODSBaseObject();
    CZUVODSBaseObject(const CZUVODSBaseObject&) = delete;
    CZUVODSBaseObject& operator=(const CZUVODSBaseObject&) = delete;

    CZUVODSBCLogger* GetLogger() const { return m_pLogger; }
    int GetLogLevel() const { return m_iLogLevel; }
    const wchar_t* GetName() const { return m_wsName.c_str(); }
    CZUVODSBaseObject* GetParent() const { return m_pParent; }

    // Graph number `index` of the root, still owned by the root; null outside the list.
    CFennorGraph* GetGraph(int index);
    // On the root: replaces its graphs by a new "BaseGraph". S_FALSE (nothing done) on a child.
    HRESULT CreateGraph();
    // Appends a graph to the root's list, which then owns it. E_POINTER for null, E_INVALIDARG
    // when the graph or one of the same name is listed already (the caller keeps it then).
    HRESULT AddGraph(CFennorGraph* graph);
    // On the root: deletes every graph. S_FALSE (nothing done) on a child.
    HRESULT ReleaseGraphs();

protected:
    // The two line patterns of the engine objects, through this object's logger and level.
    // typeName is the tag of the reporting class, ZUVODSBCLogTypeName<Class>().
    void LogInfo(const char* format, ...) const;
    void LogError(HRESULT code, const char* typeName, const char* format, ...) const;

    // The lock of this object (re-entrant for its holder).
    CCritSec m_csLock;

private:
    CZUVODSBCLogger* InitLogger() const;
    CZUVODSBaseObject* Root();

    std::wstring m_wsName;
    CZUVODSBaseObject* m_pParent;
    int m_iLogLevel = 1;
    CZUVODSBCLogger* m_pLogger;
    std::vector<std::unique_ptr<CFennorGraph>> m_vGraphs;
};
