// The engines' media type: copying, and what its accessors read from each kind of format block,
// including blocks that are shorter than their headers claim.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmreg.h>
#include <uuids.h>

#include <cstring>
#include <limits>
#include <vector>

#include "GraphTestFilters.h"
#include "dshow/ZUVODSBCGuids.h"
#include "dshow/ZUVODSBCMediaType.h"

using graphtest::VideoInfo;

namespace {

// Feeds hand-built format blocks to CTQMediaType and checks what its accessors answer.
// TypeWithBlock gives each type its major type, format GUID and raw bytes, so a test can pair a
// GUID with a block that is too short or claims too much; the subtype is RGB24 even for audio, as
// these tests do not depend on it. BlockOf turns a header struct into such bytes and VideoInfo2
// fills the larger video header. The tests then walk tables of cases whose expected values follow
// from the struct sizes, for example 18 bytes for WAVEFORMATEX and 88 for VIDEOINFOHEADER.
CTQMediaType TypeWithBlock(const GUID& major, const GUID& format, const std::vector<BYTE>& block)
{
    CTQMediaType type;
    type.SetType(major);
    type.SetSubtype(MEDIASUBTYPE_RGB24);
    type.SetFormatType(format);
    type.SetFormat(block.data(), static_cast<ULONG>(block.size()));
    return type;
}

// Copies the header's raw bytes, so T must be a plain struct without pointers or constructors. The
// extra bytes count up from 0xA0: BlockOf(wave, 4) is 18 + 4 = 22 bytes and ends in A0 A1 A2 A3.
// The header's own size fields are left alone, which lets a test make them disagree with the real
// length.
template <class T>
std::vector<BYTE> BlockOf(const T& header, size_t extraBytes = 0)
{
    std::vector<BYTE> block(sizeof(T) + extraBytes, 0);
    std::memcpy(block.data(), &header, sizeof(T));
    for (size_t i = 0; i < extraBytes; ++i)
        block[sizeof(T) + i] = static_cast<BYTE>(0xA0 + i);
    return block;
}

// The frame time of 333667 units of 100 ns stands for 10000000 / 333667, about 29.97 frames per
// second. Passing 0 for both aspect values makes a header that states no aspect, so the accessors
// have to derive one from width and height.
VIDEOINFOHEADER2 VideoInfo2(LONG width, LONG height, DWORD aspectX, DWORD aspectY, DWORD interlace)
{
    VIDEOINFOHEADER2 header{};
    header.AvgTimePerFrame = 333667;
    header.dwInterlaceFlags = interlace;
    header.dwPictAspectRatioX = aspectX;
    header.dwPictAspectRatioY = aspectY;
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = height;
    return header;
}

}  // namespace

// Each media type has to hold a format block of its own. Two types that shared one would both free
// it, and clearing one would leave the other with a dangling pbFormat.
TEST(MediaType, CopiesOwnTheirFormatBlockAndClearingEmptiesTheType)
{
    const VIDEOINFOHEADER header = VideoInfo(320, 240, 400000);
    CTQMediaType original = TypeWithBlock(MEDIATYPE_Video, FORMAT_VideoInfo, BlockOf(header));
    CTQMediaType copy(original);
    ASSERT_NE(nullptr, copy.pbFormat);
    // Different addresses with equal bytes prove a deep copy; equal bytes alone would also pass
    // for a shared pointer.
    EXPECT_NE(original.pbFormat, copy.pbFormat);
    EXPECT_EQ(0, std::memcmp(original.pbFormat, copy.pbFormat, sizeof(header)));

    // There is no reserve() call on purpose of the check below: 20 insertions force several
    // reallocations, and each one relocates the types already stored and destroys their old
    // places.
    std::vector<CTQMediaType> types;
    for (int i = 0; i < 20; ++i)
        types.push_back(original);  // growing the vector moves or copies the blocks along
    for (const CTQMediaType& type : types)
        EXPECT_EQ(320, type.GetBitmapInfoHeader()->biWidth);

    // A null source is refused by both setters with E_POINTER. The later checks on the same object
    // show that it can still be assigned after that.
    CTQMediaType assigned;
    EXPECT_EQ(E_POINTER, assigned.Set(static_cast<const AM_MEDIA_TYPE*>(nullptr)));
    EXPECT_EQ(E_POINTER, assigned.SetMediaType(nullptr));
    ASSERT_EQ(S_OK, assigned.SetMediaType(&original));
    // Setting a type from itself must not free the block before copying it. The frame rate check
    // below reads that block again, and 10000000 / 400000 gives 25.
    EXPECT_EQ(S_OK, assigned.Set(&assigned));  // its own record: unchanged
    EXPECT_TRUE(assigned.IsVideo());
    EXPECT_FALSE(assigned.IsAudio());
    EXPECT_EQ(25.0, assigned.GetFrameRate());

    // After Clear the type is compared with a default-constructed one, so the two must agree on
    // bFixedSizeSamples whatever the default is. The sample size goes to 1, not 0.
    assigned.Clear();
    const CTQMediaType empty;
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, assigned.majortype));
    EXPECT_EQ(nullptr, assigned.pbFormat);
    EXPECT_EQ(0u, assigned.cbFormat);
    EXPECT_EQ(empty.bFixedSizeSamples, assigned.bFixedSizeSamples);
    EXPECT_EQ(1u, assigned.lSampleSize);
}

TEST(MediaType, VideoAccessorsReadEachVideoBlock)
{
    // One row per format block. The expected values cover the accessors that look through the
    // format GUID to find the right header, so a new video format needs a row here with all of
    // them.
    struct Expected {
        const char* what;
        CTQMediaType type;
        LONG width;
        REFERENCE_TIME perFrame;
        double frameRate;
        long aspectX;
        long aspectY;
        DWORD interlace;
    };
    // The MPEG structs begin with a plain video header, VIDEOINFOHEADER for MPEG-1 and
    // VIDEOINFOHEADER2 for MPEG-2. Only the second has aspect and interlace fields, so MPEG-1
    // answers interlace 0 and its aspect from the picture size.
    MPEG1VIDEOINFO mpeg1{};
    mpeg1.hdr = VideoInfo(352, 288, 400000);
    MPEG2VIDEOINFO mpeg2{};
    mpeg2.hdr = VideoInfo2(720, 480, 4, 3, 0x21);
    MPEG2VIDEOINFO mpeg2NoAspect{};
    mpeg2NoAspect.hdr = VideoInfo2(704, 576, 0, 0, 0);
    // An aspect of 0:0 falls back to the bitmap's size: 640x480 answers 640 and 480, not a reduced
    // 4:3. Stated aspects come back as they are, such as 16 and 9 for a 720x576 picture. A frame
    // time of 100 is still divided here and gives 10000000 / 100 = 100000 frames per second.
    Expected cases[] = {
        {"VideoInfo", TypeWithBlock(MEDIATYPE_Video, FORMAT_VideoInfo, BlockOf(VideoInfo(720, 576, 400000))), 720,
         400000, 25.0, 720, 576, 0},
        {"VideoInfo, 100 per frame", TypeWithBlock(MEDIATYPE_Video, FORMAT_VideoInfo, BlockOf(VideoInfo(8, 8, 100))),
         8, 100, 100000.0, 8, 8, 0},
        {"VideoInfo2 with aspect", TypeWithBlock(MEDIATYPE_Video, FORMAT_VideoInfo2, BlockOf(VideoInfo2(720, 576, 16, 9, 5))),
         720, 333667, 10000000.0 / 333667, 16, 9, 5},
        {"VideoInfo2 without aspect", TypeWithBlock(MEDIATYPE_Video, FORMAT_VideoInfo2, BlockOf(VideoInfo2(640, 480, 0, 0, 0))),
         640, 333667, 10000000.0 / 333667, 640, 480, 0},
        {"MPEG-1 under another major type", TypeWithBlock(MEDIATYPE_Stream, FORMAT_MPEGVideo, BlockOf(mpeg1)), 352,
         400000, 25.0, 352, 288, 0},
        {"MPEG-2", TypeWithBlock(MEDIATYPE_Video, FORMAT_MPEG2Video, BlockOf(mpeg2)), 720, 333667, 10000000.0 / 333667,
         4, 3, 0x21},
        {"MPEG-2 without aspect", TypeWithBlock(MEDIATYPE_Video, FORMAT_MPEG2Video, BlockOf(mpeg2NoAspect)), 704, 333667,
         10000000.0 / 333667, 704, 576, 0},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.what);
        // This has to be an ASSERT, as the next line dereferences the pointer.
        ASSERT_NE(nullptr, c.type.GetBitmapInfoHeader());
        EXPECT_EQ(c.width, c.type.GetBitmapInfoHeader()->biWidth);
        EXPECT_EQ(c.perFrame, c.type.GetAvgTimePerFrame());
        EXPECT_DOUBLE_EQ(c.frameRate, c.type.GetFrameRate());
        EXPECT_EQ(c.aspectX, c.type.GetAspectRatioX());
        EXPECT_EQ(c.aspectY, c.type.GetAspectRatioY());
        EXPECT_EQ(c.interlace, c.type.GetInterlaceFlags());
        EXPECT_EQ(nullptr, c.type.GetWaveFormatEx());
    }
    // The VideoInfo accessors want the video major type; the MPEG ones take any.
    const CTQMediaType streamVideoInfo = TypeWithBlock(MEDIATYPE_Stream, FORMAT_VideoInfo, BlockOf(VideoInfo(8, 8, 1)));
    EXPECT_EQ(nullptr, streamVideoInfo.GetVideoInfoHeader());
    EXPECT_EQ(nullptr, streamVideoInfo.GetBitmapInfoHeader());
}

// A block shorter than its struct must be refused as a whole, not read in part. The lengths are
// chosen below the sizes: 40 of 88 bytes for VideoInfo, 100 of 112 for VideoInfo2 and 120 of 136
// for MPEG-2. The last would hold the embedded VIDEOINFOHEADER2 completely and is still refused.
TEST(MediaType, TypesWithoutAUsableVideoBlockAnswerTheEmptyValues)
{
    CTQMediaType noFormat;
    noFormat.SetType(MEDIATYPE_Video);
    const std::vector<BYTE> shortBlock(40, 0x11);
    const CTQMediaType cases[] = {
        noFormat,
        TypeWithBlock(MEDIATYPE_Video, FORMAT_VideoInfo, shortBlock),
        TypeWithBlock(MEDIATYPE_Video, FORMAT_VideoInfo2, std::vector<BYTE>(100, 0x11)),
        TypeWithBlock(MEDIATYPE_Video, FORMAT_MPEGVideo, shortBlock),
        TypeWithBlock(MEDIATYPE_Video, FORMAT_MPEG2Video, std::vector<BYTE>(120, 0x11)),
        TypeWithBlock(MEDIATYPE_Audio, FORMAT_WaveFormatEx, std::vector<BYTE>(18, 0)),
    };
    for (const CTQMediaType& type : cases) {
        EXPECT_EQ(nullptr, type.GetVideoInfoHeader());
        EXPECT_EQ(nullptr, type.GetVideoInfoHeader2());
        EXPECT_EQ(nullptr, type.GetMpeg1VideoInfo());
        EXPECT_EQ(nullptr, type.GetMpeg2VideoInfo());
        EXPECT_EQ(nullptr, type.GetBitmapInfoHeader());
        // The empty values differ by accessor: the smallest REFERENCE_TIME for the frame time, -1
        // for rate and aspect, but 0 for the interlace flags and the extra size. A caller
        // therefore cannot tell missing interlace flags from flags that are 0.
        EXPECT_EQ(std::numeric_limits<REFERENCE_TIME>::min(), type.GetAvgTimePerFrame());
        EXPECT_EQ(-1.0, type.GetFrameRate());
        EXPECT_EQ(-1, type.GetAspectRatioX());
        EXPECT_EQ(-1, type.GetAspectRatioY());
        EXPECT_EQ(0u, type.GetInterlaceFlags());
        EXPECT_EQ(0u, type.GetExtraFormatSize());
        EXPECT_EQ(nullptr, type.GetExtraFormatData());
    }
}

TEST(MediaType, ExtraFormatBytesStayWithinTheBlock)
{
    WAVEFORMATEX wave{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    WAVEFORMATEX withExtra = wave;
    withExtra.wFormatTag = 0x00FF;
    withExtra.cbSize = 4;
    // An extensible format uses its 22 bytes after WAVEFORMATEX for the rest of
    // WAVEFORMATEXTENSIBLE (18 + 22 = 40), so they are part of the header and the expected extra
    // size is 0.
    WAVEFORMATEX extensible = wave;
    extensible.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    extensible.cbSize = 22;
    // The claim of 100 bytes is cut to what the block holds: 22 bytes in all less the 18 of the
    // header leaves 4.
    WAVEFORMATEX overclaiming = withExtra;
    overclaiming.cbSize = 100;  // only 4 bytes follow
    MPEG1VIDEOINFO mpeg1{};
    mpeg1.hdr = VideoInfo(352, 288, 400000);
    mpeg1.cbSequenceHeader = 12;
    MPEG1VIDEOINFO mpeg1Overclaiming = mpeg1;
    mpeg1Overclaiming.cbSequenceHeader = 1000;
    MPEG2VIDEOINFO mpeg2{};
    mpeg2.hdr = VideoInfo2(720, 576, 4, 3, 0);
    mpeg2.cbSequenceHeader = 0;

    // The sequence header starts at the offset of bSequenceHeader, not at sizeof(MPEG1VIDEOINFO),
    // because the struct already contains the array's first byte and padding after it.
    const size_t mpeg1Sequence = offsetof(MPEG1VIDEOINFO, bSequenceHeader);
    struct Case {
        const char* what;
        CTQMediaType type;
        ULONG size;
        ptrdiff_t dataOffset;  // -1: no data
    };
    // BlockOf copies the whole struct, which does not end where the sequence header should, so
    // both blocks are resized to exactly 12 bytes past its start. The second claims 1000 bytes and
    // must also answer 12.
    std::vector<BYTE> mpeg1Block = BlockOf(mpeg1);
    mpeg1Block.resize(mpeg1Sequence + 12, 0x5A);
    std::vector<BYTE> mpeg1Short = BlockOf(mpeg1Overclaiming);
    mpeg1Short.resize(mpeg1Sequence + 12, 0x5A);
    Case cases[] = {
        {"PCM", TypeWithBlock(MEDIATYPE_Audio, FORMAT_WaveFormatEx, BlockOf(wave)), 0, -1},
        {"cbSize 4", TypeWithBlock(MEDIATYPE_Audio, FORMAT_WaveFormatEx, BlockOf(withExtra, 4)), 4, 18},
        {"extensible", TypeWithBlock(MEDIATYPE_Audio, FORMAT_WaveFormatEx, BlockOf(extensible, 22)), 0, -1},
        {"cbSize beyond the block", TypeWithBlock(MEDIATYPE_Audio, FORMAT_WaveFormatEx, BlockOf(overclaiming, 4)), 4, 18},
        {"VideoInfo with extra", TypeWithBlock(MEDIATYPE_Video, FORMAT_VideoInfo, BlockOf(VideoInfo(8, 8, 1), 8)), 8, 88},
        {"VideoInfo2 with extra", TypeWithBlock(MEDIATYPE_Video, FORMAT_VideoInfo2, BlockOf(VideoInfo2(8, 8, 0, 0, 0), 6)),
         6, 112},
        {"MPEG-1 sequence header", TypeWithBlock(MEDIATYPE_Video, FORMAT_MPEGVideo, mpeg1Block), 12,
         static_cast<ptrdiff_t>(mpeg1Sequence)},
        {"MPEG-1 sequence header beyond the block", TypeWithBlock(MEDIATYPE_Video, FORMAT_MPEGVideo, mpeg1Short), 12,
         static_cast<ptrdiff_t>(mpeg1Sequence)},
        {"MPEG-2 without sequence header", TypeWithBlock(MEDIATYPE_Video, FORMAT_MPEG2Video, BlockOf(mpeg2)), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.size, c.type.GetExtraFormatSize());
        if (c.dataOffset < 0)
            EXPECT_EQ(nullptr, c.type.GetExtraFormatData());
        else
            EXPECT_EQ(c.type.pbFormat + c.dataOffset, c.type.GetExtraFormatData());
    }

    // Under another major type the size still answers for the video blocks, the data does not.
    const CTQMediaType stream = TypeWithBlock(MEDIATYPE_Stream, FORMAT_VideoInfo, BlockOf(VideoInfo(8, 8, 1), 8));
    EXPECT_EQ(8u, stream.GetExtraFormatSize());
    EXPECT_EQ(nullptr, stream.GetExtraFormatData());
}

// Two notions of audio are kept apart: GetWaveFormatEx answers for MEDIATYPE_Audio alone, while
// IsAudioMajorType also accepts MEDIATYPE_SecondAudio. Code that uses the second as a guard must
// still check the first for null.
TEST(MediaType, TheWaveFormatIsReadOnlyUnderTheAudioMajorType)
{
    const WAVEFORMATEX wave{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    const CTQMediaType audio = TypeWithBlock(MEDIATYPE_Audio, FORMAT_WaveFormatEx, BlockOf(wave));
    ASSERT_NE(nullptr, audio.GetWaveFormatEx());
    EXPECT_EQ(8000u, audio.GetWaveFormatEx()->nSamplesPerSec);
    EXPECT_TRUE(audio.IsAudio());
    EXPECT_EQ(nullptr, TypeWithBlock(MEDIATYPE_SecondAudio, FORMAT_WaveFormatEx, BlockOf(wave)).GetWaveFormatEx());
    // A bare WAVEFORMAT (no cbSize) is too short to be read as a WAVEFORMATEX.
    EXPECT_EQ(nullptr,
              TypeWithBlock(MEDIATYPE_Audio, FORMAT_WaveFormatEx, std::vector<BYTE>(14, 1)).GetWaveFormatEx());
    EXPECT_TRUE(IsAudioMajorType(MEDIATYPE_Audio));
    EXPECT_TRUE(IsAudioMajorType(MEDIATYPE_SecondAudio));
    EXPECT_FALSE(IsAudioMajorType(MEDIATYPE_Video));
}
