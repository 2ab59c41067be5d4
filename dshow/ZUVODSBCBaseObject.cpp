/*
 * Keeps filter graphs in one list at the top of a parent chain and lets every object of the chain
 * reach them. Lookups and additions climb to the root and take the root's lock, whichever object
 * is asked. Creating and releasing work only on the root itself and return S_FALSE elsewhere. Log
 * lines go through the logger picked at construction.
 */
#include "dshow/ZUVODSBCBaseObject.h"

#include <cwchar>
#include <new>
#include <utility>

#include "dshow/FennorGraph.h"

namespace {

const wchar_t kBaseGraphName[] = L"BaseGraph";

}  // namespace

CZUVODSBaseObject::CZUVODSBaseObject(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result,
                                     bool createGraph)
    : m_wsName(name ? name : L""), m_pParent(parent), m_pLogger(InitLogger())
{
    HRESULT hr = createGraph ? CreateGraph() : S_OK;
    if (result)
        *result = hr;
}

CZUVODSBaseObject::~CZUVODSBaseObject()
{
    ReleaseGraphs();
}

CZUVODSBCLogger* CZUVODSBaseObject::InitLogger() const
{
    // Runs from the constructor's initializer list, so m_pParent must stay declared before
    // m_pLogger.
    return m_pParent ? m_pParent->GetLogger() : GetGlobalLogger();
}

CZUVODSBaseObject* CZUVODSBaseObject::Root()
{
    CZUVODSBaseObject* root = this;
    while (root->m_pParent)
        root = root->m_pParent;
    return root;
}

CFennorGraph* CZUVODSBaseObject::GetGraph(int index)
{
    CZUVODSBaseObject* root = Root();
    CAutoLock lock(root->m_csLock);
    // With one graph listed, index 0 yields it, while -1 and 1 yield null.
    if (index < 0 || index >= static_cast<int>(root->m_vGraphs.size()))
        return nullptr;
    return root->m_vGraphs[static_cast<size_t>(index)].get();
}

HRESULT CZUVODSBaseObject::CreateGraph()
{
    if (m_pParent)
        return S_FALSE;
    CAutoLock lock(m_csLock);
    // The old graphs go first, so a failure below leaves the list empty.
    ReleaseGraphs();
    HRESULT hr = S_OK;
    std::unique_ptr<CFennorGraph> graph(new (std::nothrow) CFennorGraph(kBaseGraphName, &hr));
    if (!graph)
        return E_OUTOFMEMORY;
    if (FAILED(hr))
        return hr;
    // Until this succeeds the unique_ptr still owns the graph and deletes it on the early return.
    hr = AddGraph(graph.get());
    if (FAILED(hr))
        return hr;
    graph.release();  // the list owns it now
    return S_OK;
}

HRESULT CZUVODSBaseObject::AddGraph(CFennorGraph* graph)
{
    if (!graph)
        return E_POINTER;
    CZUVODSBaseObject* root = Root();
    CAutoLock lock(root->m_csLock);
    for (const auto& listed : root->m_vGraphs) {
        // An entry is null while ReleaseGraphs destroys its graph; the re-entrant lock lets the
        // same thread get here meanwhile.
        if (!listed)
            continue;
        if (listed.get() == graph || std::wcscmp(listed->GetName(), graph->GetName()) == 0)
            return E_INVALIDARG;
    }
    root->m_vGraphs.emplace_back(graph);
    return S_OK;
}

HRESULT CZUVODSBaseObject::ReleaseGraphs()
{
    if (m_pParent)
        return S_FALSE;
    CAutoLock lock(m_csLock);
    // Each entry is emptied before its graph goes, so no caller finds a graph half destroyed.
    for (auto& entry : m_vGraphs) {
        std::unique_ptr<CFennorGraph> graph = std::move(entry);
        graph.reset();
    }
    m_vGraphs.clear();
    return S_OK;
}

void CZUVODSBaseObject::LogInfo(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    ZUVODSBCLogInfoLineV(m_pLogger, m_iLogLevel, this, format, args);
    va_end(args);
}

void CZUVODSBaseObject::LogError(HRESULT code, const char* typeName, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    ZUVODSBCLogErrorLineV(m_pLogger, code, typeName, this, format, args);
    va_end(args);
}
