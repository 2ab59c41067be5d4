#pragma once
// Test media made by the tests themselves: uncompressed AVI files (RGB24 or RGB32 video and/or PCM
// audio, interleaved, with an index) and PCM WAVE files, built in memory and written to temporary
// files that are deleted again.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mediafiles {

struct AviSpec {
    bool video = true;
    int width = 64;
    int height = 48;
    int bitsPerPixel = 24;  // 24 or 32
    int framesPerSecond = 25;
    int frames = 10;
    // The video stream's time base in units of videoScale / videoRate seconds per frame when
    // it is not 1 / framesPerSecond (0: that one), for lengths no whole frame rate gives.
    uint32_t videoScale = 0;
    uint32_t videoRate = 0;
    // Uncompressed RGB24 frames, or YV12 planes (width and height even).
    bool yv12 = false;
    bool audio = true;
    int samplesPerSecond = 8000;
    int channels = 1;
    int bitsPerSample = 16;
    // PCM streams of the format above, interleaved after the video.
    int audioStreams = 1;
};

struct WaveSpec {
    int samplesPerSecond = 8000;
    int channels = 1;
    int bitsPerSample = 16;
    int milliseconds = 500;
    // Silent MP3 frames (44,100 Hz stereo) instead of PCM; the PCM fields are not used then.
    bool mp3 = false;
};

namespace detail {

class Writer {
public:
    void U8(uint8_t value) { m_bytes.push_back(value); }
    void U16(uint16_t value)
    {
        U8(static_cast<uint8_t>(value));
        U8(static_cast<uint8_t>(value >> 8));
    }
    void U32(uint32_t value)
    {
        U16(static_cast<uint16_t>(value));
        U16(static_cast<uint16_t>(value >> 16));
    }
    void FourCC(const char* code) { m_bytes.insert(m_bytes.end(), code, code + 4); }
    void Bytes(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

    // Starts a chunk (or a RIFF / LIST with its form type) and returns the position of its size.
    size_t Begin(const char* id, const char* form = nullptr)
    {
        FourCC(id);
        size_t sizeAt = m_bytes.size();
        U32(0);
        if (form)
            FourCC(form);
        return sizeAt;
    }
    // Writes the chunk's size and pads it to an even length.
    void End(size_t sizeAt)
    {
        const uint32_t size = static_cast<uint32_t>(m_bytes.size() - sizeAt - 4);
        std::memcpy(&m_bytes[sizeAt], &size, 4);
        if (size & 1)
            U8(0);
    }
    size_t Position() const { return m_bytes.size(); }
    std::vector<uint8_t>& Data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

inline void WaveFormat(Writer& out, int samplesPerSecond, int channels, int bitsPerSample)
{
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    out.U16(1);  // WAVE_FORMAT_PCM
    out.U16(static_cast<uint16_t>(channels));
    out.U32(static_cast<uint32_t>(samplesPerSecond));
    out.U32(static_cast<uint32_t>(samplesPerSecond) * blockAlign);
    out.U16(blockAlign);
    out.U16(static_cast<uint16_t>(bitsPerSample));
}

// A quiet square wave, so that the samples are not all zero.
inline std::vector<uint8_t> PcmSamples(size_t samples, int channels, int bitsPerSample, size_t firstSample)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(samples * channels * bitsPerSample / 8);
    for (size_t i = 0; i < samples; ++i) {
        const bool high = ((firstSample + i) / 20) % 2 == 0;
        for (int c = 0; c < channels; ++c) {
            if (bitsPerSample == 8) {
                bytes.push_back(high ? 0x90 : 0x70);
            } else {
                // Little-endian, the value in the top 16 bits of wider samples.
                const int16_t value = high ? 1000 : -1000;
                for (int b = 16; b < bitsPerSample; b += 8)
                    bytes.push_back(0);
                bytes.push_back(static_cast<uint8_t>(value));
                bytes.push_back(static_cast<uint8_t>(value >> 8));
            }
        }
    }
    return bytes;
}

inline uint32_t VideoRowBytes(const AviSpec& spec)
{
    return (static_cast<uint32_t>(spec.width) * static_cast<uint32_t>(spec.bitsPerPixel / 8) + 3) & ~3u;
}

inline uint32_t VideoFrameBytes(const AviSpec& spec)
{
    if (spec.yv12)
        return static_cast<uint32_t>(spec.width) * static_cast<uint32_t>(spec.height) * 3 / 2;
    return VideoRowBytes(spec) * static_cast<uint32_t>(spec.height);
}

inline std::vector<uint8_t> VideoFrame(const AviSpec& spec, int frame)
{
    std::vector<uint8_t> bytes(VideoFrameBytes(spec));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + frame * 13);
    return bytes;
}

// One entry of an AVI index: the chunk's id, its offset from the movi list's form type, its size.
struct AviIndexEntry {
    char id[4];
    uint32_t offset;
    uint32_t size;
};

inline AviIndexEntry AviIndexOf(const char* id, uint32_t offset, uint32_t size)
{
    AviIndexEntry entry{};
    std::memcpy(entry.id, id, 4);
    entry.offset = offset;
    entry.size = size;
    return entry;
}

// The idx1 chunk of an AVI file, every chunk a key frame.
inline void AviIndex(Writer& out, const std::vector<AviIndexEntry>& index)
{
    size_t idx1 = out.Begin("idx1");
    for (const AviIndexEntry& entry : index) {
        out.Bytes(std::vector<uint8_t>(entry.id, entry.id + 4));
        out.U32(0x10);  // AVIIF_KEYFRAME
        out.U32(entry.offset);
        out.U32(entry.size);
    }
    out.End(idx1);
}

}  // namespace detail

// Frame number `frame` of a generated AVI as the file holds it: a bottom-up DIB, rows of
// VideoRowBytes bytes, blue, green, red (and an unused fourth byte at 32 bits) per pixel.
inline std::vector<uint8_t> AviVideoFrame(const AviSpec& spec, int frame)
{
    return detail::VideoFrame(spec, frame);
}

inline uint32_t AviVideoRowBytes(const AviSpec& spec)
{
    return detail::VideoRowBytes(spec);
}

// Audio sample frames per video frame (or per chunk in an audio-only file).
inline size_t AviAudioSamplesPerChunk(const AviSpec& spec)
{
    return static_cast<size_t>(spec.samplesPerSecond / spec.framesPerSecond);
}

inline std::vector<uint8_t> BuildAvi(const AviSpec& spec)
{
    using detail::Writer;
    Writer out;
    const int audioStreams = spec.audio ? spec.audioStreams : 0;
    const int streams = (spec.video ? 1 : 0) + audioStreams;
    const uint32_t frameBytes = spec.video ? detail::VideoFrameBytes(spec) : 0;
    const uint16_t blockAlign = static_cast<uint16_t>(spec.channels * spec.bitsPerSample / 8);
    const size_t samplesPerChunk = AviAudioSamplesPerChunk(spec);
    const uint32_t audioChunkBytes = static_cast<uint32_t>(samplesPerChunk * blockAlign);
    const uint32_t microSecondsPerFrame = static_cast<uint32_t>(1000000 / spec.framesPerSecond);

    size_t riff = out.Begin("RIFF", "AVI ");
    size_t hdrl = out.Begin("LIST", "hdrl");
    size_t avih = out.Begin("avih");
    out.U32(microSecondsPerFrame);
    out.U32(static_cast<uint32_t>((frameBytes + audioChunkBytes * audioStreams) * spec.framesPerSecond));
    out.U32(0);
    out.U32(0x10 | 0x100);  // AVIF_HASINDEX | AVIF_ISINTERLEAVED
    out.U32(static_cast<uint32_t>(spec.frames));
    out.U32(0);
    out.U32(static_cast<uint32_t>(streams));
    out.U32(frameBytes + audioChunkBytes + 16);
    out.U32(static_cast<uint32_t>(spec.video ? spec.width : 0));
    out.U32(static_cast<uint32_t>(spec.video ? spec.height : 0));
    for (int i = 0; i < 4; ++i)
        out.U32(0);
    out.End(avih);

    if (spec.video) {
        size_t strl = out.Begin("LIST", "strl");
        size_t strh = out.Begin("strh");
        out.FourCC("vids");
        out.FourCC(spec.yv12 ? "YV12" : "DIB ");
        out.U32(0);
        out.U16(0);
        out.U16(0);
        out.U32(0);
        out.U32(spec.videoScale ? spec.videoScale : 1);
        out.U32(spec.videoScale ? spec.videoRate : static_cast<uint32_t>(spec.framesPerSecond));
        out.U32(0);
        out.U32(static_cast<uint32_t>(spec.frames));
        out.U32(frameBytes);
        out.U32(0xFFFFFFFFu);
        out.U32(frameBytes);
        out.U16(0);
        out.U16(0);
        out.U16(static_cast<uint16_t>(spec.width));
        out.U16(static_cast<uint16_t>(spec.height));
        out.End(strh);
        size_t strf = out.Begin("strf");
        out.U32(40);
        out.U32(static_cast<uint32_t>(spec.width));
        out.U32(static_cast<uint32_t>(spec.height));
        out.U16(1);
        if (spec.yv12) {
            out.U16(12);
            out.FourCC("YV12");
        } else {
            out.U16(static_cast<uint16_t>(spec.bitsPerPixel));
            out.U32(0);  // BI_RGB
        }
        out.U32(frameBytes);
        out.U32(0);
        out.U32(0);
        out.U32(0);
        out.U32(0);
        out.End(strf);
        out.End(strl);
    }
    for (int stream = 0; stream < audioStreams; ++stream) {
        size_t strl = out.Begin("LIST", "strl");
        size_t strh = out.Begin("strh");
        out.FourCC("auds");
        out.U32(0);
        out.U32(0);
        out.U16(0);
        out.U16(0);
        out.U32(0);
        out.U32(blockAlign);
        out.U32(static_cast<uint32_t>(spec.samplesPerSecond) * blockAlign);
        out.U32(0);
        out.U32(static_cast<uint32_t>(samplesPerChunk * spec.frames));
        out.U32(audioChunkBytes);
        out.U32(0xFFFFFFFFu);
        out.U32(blockAlign);
        out.U16(0);
        out.U16(0);
        out.U16(0);
        out.U16(0);
        out.End(strh);
        size_t strf = out.Begin("strf");
        detail::WaveFormat(out, spec.samplesPerSecond, spec.channels, spec.bitsPerSample);
        out.U16(0);  // cbSize
        out.End(strf);
        out.End(strl);
    }
    out.End(hdrl);

    std::vector<detail::AviIndexEntry> index;
    const char* videoId = "00db";
    std::vector<std::string> audioIds;
    for (int stream = 0; stream < audioStreams; ++stream) {
        const int number = stream + (spec.video ? 1 : 0);
        audioIds.push_back(std::string(1, static_cast<char>('0' + number / 10)) +
                           static_cast<char>('0' + number % 10) + "wb");
    }
    size_t movi = out.Begin("LIST", "movi");
    const size_t moviFourCC = movi + 4;
    for (int frame = 0; frame < spec.frames; ++frame) {
        if (spec.video) {
            index.push_back(detail::AviIndexOf(videoId, static_cast<uint32_t>(out.Position() - moviFourCC), frameBytes));
            size_t chunk = out.Begin(videoId);
            out.Bytes(detail::VideoFrame(spec, frame));
            out.End(chunk);
        }
        for (const std::string& audioId : audioIds) {
            index.push_back(
                detail::AviIndexOf(audioId.c_str(), static_cast<uint32_t>(out.Position() - moviFourCC), audioChunkBytes));
            size_t chunk = out.Begin(audioId.c_str());
            out.Bytes(detail::PcmSamples(samplesPerChunk, spec.channels, spec.bitsPerSample, frame * samplesPerChunk));
            out.End(chunk);
        }
    }
    out.End(movi);
    detail::AviIndex(out, index);
    out.End(riff);
    return std::move(out.Data());
}

inline std::vector<uint8_t> BuildWave(const WaveSpec& spec)
{
    detail::Writer out;
    const size_t samples = static_cast<size_t>(spec.samplesPerSecond) * spec.milliseconds / 1000;
    if (spec.mp3) {
        // Silent MPEG-1 layer III frames, 128 kbit/s at 44,100 Hz stereo, 1,152 samples each.
        const size_t frames = (static_cast<size_t>(44100) * spec.milliseconds / 1000 + 1151) / 1152;
        size_t riff = out.Begin("RIFF", "WAVE");
        size_t fmt = out.Begin("fmt ");
        out.U16(0x55);  // WAVE_FORMAT_MPEGLAYER3
        out.U16(2);
        out.U32(44100);
        out.U32(16000);
        out.U16(1);
        out.U16(0);
        out.U16(12);  // cbSize: the MPEGLAYER3WAVEFORMAT fields
        out.U16(1);   // MPEGLAYER3_ID_MPEG
        out.U32(2);   // MPEGLAYER3_FLAG_PADDINGOFF
        out.U16(417);
        out.U16(1);
        out.U16(1393);
        out.End(fmt);
        size_t data = out.Begin("data");
        for (size_t i = 0; i < frames; ++i) {
            std::vector<uint8_t> frame(417, 0);
            frame[0] = 0xFF;
            frame[1] = 0xFB;
            frame[2] = 0x90;
            frame[3] = 0x64;
            out.Bytes(frame);
        }
        out.End(data);
        out.End(riff);
        return std::move(out.Data());
    }
    size_t riff = out.Begin("RIFF", "WAVE");
    size_t fmt = out.Begin("fmt ");
    detail::WaveFormat(out, spec.samplesPerSecond, spec.channels, spec.bitsPerSample);
    out.End(fmt);
    size_t data = out.Begin("data");
    out.Bytes(detail::PcmSamples(samples, spec.channels, spec.bitsPerSample, 0));
    out.End(data);
    out.End(riff);
    return std::move(out.Data());
}

// A file in the temporary folder holding the given bytes, deleted when the object goes.
class TempMediaFile {
public:
    TempMediaFile(const std::vector<uint8_t>& bytes, const wchar_t* extension)
    {
        wchar_t folder[MAX_PATH] = {};
        wchar_t name[MAX_PATH] = {};
        if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"zmf", 0, name))
            return;
        // GetTempFileName made the file; it stays while the media file (with the wanted
        // extension added) lives, so that no other process gets the same name meanwhile.
        m_wsPlaceholder = name;
        std::wstring path = std::wstring(name) + extension;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        DWORD written = 0;
        const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        if (ok && written == bytes.size())
            m_wsPath = path;
        else
            DeleteFileW(path.c_str());
    }
    ~TempMediaFile()
    {
        if (!m_wsPath.empty())
            DeleteFileW(m_wsPath.c_str());
        if (!m_wsPlaceholder.empty())
            DeleteFileW(m_wsPlaceholder.c_str());
    }
    TempMediaFile(const TempMediaFile&) = delete;
    TempMediaFile& operator=(const TempMediaFile&) = delete;

    // Empty when the file could not be written.
    const std::wstring& Path() const { return m_wsPath; }
    bool Valid() const { return !m_wsPath.empty(); }

private:
    std::wstring m_wsPath;
    std::wstring m_wsPlaceholder;
};

inline std::unique_ptr<TempMediaFile> WriteAvi(const AviSpec& spec = AviSpec())
{
    return std::make_unique<TempMediaFile>(BuildAvi(spec), L".avi");
}

inline std::unique_ptr<TempMediaFile> WriteWave(const WaveSpec& spec = WaveSpec())
{
    return std::make_unique<TempMediaFile>(BuildWave(spec), L".wav");
}

}  // namespace mediafiles
