#pragma once
// The stand-ins of the sibling modules that the batch encoder's sources, decode chains and video
// processor create, one creation function each (the module table is in SiblingModule.cpp).
#include <windows.h>
#include <unknwn.h>

namespace siblings {

HRESULT CreateVideoProcessor(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateFrameRateCorrector(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateDeinterlacer(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateVideoEnhancer(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateVideoRotator(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateVideo3D(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateVideoStabilisation(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateMpegVideoDecoder(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateAudioTransformation(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateDvdSource(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateAudioCdSource(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateStreamSelectSplitter(const CLSID& clsid, REFIID riid, void** ppv);
HRESULT CreateTestRenderer(const CLSID& clsid, REFIID riid, void** ppv);

}  // namespace siblings
