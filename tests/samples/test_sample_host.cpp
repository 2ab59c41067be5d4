// The sample host as a developer runs it: a child process on the registered DLL, with media files
// this test writes on its command line; what it prints, its exit code, and the registration it
// leaves behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "MediaFiles.h"
#include "ModuleUnderTest.h"
#include "RegistryView.h"

namespace {

const char kProgId[] = "ZUVOMediaPlayer2Impl.object";
const char kClsidKey[] = "CLSID\\{AAF76FAA-C9AE-45EF-BDBF-62CED8AB7901}";

bool Registered()
{
    return KeyExists(std::string(kProgId) + "\\CLSID") && KeyExists(std::string(kClsidKey) + "\\InprocServer32");
}

// Runs the sample with the arguments; its exit code, and its lines without Wine's own diagnostics.
DWORD RunSample(const std::wstring& arguments, std::vector<std::string>* lines)
{
    return RunProgramForLines(L"\"" ZUVO_SAMPLE_HOST L"\" " + arguments, lines, 90000);
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The lines of one medium reduced to their kinds, runs of "OnProgress" as one; every progress
// line's position within the duration.
std::vector<std::string> EventKinds(const std::vector<std::string>& lines, double duration)
{
    const std::regex progress(R"(OnProgress (\d+\.\d\d) / (\d+\.\d\d))");
    std::vector<std::string> kinds;
    for (const std::string& line : lines) {
        std::smatch match;
        std::string kind = line.substr(0, line.find(' '));
        if (std::regex_match(line, match, progress)) {
            EXPECT_LE(std::stod(match[1]), std::stod(match[2])) << line;
            EXPECT_NEAR(duration, std::stod(match[2]), 0.05) << line;
        }
        if (kinds.empty() || kinds.back() != kind || kind != "OnProgress")
            kinds.push_back(kind);
    }
    return kinds;
}

class SampleHost : public ::testing::Test {
protected:
    // The suite registers the DLL unless it is registered already, and then unregisters it again.
    static void SetUpTestSuite()
    {
        s_registeredHere = !Registered();
        if (s_registeredHere) {
            ASSERT_EQ(0u, Regsvr32(L"/s"));
        }
    }
    static void TearDownTestSuite()
    {
        if (s_registeredHere)
            Regsvr32(L"/u /s");
    }

    // A second and a half of 64 x 48 video with sound, and a second and a half of sound.
    void SetUp() override
    {
        mediafiles::AviSpec video;
        video.frames = 38;
        m_video = mediafiles::WriteAvi(video);
        mediafiles::WaveSpec sound;
        sound.milliseconds = 1500;
        m_sound = mediafiles::WriteWave(sound);
        ASSERT_TRUE(m_video && m_sound);
    }
    std::wstring Media() const { return L"\"" + m_video->Path() + L"\" \"" + m_sound->Path() + L"\""; }

    static bool s_registeredHere;
    std::unique_ptr<mediafiles::TempMediaFile> m_video;
    std::unique_ptr<mediafiles::TempMediaFile> m_sound;
};

bool SampleHost::s_registeredHere = false;

}  // namespace

TEST_F(SampleHost, PlaysEachFileToItsEndPausingOnceWithEveryEvent)
{
    std::vector<std::string> lines;
    ASSERT_EQ(0u, RunSample(Media(), &lines)) << ::testing::PrintToString(lines);

    // Each medium: opened, started, paused half way, started again, played to its end.
    struct Medium {
        std::string opened;
        double duration;
    };
    const Medium media[] = {
        {"opened " + Narrow(m_video->Path()) + ", 1.52 seconds, video 64x48", 1.52},
        {"opened " + Narrow(m_sound->Path()) + ", 1.50 seconds, sound only", 1.5},
    };
    const std::vector<std::string> expected = {"opened", "OnStart", "OnProgress", "OnPause",
                                               "OnStart", "OnProgress", "OnStop"};
    size_t begin = 0;
    for (const Medium& medium : media) {
        SCOPED_TRACE(medium.opened);
        ASSERT_LT(begin, lines.size()) << ::testing::PrintToString(lines);
        EXPECT_EQ(medium.opened, lines[begin]);
        size_t end = begin + 1;
        while (end < lines.size() && lines[end].rfind("opened ", 0) != 0)
            ++end;
        const std::vector<std::string> part(lines.begin() + begin, lines.begin() + end);
        EXPECT_EQ(expected, EventKinds(part, medium.duration)) << ::testing::PrintToString(part);
        // Paused half way; stopped rewound.
        const auto pause = std::find(part.begin(), part.end(), "OnPause");
        ASSERT_NE(part.end(), pause);
        ASSERT_GE(part.size(), 2u);
        EXPECT_GE(std::stod(std::prev(pause)->substr(11)), medium.duration / 2) << *std::prev(pause);
        EXPECT_EQ(0u, part[part.size() - 2].rfind("OnProgress 0.00 / ", 0)) << part[part.size() - 2];
        begin = end;
    }
    EXPECT_EQ(lines.size(), begin);
}

TEST_F(SampleHost, LeavesAManualRegistrationInPlace)
{
    // As "Using the DLL" says: the developer registers the DLL, then runs the sample twice.
    ASSERT_EQ(0u, Regsvr32(L"/s"));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::string> lines;
        EXPECT_EQ(0u, RunSample(L"\"" + m_sound->Path() + L"\"", &lines)) << ::testing::PrintToString(lines);
        EXPECT_TRUE(Registered());
    }
}

TEST_F(SampleHost, SaysWhatKeepsItFromPlaying)
{
    struct Case {
        const char* name;
        std::wstring arguments;
        bool registered;
        DWORD code;
        std::string line;
    };
    const std::wstring missing = m_sound->Path() + L".missing.wav";
    const Case cases[] = {
        {"no file", L"", true, 2, "usage: sample_host MEDIAFILE..."},
        {"a file that is not there", L"\"" + missing + L"\"", true, 1, "opening " + Narrow(missing) + " failed: 0x"},
        {"the DLL not registered", Media(), false, 1,
         "the player is not registered (0x800401f3): register ZUVOMediaPlayer2.dll with regsvr32 first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.registered) {
            ASSERT_EQ(0u, Regsvr32(L"/u /s"));
        }
        std::vector<std::string> lines;
        const DWORD code = RunSample(c.arguments, &lines);
        if (!c.registered) {
            EXPECT_FALSE(Registered());
            ASSERT_EQ(0u, Regsvr32(L"/s"));
        }
        EXPECT_EQ(c.code, code);
        ASSERT_EQ(1u, lines.size()) << ::testing::PrintToString(lines);
        EXPECT_EQ(0u, lines[0].rfind(c.line, 0)) << lines[0];
    }
}
