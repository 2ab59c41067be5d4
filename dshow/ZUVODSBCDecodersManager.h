#pragma once
// Chooses the decoder for one compressed audio or video stream: for the media types a splitter
// pin offers, first the known decoders (mostly sibling filters, by filter alias ID), then any
// installed DirectShow decoder found through the filter mapper, then the wrappers of the Video
// and Audio Compression Managers. Each candidate is tried in the graph (it must connect and offer
// an uncompressed output) and taken out again; the caller adds and connects it for real.
// The chooser takes no lock: its owner serialises its use.
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "dshow/ZUVODSBCBaseObject.h"
#include "dshow/ZUVODSBCMediaType.h"

// DMO categories of the DMO decoders.
// {57F2DB8B-E6BB-4513-9D43-DCD2A6593125}
inline constexpr GUID ZUVO_DMOCATEGORY_AUDIO_DECODER = {0x57f2db8b, 0xe6bb, 0x4513, {0x9d, 0x43, 0xdc, 0xd2, 0xa6, 0x59, 0x31, 0x25}};
// {4A69B442-28BE-4991-969C-B500ADF5D8A8}
inline constexpr GUID ZUVO_DMOCATEGORY_VIDEO_DECODER = {0x4a69b442, 0x28be, 0x4991, {0x96, 0x9c, 0xb5, 0x00, 0xad, 0xf5, 0xd8, 0xa8}};
// The AVI Decompressor and the ACM Wrapper.
// {CF49D4E0-1115-11CE-B03A-0020AF0BA770}
inline constexpr CLSID CLSID_ZUVOAVIDecompressor = {0xcf49d4e0, 0x1115, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
// {6A08CF80-0E18-11CF-A24D-0020AFD79767}
inline constexpr CLSID CLSID_ZUVOACMWrapper = {0x6a08cf80, 0x0e18, 0x11cf, {0xa2, 0x4d, 0x00, 0x20, 0xaf, 0xd7, 0x97, 0x67}};
// The DV Video Decoder. {B1B77C00-C3E4-11CF-AF79-00AA00B67A42}
inline constexpr CLSID CLSID_ZUVODVVideoDecoder = {0xb1b77c00, 0xc3e4, 0x11cf, {0xaf, 0x79, 0x00, 0xaa, 0x00, 0xb6, 0x7a, 0x42}};

// One known decoder.
struct CZUVODSBCDecoderEntry {
    std::wstring wsFriendlyName = L"NotDef";
    // A CLSID, or a filter alias ID created through the component loader.
    GUID guidIdOrClsid = GUID_NULL;
    GUID guidMajorType = GUID_NULL;
    // At most 41.
    std::vector<GUID> vSubtypes;
    // Created inside the DMO Wrapper Filter.
    bool bDmo = false;
};

// MEDIASUBTYPE_RGB24, RGB32, YUY2 and PCM carry uncompressed data; every other subtype does not.
bool IsCompressedSubtype(const GUID* subtype);

// Sets up the AC3 decoder after it was connected; option has no effect. E_POINTER for null,
// S_FALSE when the filter has no AC3 configuration interface.
HRESULT TuneAudioDecoder(IBaseFilter* decoder, int option);

class CZUVODSBCDecodersManager : public CZUVODSBaseObject {
public:
    CZUVODSBCDecodersManager(const wchar_t* name, CZUVODSBaseObject* parent, HRESULT* result);
    ~CZUVODSBCDecodersManager() override;

    // S_OK with *decoder outside the graph (*clsid its CLSID or alias ID when it came from the
    // known list, else GUID_NULL); S_FALSE with *notNeeded true when the data is uncompressed;
    // E_POINTER for a null graph; E_FAIL when the pin offers no type or no decoder fits.
    HRESULT GetDecoder(IBaseFilter** decoder, GUID* clsid, bool* notNeeded, IFilterGraph2** graph, IPin** pin);
    // The trial: adds the decoder, connects the pin to it with the type, checks that its output
    // offers an uncompressed type and removes it again. S_OK or S_FALSE.
    HRESULT ConnectDecoder(IPin** output, IBaseFilter** decoder, CTQMediaType* type, IFilterGraph2** graph);
    // The first installed decoder the filter mapper offers for the type.
    HRESULT FindDecoderWithMapper(IBaseFilter** decoder, CTQMediaType* type);
    // The AVI Decompressor or the ACM Wrapper when it connects to the pin.
    HRESULT GetVfwDecoder(IBaseFilter** decoder, CTQMediaType* type, IFilterGraph2** graph, IPin** pin);
    // Sets the DV Video Decoder to its full display resolution; S_OK for any other decoder.
    HRESULT SetupDVDecoder(IBaseFilter** decoder, const CLSID* clsid);

    const std::vector<CZUVODSBCDecoderEntry>& GetKnownDecoders() const { return m_vDecoders; }

private:
    HRESULT CreateKnownDecoder(const CZUVODSBCDecoderEntry& entry, const GUID& majorType, IBaseFilter** decoder);

    std::vector<CZUVODSBCDecoderEntry> m_vDecoders;
    Microsoft::WRL::ComPtr<IFilterMapper2> m_pFilterMapper;
};
