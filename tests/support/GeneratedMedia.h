#pragma once
// Compressed test media made at run time with the distribution's ffmpeg, in a temporary folder of
// the test's own that goes again with everything in it. Under Wine a Windows program starts a Unix
// program with CreateProcess, but gets no handle to wait for: each file is written under a
// temporary name by a shell and renamed when ffmpeg is done, and the test waits (with a
// time-out) for the final name.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace generatedmedia {

enum class Kind {
    MjpegMp3Avi,       // Motion JPEG video, MP3 audio, in AVI
    MsVideo1AdpcmAvi,  // MS Video 1 video, MS ADPCM audio, in AVI
    H264AacMp4,        // H.264 video, AAC audio, in MP4
    Matroska,          // MPEG-4 video, Vorbis audio, in Matroska
    Mp3,               // MP3 audio alone
    Wave,              // PCM audio alone, in WAVE
    TwoAudioStreams,   // H.264 video with two AAC streams (mono 440 Hz, stereo 880 Hz), in MP4
};

struct Medium {
    Kind kind;
    const char* name;  // for messages
    const wchar_t* file;
    bool video;
    int audioStreams;
    double seconds;
    const char* arguments;  // ffmpeg's inputs and encoders
};

// Every medium lasts two seconds; the video is 160 x 120 at 25 frames per second.
inline const std::vector<Medium>& AllMedia()
{
    static const std::vector<Medium> media = {
        {Kind::MjpegMp3Avi, "Motion JPEG + MP3 AVI", L"mjpeg-mp3.avi", true, 1, 2.0,
         "-f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440:sample_rate=22050 -t 2 "
         "-c:v mjpeg -q:v 5 -c:a libmp3lame -b:a 64k"},
        {Kind::MsVideo1AdpcmAvi, "MS Video 1 + MS ADPCM AVI", L"msvideo1-adpcm.avi", true, 1, 2.0,
         "-f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440:sample_rate=22050 -t 2 "
         "-c:v msvideo1 -c:a adpcm_ms"},
        {Kind::H264AacMp4, "H.264 + AAC MP4", L"h264-aac.mp4", true, 1, 2.0,
         "-f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440:sample_rate=22050 -t 2 "
         "-c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -b:a 64k"},
        {Kind::Matroska, "MPEG-4 + Vorbis Matroska", L"mpeg4-vorbis.mkv", true, 1, 2.0,
         "-f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440:sample_rate=22050 -t 2 "
         "-c:v mpeg4 -c:a libvorbis"},
        {Kind::Mp3, "MP3", L"sine.mp3", false, 1, 2.0,
         "-f lavfi -i sine=frequency=440:sample_rate=22050 -t 2 -c:a libmp3lame -b:a 64k"},
        {Kind::Wave, "PCM WAVE", L"sine.wav", false, 1, 2.0,
         "-f lavfi -i sine=frequency=440:sample_rate=22050 -t 2 -c:a pcm_s16le"},
        {Kind::TwoAudioStreams, "MP4 with two audio streams", L"two-audio.mp4", true, 2, 2.0,
         "-f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440:sample_rate=22050 "
         "-f lavfi -i sine=frequency=880:sample_rate=22050 -t 2 -map 0:v -map 1:a -map 2:a "
         "-c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -b:a 64k -ac:a:0 1 -ac:a:1 2"},
    };
    return media;
}

inline const Medium& Describe(Kind kind)
{
    for (const Medium& medium : AllMedia()) {
        if (medium.kind == kind)
            return medium;
    }
    return AllMedia().front();
}

// The Unix path that Wine maps a Windows path to; empty outside Wine.
inline std::string UnixPath(const std::wstring& windowsPath)
{
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return std::string();
    char* path = toUnix(windowsPath.c_str());
    if (!path)
        return std::string();
    std::string result(path);
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

// The generated media of one test program, made on first use of each.
class MediaSet {
public:
    static constexpr const wchar_t* kFfmpeg = L"Z:\\usr\\bin\\ffmpeg";

    MediaSet()
    {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        m_folder = std::wstring(base) + L"zuvo_media_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                   std::to_wstring(GetTickCount()) + L"\\";
        CreateDirectoryW(m_folder.c_str(), nullptr);
    }
    ~MediaSet()
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((m_folder + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((m_folder + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(m_folder.c_str());
    }
    MediaSet(const MediaSet&) = delete;
    MediaSet& operator=(const MediaSet&) = delete;

    // Starts making every medium at once; Path then waits for each.
    void MakeAll()
    {
        for (const Medium& medium : AllMedia())
            Start(medium.kind);
    }

    // The file of the medium, made now when it is not there yet; empty (with Error() telling why)
    // when it cannot be made within the time-out.
    std::wstring Path(Kind kind, DWORD timeoutMs = 60000)
    {
        auto known = m_made.find(kind);
        if (known != m_made.end())
            return known->second;
        if (!Start(kind))
            return std::wstring();
        const Medium& medium = Describe(kind);
        const std::wstring path = m_folder + medium.file;
        const DWORD start = GetTickCount();
        while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (GetTickCount() - start > timeoutMs) {
                m_error = std::string("ffmpeg did not make the ") + medium.name + " in time";
                return std::wstring();
            }
            Sleep(20);
        }
        m_made[kind] = path;
        return path;
    }

    const std::string& Error() const { return m_error; }

private:
    // Starts ffmpeg for the medium unless it was started before.
    bool Start(Kind kind)
    {
        if (m_started.count(kind))
            return true;
        const Medium& medium = Describe(kind);
        const std::wstring path = m_folder + medium.file;
        if (GetFileAttributesW(kFfmpeg) == INVALID_FILE_ATTRIBUTES) {
            m_error = "ffmpeg is not installed (scripts/setup.sh installs it)";
            return false;
        }
        const std::string target = UnixPath(path);
        if (target.empty()) {
            m_error = "no Unix path for the media folder";
            return false;
        }
        // Written under a temporary name and renamed when complete, so the final name appears only
        // for a whole file.
        const std::string partial = target + ".part";
        const std::string script = "/usr/bin/ffmpeg -nostdin -loglevel error -y " + std::string(medium.arguments) +
                                   " -f " + Format(medium.file) + " '" + partial + "' && mv '" + partial + "' '" +
                                   target + "'";
        std::wstring commandLine = L"sh -c \"" + Widen(script) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(L"Z:\\bin\\sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
            m_error = "the shell for ffmpeg could not be started";
            return false;
        }
        if (process.hThread)
            CloseHandle(process.hThread);
        if (process.hProcess)
            CloseHandle(process.hProcess);
        m_started[kind] = true;
        return true;
    }

    // ffmpeg's container name for the file's extension.
    static std::string Format(const std::wstring& file)
    {
        const std::wstring extension = file.substr(file.find_last_of(L'.') + 1);
        if (extension == L"avi")
            return "avi";
        if (extension == L"mp4")
            return "mp4";
        if (extension == L"mkv")
            return "matroska";
        if (extension == L"mp3")
            return "mp3";
        return "wav";
    }
    static std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    std::wstring m_folder;
    std::map<Kind, std::wstring> m_made;
    std::map<Kind, bool> m_started;
    std::string m_error;
};

}  // namespace generatedmedia
