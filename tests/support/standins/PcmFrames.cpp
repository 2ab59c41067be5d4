/*
 * Moves PCM samples between byte layouts through one common form, a signed 32-bit value with the
 * sample's bits at the top, so that any input size can be written as any output size. PcmFormatOf
 * and PcmType translate between media types and PcmFormat, and FillPcm makes test samples.
 * PcmConverter needs Reset with two valid formats before Convert. Its two frame counters run
 * across buffers, so a stream must be fed in order, with Restart at a break.
 */
#include "tests/support/standins/PcmFrames.h"

#include <mmreg.h>
#include <uuids.h>

#include <algorithm>

namespace standin {

namespace {

// {00000001-0000-0010-8000-00AA00389B71}, KSDATAFORMAT_SUBTYPE_PCM.
constexpr GUID kPcmSubFormat = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// One sample as a signed 32-bit value (the sample's bits in the high end).
int32_t ReadSample(const BYTE* p, WORD bits)
{
    // 8-bit PCM is unsigned with silence at 128, so the offset is taken off before scaling: byte
    // 131 becomes 3 << 24. The wider sizes are little-endian and already signed.
    switch (bits) {
    case 8:
        return (static_cast<int32_t>(p[0]) - 128) << 24;
    case 16:
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 24);
    case 24:
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                    static_cast<uint32_t>(p[2]) << 24);
    default:
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
}

// The inverse of ReadSample. A narrower size keeps just the top bits, cut off without rounding or
// dither: 0x12345678 is stored in 16 bits as 0x1234, bytes 34 12.
void WriteSample(BYTE* p, WORD bits, int32_t value)
{
    const uint32_t u = static_cast<uint32_t>(value);
    switch (bits) {
    case 8:
        p[0] = static_cast<BYTE>((value >> 24) + 128);
        break;
    case 16:
        p[0] = static_cast<BYTE>(u >> 16);
        p[1] = static_cast<BYTE>(u >> 24);
        break;
    case 24:
        p[0] = static_cast<BYTE>(u >> 8);
        p[1] = static_cast<BYTE>(u >> 16);
        p[2] = static_cast<BYTE>(u >> 24);
        break;
    default:
        p[0] = static_cast<BYTE>(u);
        p[1] = static_cast<BYTE>(u >> 8);
        p[2] = static_cast<BYTE>(u >> 16);
        p[3] = static_cast<BYTE>(u >> 24);
        break;
    }
}

}  // namespace

// A default PcmFormat fails here because its rate, channels and bits are zero, which is how
// PcmFormatOf reports failure.
bool PcmFormat::Valid() const
{
    const bool bitsOk = bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
    return bitsOk && channels >= 1 && channels <= 8 && samplesPerSecond > 0;
}

PcmFormat PcmFormatOf(const AM_MEDIA_TYPE& type)
{
    PcmFormat format;
    if (!IsEqualGUID(type.majortype, MEDIATYPE_Audio) || !IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) ||
        !type.pbFormat || type.cbFormat < sizeof(WAVEFORMATEX))
        return format;
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
    bool pcm = wave->wFormatTag == WAVE_FORMAT_PCM;
    // The larger structure is read only when the block is long enough to hold it; an extensible
    // tag on a shorter block leaves pcm false.
    if (wave->wFormatTag == WAVE_FORMAT_EXTENSIBLE && type.cbFormat >= sizeof(WAVEFORMATEXTENSIBLE))
        pcm = IsEqualGUID(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wave)->SubFormat, kPcmSubFormat) != 0;
    // Frames must be packed without padding, since the rest of the code steps by channels times
    // sample bytes. 16-bit stereo has to state a block of 4.
    if (!pcm || wave->nBlockAlign != wave->nChannels * (wave->wBitsPerSample / 8))
        return format;
    format.samplesPerSecond = wave->nSamplesPerSec;
    format.channels = wave->nChannels;
    format.bitsPerSample = wave->wBitsPerSample;
    format.formatTag = wave->wFormatTag;
    return format;
}

CMediaType PcmType(const PcmFormat& format)
{
    CMediaType type;
    type.SetType(MEDIATYPE_Audio);
    type.SetSubtype(MEDIASUBTYPE_PCM);
    type.SetFormatType(FORMAT_WaveFormatEx);
    auto* wave = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    // The tag is plain PCM even when format.formatTag says extensible. For 48000 Hz 16-bit stereo
    // the block is 4 bytes and the average rate 192000 bytes per second.
    if (wave) {
        wave->wFormatTag = WAVE_FORMAT_PCM;
        wave->nChannels = format.channels;
        wave->nSamplesPerSec = format.samplesPerSecond;
        wave->wBitsPerSample = format.bitsPerSample;
        wave->nBlockAlign = format.BlockAlign();
        wave->nAvgBytesPerSec = format.samplesPerSecond * format.BlockAlign();
    }
    type.SetSampleSize(format.BlockAlign());
    return type;
}

void FillPcm(const PcmFormat& format, BYTE* bytes, size_t frames, uint64_t firstFrame)
{
    const WORD sampleBytes = static_cast<WORD>(format.bitsPerSample / 8);
    for (size_t i = 0; i < frames; ++i) {
        // The level changes every 20 frames, a period of 40. Counting from firstFrame lets
        // consecutive buffers join without a jump in the wave.
        const bool high = ((firstFrame + i) / 20) % 2 == 0;
        // The factor 65536 puts 1000 into the upper 16 bits, so 16-bit samples read exactly 1000
        // or -1000, while 8-bit ones become 131 or 124.
        const int32_t value = (high ? 1000 : -1000) * 65536;
        for (WORD c = 0; c < format.channels; ++c, bytes += sampleBytes)
            WriteSample(bytes, format.bitsPerSample, value);
    }
}

void PcmConverter::Reset(const PcmFormat& in, const PcmFormat& out)
{
    m_in = in;
    m_out = out;
    Restart();
}

void PcmConverter::Restart()
{
    m_inFrames = 0;
    m_outFrames = 0;
}

size_t PcmConverter::MaxOutputBytes(size_t inBytes) const
{
    if (!m_in.Valid() || !m_out.Valid())
        return inBytes;
    const uint64_t frames = inBytes / m_in.BlockAlign();
    // The 2 spare frames cover the rounding at both ends of a buffer: 441 frames from 44100 to
    // 48000 Hz give 480, and room for 482 is reported.
    return static_cast<size_t>((frames * m_out.samplesPerSecond / m_in.samplesPerSecond + 2) * m_out.BlockAlign());
}

size_t PcmConverter::Convert(const BYTE* in, size_t inBytes, BYTE* out, size_t capacity)
{
    const WORD inAlign = m_in.BlockAlign();
    const WORD outAlign = m_out.BlockAlign();
    const uint64_t frames = inBytes / inAlign;
    const uint64_t end = m_inFrames + frames;
    size_t written = 0;
    while (written + outAlign <= capacity) {
        // The input frame under output frame m_outFrames: the nearest earlier one.
        const uint64_t source = m_outFrames * m_in.samplesPerSecond / m_out.samplesPerSecond;
        if (source >= end)
            break;
        // Convert counts all input as consumed even when the output was full, so output frames
        // that point into a past buffer are skipped to keep the timing.
        if (source < m_inFrames) {  // frames of an earlier buffer that did not fit
            ++m_outFrames;
            continue;
        }
        const BYTE* frame = in + (source - m_inFrames) * inAlign;
        for (WORD c = 0; c < m_out.channels; ++c) {
            int32_t value = 0;
            if (m_out.channels == 1 && m_in.channels >= 2) {
                // Mono output averages the first two input channels. Each is halved before the
                // addition, so the sum can't overflow 32 bits.
                value = ReadSample(frame, m_in.bitsPerSample) / 2 +
                        ReadSample(frame + m_in.bitsPerSample / 8, m_in.bitsPerSample) / 2;
            } else {
                // Output channels beyond the input's repeat its last one, so mono becomes two
                // equal channels in stereo.
                const WORD from = std::min<WORD>(c, static_cast<WORD>(m_in.channels - 1));
                value = ReadSample(frame + from * (m_in.bitsPerSample / 8), m_in.bitsPerSample);
            }
            WriteSample(out + written + c * (m_out.bitsPerSample / 8), m_out.bitsPerSample, value);
        }
        written += outAlign;
        ++m_outFrames;
    }
    m_inFrames = end;
    return written;
}

}  // namespace standin
