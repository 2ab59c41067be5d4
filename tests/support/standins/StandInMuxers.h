#pragma once
// Stand-ins of the product family's muxers, which are also their file sinks: sinks with
// IFileSinkFilter2 that write what their inputs receive into the named file, answer
// IMediaSeeking with the position of what they have written (the end time of the samples every
// input has delivered so far) and record in the module's call log the calls of their private
// interfaces, the name they were given and, when a run stops, what each input received.
//
// - CStandInAviWriter (alias 02): a real RIFF AVI of the uncompressed video and PCM audio it
//   receives, with an index, which the platform's AVI splitter reads back.
// - CStandInAudioWriter (alias 05): a real WAVE file of PCM audio when its format is WAVE, the
//   raw bytes otherwise; it tells the bytes written while a file is open (E_UNEXPECTED else).
// - CStandInFlvMuxer (alias 2C) and CStandInFlacSink (alias 1B, also the test renderer): the
//   raw bytes; the FLAC sink counts its position in samples of a FLAC stream.
//
// The file is made when the graph leaves the stopped state (a file that cannot be made fails
// the graph's run) and finished when it stops. Marks in the output file name make a sink fail
// on its fifth sample, for the tests of a run's failures: ".errorabort." sends EC_ERRORABORT
// with the code of a full disk, ".stopgraph." stops the graph from another thread (either way
// the sink takes no more data and never completes); ".errorthencomplete." sends the same
// EC_ERRORABORT and goes on to its end; ".stall." only takes no more data, so that the graph
// runs on and never completes.
#include <windows.h>
#include <strmif.h>

#include <string>
#include <vector>

#include "batchencoder/writers/FennorBEMuxerInterfaces.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/standins/RiffFile.h"
#include "tests/support/standins/StandInFilter.h"

namespace standin {

class CStandInFileSink : public CStandInFilter, public IFileSinkFilter2 {
public:
    CStandInFileSink(const wchar_t* name, const CLSID& clsid, const std::vector<std::wstring>& inputs);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFileSinkFilter2. GetCurFile fails while no name was given.
    STDMETHODIMP SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;
    STDMETHODIMP SetMode(DWORD flags) override;
    STDMETHODIMP GetMode(DWORD* flags) override;

    // The position of what is written; the other seeking calls go upstream.
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;

    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    HRESULT CheckInputType(int input, const CMediaType& type) override;
    HRESULT OnReceive(int input, IMediaSample* sample) override;
    void OnNewSegment(int input) override;
    bool MayComplete() const override;

protected:
    // Under the write lock. The file of a run: made, each sample written, finished.
    virtual HRESULT StartFile();
    virtual void WriteSample(int input, const BYTE* data, long length);
    virtual void FinishFile();
    // The position of what is written, in 100-ns units.
    virtual LONGLONG WrittenPosition();
    // The connected type of an input (an empty type for an unconnected one).
    CMediaType InputType(int input);

    CCritSec m_csWrite;
    CRiffFile m_file;
    std::wstring m_wsFileName;
    // Per input: end time of the last sample, samples and bytes received.
    std::vector<LONGLONG> m_vLastStop;
    std::vector<long> m_vSamples;
    std::vector<LONGLONG> m_vBytes;

private:
    enum class Failure { None, ErrorAbort, StopGraph, ErrorThenComplete, Stall };
    void StopGraphFromAnotherThread();

    DWORD m_dwMode = 0;
    bool m_bRunning = false;  // between leaving the stopped state and stopping
    bool m_bFailed = false;
    Failure m_eFailure = Failure::None;
    long m_nReceived = 0;
};

class CStandInAviWriter : public CStandInFileSink, public IFennorMuxerSizeLimit {
public:
    explicit CStandInAviWriter(const CLSID& clsid);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP SetMaxFileSize(LONGLONG bytes) override;

    // Video with a VIDEOINFOHEADER or VIDEOINFOHEADER2, audio with a WAVEFORMATEX.
    HRESULT CheckInputType(int input, const CMediaType& type) override;

protected:
    HRESULT StartFile() override;
    void WriteSample(int input, const BYTE* data, long length) override;
    void FinishFile() override;

private:
    struct Stream {
        int input;
        bool video;
        CMediaType type;
        char chunkId[5];
        uint32_t chunks = 0;
        uint32_t bytes = 0;
        uint32_t largest = 0;
    };
    std::vector<uint8_t> HeaderList() const;

    std::vector<Stream> m_vStreams;
    std::vector<mediafiles::detail::AviIndexEntry> m_vIndex;
    uint32_t m_riffAt = 0;
    uint32_t m_headerAt = 0;
    uint32_t m_moviAt = 0;
};

class CStandInAudioWriter : public CStandInFileSink,
                            public IFennorAudioWriterSetup,
                            public IFennorAudioWriterWmaSetup,
                            public IFennorAudioWriterTags {
public:
    explicit CStandInAudioWriter(const CLSID& clsid);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP SetFormat(GUID format) override;
    STDMETHODIMP GetFormat(GUID* format) override;
    STDMETHODIMP Reserved5() override;
    STDMETHODIMP GetOutputSize(LONGLONG* bytes) override;
    STDMETHODIMP Reserved3() override;
    STDMETHODIMP SetWmaFormat(DWORD* samplesPerSecond, DWORD* channels, DWORD* bitsPerSample, DWORD* formatTag,
                              DWORD* bitRate1, DWORD* bitRate2, DWORD* bitRate3, DWORD* value8, DWORD* value9,
                              void* reserved) override;
    STDMETHODIMP AddTag(const char* key, const char* value) override;

    HRESULT CheckInputType(int input, const CMediaType& type) override;

protected:
    HRESULT StartFile() override;
    void FinishFile() override;

private:
    GUID m_guidFormat = GUID_NULL;
    bool m_bWave = false;
    uint32_t m_riffAt = 0;
    uint32_t m_dataAt = 0;
};

class CStandInFlvMuxer : public CStandInFileSink {
public:
    explicit CStandInFlvMuxer(const CLSID& clsid);
};

// The test renderer of two-pass and analysis passes, and the FLAC writer's file sink.
class CStandInFlacSink : public CStandInFileSink {
public:
    explicit CStandInFlacSink(const CLSID& clsid);

protected:
    // In samples for a FLAC stream, whose format block holds the rate as its third value.
    LONGLONG WrittenPosition() override;
};

}  // namespace standin
