#pragma once
// What the source stand-ins (disc sources, the stream-select splitter) deliver: a small text
// document that names the streams, one line each, which a test writes into the file it has the
// source load. The source stand-ins read it; a file that does not begin with the first line
// below gets the module's default streams.
//
//     ZUVO stand-in media
//     seconds=2 keyframes=0.5 seeking=yes
//     video subtype=YUY2 size=320x240 fps=25 format=vih2 aspect=4:3 interlace=1 id=224
//     audio rate=48000 channels=2 bits=24 id=128 pcm16=yes
//     subpicture id=32
//
// seconds: length of every stream; keyframes: seeks start at a multiple of this (0: anywhere);
// seeking=no: the pins answer no IMediaSeeking; pcm16=yes: an audio pin also connects as 16-bit PCM. Video subtypes: YUY2, YV12, RGB24, RGB32,
// RGB565, MPG2 (MPEG-2 video, which the decoder stand-in takes); fps=0 leaves AvgTimePerFrame 0.
// Shared by the stand-in modules and the tests, so both read one format.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace standin {

enum class StreamKind { Video, Audio, Subpicture };

struct StreamDescription {
    StreamKind kind = StreamKind::Video;
    // Video.
    std::string subtype = "YUY2";
    long width = 160;
    long height = 120;
    double fps = 25.0;
    bool videoInfo2 = false;
    DWORD aspectX = 0;
    DWORD aspectY = 0;
    DWORD interlaceFlags = 0;
    // Audio.
    DWORD samplesPerSecond = 44100;
    WORD channels = 2;
    WORD bitsPerSample = 16;
    // Audio: the pin also delivers its audio as 16-bit PCM when the downstream pin asks for it
    // (as a decoder of more bits may), though it offers its own format only.
    bool pcm16OnRequest = false;
    // Any kind: the stream ID that IFennorStreamSelect reports; none when hasId is false.
    bool hasId = false;
    DWORD id = 0;

    static StreamDescription Video(const char* subtype, long width, long height, double fps)
    {
        StreamDescription s;
        s.subtype = subtype;
        s.width = width;
        s.height = height;
        s.fps = fps;
        return s;
    }
    static StreamDescription Audio(DWORD rate, WORD channels, WORD bits)
    {
        StreamDescription s;
        s.kind = StreamKind::Audio;
        s.samplesPerSecond = rate;
        s.channels = channels;
        s.bitsPerSample = bits;
        return s;
    }
    static StreamDescription Subpicture(DWORD id)
    {
        StreamDescription s;
        s.kind = StreamKind::Subpicture;
        return s.WithId(id);
    }
    StreamDescription WithId(DWORD streamId) const
    {
        StreamDescription s = *this;
        s.hasId = true;
        s.id = streamId;
        return s;
    }
    StreamDescription With16BitsOnRequest() const
    {
        StreamDescription s = *this;
        s.pcm16OnRequest = true;
        return s;
    }
    StreamDescription WithVideoInfo2(DWORD x, DWORD y, DWORD interlace = 0) const
    {
        StreamDescription s = *this;
        s.videoInfo2 = true;
        s.aspectX = x;
        s.aspectY = y;
        s.interlaceFlags = interlace;
        return s;
    }
};

struct MediaDescription {
    double seconds = 1.0;
    double keyframes = 0.0;
    bool seeking = true;
    std::vector<StreamDescription> streams;

    static constexpr const char* kFirstLine = "ZUVO stand-in media";

    std::string ToText() const
    {
        std::ostringstream out;
        out << kFirstLine << "\n";
        out << "seconds=" << seconds << " keyframes=" << keyframes << " seeking=" << (seeking ? "yes" : "no") << "\n";
        for (const StreamDescription& s : streams) {
            switch (s.kind) {
            case StreamKind::Video:
                out << "video subtype=" << s.subtype << " size=" << s.width << "x" << s.height << " fps=" << s.fps;
                if (s.videoInfo2)
                    out << " format=vih2 aspect=" << s.aspectX << ":" << s.aspectY << " interlace=" << s.interlaceFlags;
                break;
            case StreamKind::Audio:
                out << "audio rate=" << s.samplesPerSecond << " channels=" << s.channels << " bits=" << s.bitsPerSample;
                if (s.pcm16OnRequest)
                    out << " pcm16=yes";
                break;
            case StreamKind::Subpicture:
                out << "subpicture";
                break;
            }
            if (s.hasId)
                out << " id=" << s.id;
            out << "\n";
        }
        return out.str();
    }

    std::vector<uint8_t> Bytes() const
    {
        const std::string text = ToText();
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    // False when the text is not such a document.
    static bool FromText(const std::string& text, MediaDescription* description)
    {
        std::istringstream in(text);
        std::string line;
        if (!std::getline(in, line) || line.compare(0, std::char_traits<char>::length(kFirstLine), kFirstLine) != 0)
            return false;
        MediaDescription result;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string word;
            if (!(words >> word))
                continue;
            StreamDescription stream;
            bool isStream = true;
            if (word == "video")
                stream.kind = StreamKind::Video;
            else if (word == "audio")
                stream.kind = StreamKind::Audio;
            else if (word == "subpicture")
                stream.kind = StreamKind::Subpicture;
            else
                isStream = false;
            if (!isStream)
                words.seekg(0);
            while (words >> word) {
                const size_t equals = word.find('=');
                if (equals == std::string::npos)
                    continue;
                const std::string key = word.substr(0, equals);
                const std::string value = word.substr(equals + 1);
                const char* v = value.c_str();
                if (!isStream) {
                    if (key == "seconds")
                        result.seconds = std::atof(v);
                    else if (key == "keyframes")
                        result.keyframes = std::atof(v);
                    else if (key == "seeking")
                        result.seeking = value != "no";
                } else if (key == "subtype") {
                    stream.subtype = value;
                } else if (key == "size") {
                    std::sscanf(v, "%ldx%ld", &stream.width, &stream.height);
                } else if (key == "fps") {
                    stream.fps = std::atof(v);
                } else if (key == "format") {
                    stream.videoInfo2 = value == "vih2";
                } else if (key == "aspect") {
                    unsigned long x = 0, y = 0;
                    std::sscanf(v, "%lu:%lu", &x, &y);
                    stream.aspectX = x;
                    stream.aspectY = y;
                } else if (key == "interlace") {
                    stream.interlaceFlags = std::strtoul(v, nullptr, 10);
                } else if (key == "rate") {
                    stream.samplesPerSecond = std::strtoul(v, nullptr, 10);
                } else if (key == "channels") {
                    stream.channels = static_cast<WORD>(std::atoi(v));
                } else if (key == "bits") {
                    stream.bitsPerSample = static_cast<WORD>(std::atoi(v));
                } else if (key == "pcm16") {
                    stream.pcm16OnRequest = value == "yes";
                } else if (key == "id") {
                    stream.hasId = true;
                    stream.id = std::strtoul(v, nullptr, 10);
                }
            }
            if (isStream)
                result.streams.push_back(stream);
        }
        *description = result;
        return true;
    }
};

}  // namespace standin
