#pragma once
// Private interfaces of the sibling filter modules that the batch encoder's decode chains and
// video processor configure: the video resizer/processor, the audio transformation filter, the
// frame-rate corrector and the four video filters of a processing chain. The deinterlacer is
// only created and connected; it has no private interface here. The disc source interfaces are
// in dshow/SiblingInterfaces.h.
//
// The IIDs and the slot order (counted from 0 with IUnknown's three) are the modules' binary
// contract. Operations named ReservedN hold slots whose meaning belongs to the module; nothing
// here calls them, they only put the later slots at their index. Every operation returns an
// HRESULT; bool values are passed as C++ bool, numbers as 32-bit values.
#include <windows.h>
#include <unknwn.h>
#include <strmif.h>

#include <type_traits>

// Video resizer/processor (filter alias ID 25): picture enhancement, resizing and the output
// frame size of its YV12 output.
MIDL_INTERFACE("BE5C7771-B87C-4A38-82EB-902AAA0B584D")
IVideoProcessorControl : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetEnhanceMode(long mode) = 0;                 // slot 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;                               // slot 4
    virtual HRESULT STDMETHODCALLTYPE SetResizeMode(long mode) = 0;                  // slot 5
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;                               // slot 6
    virtual HRESULT STDMETHODCALLTYPE SetOutputSize(long width, long height) = 0;    // slot 7
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;                               // slot 8
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;                               // slot 9
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;                              // slot 10
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;                              // slot 11
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;                              // slot 12
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;                              // slot 13
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;                              // slot 14
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;                              // slot 15
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;                              // slot 16
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;                              // slot 17
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;                              // slot 18
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;                              // slot 19
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;                              // slot 20
    // Called with 1 by the video decode chain; what it switches is the module's.
    virtual HRESULT STDMETHODCALLTYPE SetOption21(long value) = 0;                   // slot 21
};
__CRT_UUID_DECL(IVideoProcessorControl, 0xbe5c7771, 0xb87c, 0x4a38, 0x82, 0xeb, 0x90, 0x2a, 0xaa, 0x0b, 0x58, 0x4d)

// The same processor's later interface: the control interface's slots, then the aspect code of
// the output picture (0 square pixels, 1 4:3, 3 16:9, 4 2.21:1).
MIDL_INTERFACE("BE5C7771-B87C-4A38-82EB-902AAA0B584E")
IVideoProcessorAspect : public IVideoProcessorControl
{
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;                              // slot 22
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;                              // slot 23
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;                              // slot 24
    virtual HRESULT STDMETHODCALLTYPE SetAspectCode(long code) = 0;                  // slot 25
};
__CRT_UUID_DECL(IVideoProcessorAspect, 0xbe5c7771, 0xb87c, 0x4a38, 0x82, 0xeb, 0x90, 0x2a, 0xaa, 0x0b, 0x58, 0x4e)

// Audio transformation filter (alias 11): the PCM format its output delivers.
MIDL_INTERFACE("370F66FF-9AD5-408C-BDFF-1321C58606CD")
IAudioTransformControl : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;                               // slot 3
    virtual HRESULT STDMETHODCALLTYPE SetOutputMediaType(const AM_MEDIA_TYPE* type) = 0;  // slot 4
};
__CRT_UUID_DECL(IAudioTransformControl, 0x370f66ff, 0x9ad5, 0x408c, 0xbd, 0xff, 0x13, 0x21, 0xc5, 0x86, 0x06, 0xcd)

// Frame-rate corrector (alias 13): the frame rate its output delivers, in frames per second.
MIDL_INTERFACE("12DC17FC-7BD0-4A36-B568-5E2B061630D0")
IFrameRateCorrectorControl : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetTargetFrameRate(double framesPerSecond) = 0;  // slot 3
};
__CRT_UUID_DECL(IFrameRateCorrectorControl, 0x12dc17fc, 0x7bd0, 0x4a36, 0xb5, 0x68, 0x5e, 0x2b, 0x06, 0x16, 0x30, 0xd0)

// Video enhancer (alias 37): strength and a flag word (0x10, plus 0x20 for automatic colour
// balance), then four values the batch encoder passes as 0.
MIDL_INTERFACE("7B0E4659-7969-4177-B36D-39B5D6394CF2")
IVideoEnhancerControl : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetEnhancement(DWORD strength, DWORD flags, DWORD reserved1, DWORD reserved2,
                                                     DWORD reserved3, DWORD reserved4) = 0;  // slot 3
};
__CRT_UUID_DECL(IVideoEnhancerControl, 0x7b0e4659, 0x7969, 0x4177, 0xb3, 0x6d, 0x39, 0xb5, 0xd6, 0x39, 0x4c, 0xf2)

// Video rotator (alias 38).
MIDL_INTERFACE("F8C1658A-ADB0-4152-9BBE-C8C59FE9D69D")
IVideoRotatorControl : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;                               // slot 3
    virtual HRESULT STDMETHODCALLTYPE SetRotationMode(long mode) = 0;                // slot 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;                               // slot 5
    virtual HRESULT STDMETHODCALLTYPE SetFillMode(long mode) = 0;                    // slot 6
};
__CRT_UUID_DECL(IVideoRotatorControl, 0xf8c1658a, 0xadb0, 0x4152, 0x9b, 0xbe, 0xc8, 0xc5, 0x9f, 0xe9, 0xd6, 0x9d)

// 3D video filter (alias 39).
MIDL_INTERFACE("4F454647-6292-40AC-AFBF-664E1A0AAB38")
IVideo3DControl : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;                               // slot 3
    virtual HRESULT STDMETHODCALLTYPE SetMode3D(long mode) = 0;                      // slot 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;                               // slot 5
    virtual HRESULT STDMETHODCALLTYPE SetFlip(bool flip) = 0;                        // slot 6
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;                               // slot 7
    virtual HRESULT STDMETHODCALLTYPE SetBrightness(long brightness) = 0;            // slot 8
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;                               // slot 9
    virtual HRESULT STDMETHODCALLTYPE SetDepthEffect(long depth) = 0;                // slot 10
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;                              // slot 11
    virtual HRESULT STDMETHODCALLTYPE SetFrameOffset(long frames) = 0;               // slot 12
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;                              // slot 13
    virtual HRESULT STDMETHODCALLTYPE SetFeatureCount(long count) = 0;               // slot 14
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;                              // slot 15
    virtual HRESULT STDMETHODCALLTYPE SetDrawMotion(bool draw) = 0;                  // slot 16
};
__CRT_UUID_DECL(IVideo3DControl, 0x4f454647, 0x6292, 0x40ac, 0xaf, 0xbf, 0x66, 0x4e, 0x1a, 0x0a, 0xab, 0x38)

// Video stabilisation filter (alias 40). The temporary path is a zero-terminated wide text.
MIDL_INTERFACE("139E744A-A94E-44C8-A57F-F0E65CF50D2D")
IVideoStabilisationControl : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;                               // slot 3
    virtual HRESULT STDMETHODCALLTYPE SetFeatureCount(long count) = 0;               // slot 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;                               // slot 5
    virtual HRESULT STDMETHODCALLTYPE SetSecondPass(bool secondPass) = 0;            // slot 6
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;                               // slot 7
    virtual HRESULT STDMETHODCALLTYPE SetDrawMotion(bool draw) = 0;                  // slot 8
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;                               // slot 9
    virtual HRESULT STDMETHODCALLTYPE SetStabMode(long mode) = 0;                    // slot 10
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;                              // slot 11
    virtual HRESULT STDMETHODCALLTYPE SetStabStrength(long strength) = 0;            // slot 12
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;                              // slot 13
    virtual HRESULT STDMETHODCALLTYPE SetTempPath(const wchar_t* path) = 0;          // slot 14
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;                              // slot 15
    virtual HRESULT STDMETHODCALLTYPE SetResize(bool resize) = 0;                    // slot 16
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;                              // slot 17
    virtual HRESULT STDMETHODCALLTYPE SetPreview(bool preview) = 0;                  // slot 18
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;                              // slot 19
    virtual HRESULT STDMETHODCALLTYPE SetFastMode(bool fast) = 0;                    // slot 20
};
__CRT_UUID_DECL(IVideoStabilisationControl, 0x139e744a, 0xa94e, 0x44c8, 0xa5, 0x7f, 0xf0, 0xe6, 0x5c, 0xf5, 0x0d, 0x2d)

static_assert(std::is_base_of_v<IVideoProcessorControl, IVideoProcessorAspect>,
              "the aspect interface continues the control interface's slots");

// The same IIDs as constants, for QueryInterface calls that name them.
inline constexpr IID IID_IVideoProcessorControl = {0xbe5c7771, 0xb87c, 0x4a38, {0x82, 0xeb, 0x90, 0x2a, 0xaa, 0x0b, 0x58, 0x4d}};
inline constexpr IID IID_IVideoProcessorAspect = {0xbe5c7771, 0xb87c, 0x4a38, {0x82, 0xeb, 0x90, 0x2a, 0xaa, 0x0b, 0x58, 0x4e}};
inline constexpr IID IID_IAudioTransformControl = {0x370f66ff, 0x9ad5, 0x408c, {0xbd, 0xff, 0x13, 0x21, 0xc5, 0x86, 0x06, 0xcd}};
inline constexpr IID IID_IFrameRateCorrectorControl = {0x12dc17fc, 0x7bd0, 0x4a36, {0xb5, 0x68, 0x5e, 0x2b, 0x06, 0x16, 0x30, 0xd0}};
inline constexpr IID IID_IVideoEnhancerControl = {0x7b0e4659, 0x7969, 0x4177, {0xb3, 0x6d, 0x39, 0xb5, 0xd6, 0x39, 0x4c, 0xf2}};
inline constexpr IID IID_IVideoRotatorControl = {0xf8c1658a, 0xadb0, 0x4152, {0x9b, 0xbe, 0xc8, 0xc5, 0x9f, 0xe9, 0xd6, 0x9d}};
inline constexpr IID IID_IVideo3DControl = {0x4f454647, 0x6292, 0x40ac, {0xaf, 0xbf, 0x66, 0x4e, 0x1a, 0x0a, 0xab, 0x38}};
inline constexpr IID IID_IVideoStabilisationControl = {0x139e744a, 0xa94e, 0x44c8, {0xa5, 0x7f, 0xf0, 0xe6, 0x5c, 0xf5, 0x0d, 0x2d}};
