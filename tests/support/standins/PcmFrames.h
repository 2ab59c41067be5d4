#pragma once
// PCM as the audio stand-ins handle it: the format of a PCM media type (WAVE_FORMAT_PCM or
// WAVE_FORMAT_EXTENSIBLE with PCM samples; 8-bit unsigned, 16, 24 or 32-bit signed), test
// samples, and a converter of rate (nearest sample), channel count and sample size.
#include <windows.h>
#include <strmif.h>

#include <cstdint>

#include "baseclasses/MediaType.h"

namespace standin {

struct PcmFormat {
    DWORD samplesPerSecond = 0;
    WORD channels = 0;
    WORD bitsPerSample = 0;
    WORD formatTag = 0;

    bool Valid() const;
    WORD BlockAlign() const { return static_cast<WORD>(channels * (bitsPerSample / 8)); }
};

// The format of an audio type; not Valid() when it is not PCM this file handles.
PcmFormat PcmFormatOf(const AM_MEDIA_TYPE& type);
// MEDIATYPE_Audio / PCM / WAVEFORMATEX (cbSize 0).
CMediaType PcmType(const PcmFormat& format);

// A quiet square wave, starting at sample frame `firstFrame` of the stream.
void FillPcm(const PcmFormat& format, BYTE* bytes, size_t frames, uint64_t firstFrame);

class PcmConverter {
public:
    void Reset(const PcmFormat& in, const PcmFormat& out);
    // Starts the stream again (after a seek): the rate conversion counts from here.
    void Restart();
    // The most bytes the conversion of inBytes can give.
    size_t MaxOutputBytes(size_t inBytes) const;
    // Converts whole input frames; returns the bytes written (at most capacity).
    size_t Convert(const BYTE* in, size_t inBytes, BYTE* out, size_t capacity);

private:
    PcmFormat m_in;
    PcmFormat m_out;
    uint64_t m_inFrames = 0;   // input frames consumed before the current buffer
    uint64_t m_outFrames = 0;  // output frames produced
};

}  // namespace standin
