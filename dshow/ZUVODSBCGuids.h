#pragma once
// DirectShow identifiers the engines need that mingw-w64's headers and import libraries lack,
// and the test for the two major types under which audio streams arrive.
#include <windows.h>
#include <guiddef.h>

// The second major type that audio streams of the product family's splitters carry.
// {60891713-C24F-4767-B6C9-6CA05B3338FC}
inline constexpr GUID MEDIATYPE_SecondAudio = {0x60891713, 0xc24f, 0x4767, {0xb6, 0xc9, 0x6c, 0xa0, 0x5b, 0x33, 0x38, 0xfc}};

// Vorbis audio format blocks. The first starts with the channel count (16 bits) and the sample
// rate (32 bits at byte 4); the second adds the bits per sample (16 bits at byte 8); the third is
// the Vorbis identification header itself.
// {6BDDFA7E-9F22-46A9-AB5E-884EFF294D9F}
inline constexpr GUID FORMAT_VorbisFormat = {0x6bddfa7e, 0x9f22, 0x46a9, {0xab, 0x5e, 0x88, 0x4e, 0xff, 0x29, 0x4d, 0x9f}};
// {B36E107F-A938-4387-93C7-55E966757473}
inline constexpr GUID FORMAT_VorbisFormat2 = {0xb36e107f, 0xa938, 0x4387, {0x93, 0xc7, 0x55, 0xe9, 0x66, 0x75, 0x74, 0x73}};
// {95388704-162C-42A9-8149-C3577C12AAF9}
inline constexpr GUID FORMAT_VorbisIdentHeader = {0x95388704, 0x162c, 0x42a9, {0x81, 0x49, 0xc3, 0x57, 0x7c, 0x12, 0xaa, 0xf9}};

// The wave format tag under which the Vorbis blocks are reported.
inline constexpr WORD ZUVO_WAVE_FORMAT_VORBIS = 0x674F;

// The DMO Wrapper Filter. {94297043-BD82-4DFD-B0DE-8177739C6D20}
inline constexpr CLSID CLSID_ZUVODMOWrapperFilter = {0x94297043, 0xbd82, 0x4dfd, {0xb0, 0xde, 0x81, 0x77, 0x73, 0x9c, 0x6d, 0x20}};
// IDMOWrapperFilter. {52D6F586-9F0F-4824-8FC8-E32CA04930C2}
inline constexpr IID IID_ZUVOIDMOWrapperFilter = {0x52d6f586, 0x9f0f, 0x4824, {0x8f, 0xc8, 0xe3, 0x2c, 0xa0, 0x49, 0x30, 0xc2}};

// MEDIATYPE_Audio or the second audio major type.
bool IsAudioMajorType(const GUID& majorType);
