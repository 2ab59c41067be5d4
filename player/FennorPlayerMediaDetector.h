#pragma once
// The media detector: tells what kind of source a path names (DVD-Video, DVD-VR, audio CD or a
// media file), which filters read it and what streams it carries. Each analysis builds private
// DirectShow graphs that are never run: the trial graph "TestGraph" from the file-kind table and,
// when that finds nothing, the generic "Media Detector Test Graph". Of their filters only a disc
// or audio CD source is kept, as the target of the IPlayerDVDInfo calls.
//
// Every operation of the three interfaces holds the detector's lock for its whole run.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

#include "baseclasses/CritSec.h"
#include "baseclasses/Unknown.h"
#include "dshow/FennorGraph.h"
#include "dshow/ZUVODSBCMediaType.h"
#include "player/FennorPlayerMediaDetectorFileKinds.h"
#include "player/PlayerMediaDetector.h"

struct IFennorDiscSource;
class CZUVODSBCFilterList;

class CFennorPlayerMediaDetector : public CUnknown,
                                   public IPlayerMediaAnalyzer,
                                   public IPlayerDVDInfo,
                                   public IFennorSourceMediaInfo {
public:
    explicit CFennorPlayerMediaDetector(IUnknown* outer);
    ~CFennorPlayerMediaDetector() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPlayerMediaAnalyzer
    STDMETHODIMP Analyze(const wchar_t* path, DWORD reserved) override;
    STDMETHODIMP GetSourceFlags(DWORD* flags) override;
    STDMETHODIMP GetSourceKind(GUID* kind) override;
    STDMETHODIMP GetSourceFilterClsid(CLSID* clsid) override;
    STDMETHODIMP GetSplitterClsid(CLSID* clsid) override;
    STDMETHODIMP GetSubSplitterClsid(CLSID* clsid) override;
    STDMETHODIMP GetSourceKindName(char* buffer, size_t bufferSize, size_t* length) override;
    STDMETHODIMP IsDVD() override;
    STDMETHODIMP IsMVR() override;
    STDMETHODIMP IsAudioCD() override;
    STDMETHODIMP IsMediaFile() override;

    // IPlayerDVDInfo
    STDMETHODIMP Reserved3(INT_PTR a1, INT_PTR a2, INT_PTR a3) override;
    STDMETHODIMP Reserved4(INT_PTR a1, INT_PTR a2, INT_PTR a3) override;
    STDMETHODIMP Reserved5(INT_PTR a1, INT_PTR a2) override;
    STDMETHODIMP Reserved7(INT_PTR a1) override;
    STDMETHODIMP GetTitleCount(long* count) override;
    STDMETHODIMP GetTitleLength(long title, long reserved1, LONGLONG* length, long reserved2) override;
    STDMETHODIMP Reserved10(INT_PTR a1, INT_PTR a2) override;
    STDMETHODIMP Reserved11(INT_PTR a1, INT_PTR a2) override;
    STDMETHODIMP Reserved12(INT_PTR a1, INT_PTR a2, INT_PTR a3) override;
    STDMETHODIMP Reserved13(INT_PTR a1, INT_PTR a2) override;
    STDMETHODIMP Reserved14(INT_PTR a1, INT_PTR a2, INT_PTR a3) override;
    STDMETHODIMP GetChapterCount(long title, long* count) override;
    STDMETHODIMP GetChapterLength(long title, long chapter, long reserved, LONGLONG* length) override;
    STDMETHODIMP Reserved17(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5, INT_PTR a6, INT_PTR a7,
                            INT_PTR a8, INT_PTR a9) override;
    STDMETHODIMP Reserved18(INT_PTR a1, INT_PTR a2) override;
    STDMETHODIMP Reserved19(INT_PTR a1) override;
    STDMETHODIMP Reserved20(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4) override;
    STDMETHODIMP Reserved21(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5, INT_PTR a6) override;
    STDMETHODIMP Reserved22(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5, INT_PTR a6) override;

    // IFennorSourceMediaInfo
    STDMETHODIMP GetSourceInfo(SOURCEMEDIAINFO* info) override;
    STDMETHODIMP GetAudioStreamCount(long* count) override;
    STDMETHODIMP GetVideoStreamCount(long* count) override;
    STDMETHODIMP GetAudioStreamInfo(long index, AUDIOSTREAMINFO* info) override;
    STDMETHODIMP GetVideoStreamInfo(long index, VIDEOSTREAMINFO* info) override;
    STDMETHODIMP GetSourceAudioStreamInfo(long index, AUDIOSTREAMINFO* info) override;
    STDMETHODIMP GetSourceVideoStreamInfo(long index, VIDEOSTREAMINFO* info) override;

    // Classifies a path by its disc layout or its extension. resolvedPath: the path, or for a
    // folder the disc file that decided; extension: lower case without the dot (empty for a
    // folder). S_FALSE for a path without extension.
    HRESULT GetSourceKindFromPath(std::wstring& resolvedPath, std::wstring& extension, GUID& kind,
                                  const std::wstring& path);

    const CFennorFileKindTable& GetFileKindTable() const { return m_FileKinds; }

private:
    using FilterPtr = Microsoft::WRL::ComPtr<IBaseFilter>;

    HRESULT RunAnalysis();
    HRESULT TryTestGraph(const FilterChoice& choice, const std::wstring& path);
    HRESULT AnalyzeByKind();
    HRESULT AnalyzeDiscSource();
    HRESULT AnalyzeAudioCDSource();
    // Takes the filter of a slot out of the trial graph and keeps it alone in the source slot.
    HRESULT KeepSlotFilterAsSource(FilterPtr& slot);
    HRESULT CollectStreamInfos();
    HRESULT AnalyzeWithGenericGraph();
    // The generic analysis of m_sPath: the file rendered to test renderers, the graph rebuilt with
    // the source and the splitter it used, and the records read from the splitter's pins.
    HRESULT BuildGenericGraph();
    // Test renderers added and the file rendered to them; the renderers left unconnected are
    // taken out again, and none left connected is E_INVALIDARG.
    HRESULT RenderToTestRenderers(CFennorGraph& graph, CZUVODSBCFilterList& renderers, const std::wstring& path);
    // When the graph cannot render the file: File Source (Async) rendered to one more test
    // renderer through the capture graph builder.
    HRESULT RenderReaderToOneRenderer(CFennorGraph& graph, CZUVODSBCFilterList& renderers, const std::wstring& path,
                                      bool& nullRenderers);
    // The kind, source and splitter CLSIDs the rendered graph used, then the graph emptied and
    // built again from that source and splitter alone; `splitter` is the stream filter.
    HRESULT RebuildSourceAndSplitter(CFennorGraph& graph, CZUVODSBCFilterList& renderers, FilterPtr& splitter);
    // A splitter with one interleaved output pin: the DV Splitter behind it becomes the stream
    // filter. S_FALSE when none is needed.
    HRESULT InsertDVSplitter(CFennorGraph& graph, FilterPtr& splitter);
    // One test renderer named by its number; the Null Renderer once the test renderer module is
    // found missing (nullRenderers tells which).
    HRESULT AddTestRenderer(CFennorGraph& graph, CZUVODSBCFilterList& renderers, int number, bool& nullRenderers);
    // File Source (Async) loaded with the path and connected to the first splitter the filter
    // mapper offers for it that takes the byte stream and describes every stream it offers.
    HRESULT ConnectReaderAndSplitter(CFennorGraph& graph, const std::wstring& path);
    // Each output pin of the graph's splitter connected to the next test renderer.
    HRESULT RenderSplitterOutputs(CFennorGraph& graph, CZUVODSBCFilterList& renderers);
    void ReadFilterClsids();
    void ReleaseFilters();
    void ResetResults();

    // Video and audio records of one stream filter's output pins, appended to both lists of
    // their kind. filterSeekingFallback: ask the filter for the duration when the pin fails.
    void CollectVideoRecords(IBaseFilter* filter);
    void CollectAudioRecordsByMajorType(IBaseFilter* filter);
    void CollectAudioRecordsByPin(IBaseFilter* filter);
    void AppendAudioRecord(IPin* pin, IBaseFilter* fallbackFilter);

    // The kind tests of IPlayerMediaAnalyzer without the lock.
    bool HoldsSourceOfKind(const GUID& kind) const;
    // The disc source's IFennorDiscSource when the source is a DVD-Video disc or an audio CD.
    HRESULT GetDiscSource(Microsoft::WRL::ComPtr<IFennorDiscSource>& disc);
    template <class Call>
    HRESULT ForwardToDiscSource(Call call);

    // One result handed out under the lock.
    template <class Value>
    HRESULT ReadResult(Value* out, const Value& result);
    template <class Record>
    static HRESULT CopyRecord(const std::vector<Record>& list, long index, Record* out);

    CCritSec m_cs;
    std::wstring m_sPath;  // the input of the analysis; the results below
    DWORD m_dwSourceFlags = 0;
    GUID m_guidKind = GUID_NULL;
    CLSID m_clsidSource = GUID_NULL;
    CLSID m_clsidSplitter = GUID_NULL;
    CLSID m_clsidSubSplitter = GUID_NULL;
    std::string m_sKindName;
    FilterPtr m_pSource;
    FilterPtr m_pSplitter;
    FilterPtr m_pSubSplitter;
    CFennorFileKindTable m_FileKinds;
    std::unique_ptr<CFennorGraph> m_pTestGraph;
    std::vector<AUDIOSTREAMINFO> m_vSourceAudioStreamInfos;
    std::vector<VIDEOSTREAMINFO> m_vSourceVideoStreamInfos;
    std::vector<AUDIOSTREAMINFO> m_vAudioStreamInfos;
    std::vector<VIDEOSTREAMINFO> m_vVideoStreamInfos;
    SOURCEMEDIAINFO m_SourceInfo{};
    std::vector<GUID> m_vAudioMajorTypes;
    // The output-pin count taken last in the current trial.
    int m_iLastOutputPinCount = 0;
};
