// Audio CD tracks and DVD titles in the playback engine, with the stand-ins of the disc source
// modules: the range checks of track and title, the title, chapter and apply calls on the disc's
// selection interface, and the reconnection of the CD source's output after the selection.
#include "EngineTestSupport.h"

#include <string>

#include "com/SiblingInterfaces.h"
#include "com/ZUVOMCLManager.h"

namespace {

using namespace enginetest;

// The stand-ins' folder, as Wine maps the Unix path of the build to drive Z:.
std::wstring StandInFolder()
{
    std::wstring folder = L"Z:";
    for (char c : std::string(ZUVO_DISC_STANDINS))
        folder += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return folder;
}

// A folder of its own with the given files (relative names), removed again at the end.
class DiscFolder {
public:
    DiscFolder()
    {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        m_path = std::wstring(base) + L"zuvo_disc_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(GetTickCount()) + L"\\";
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~DiscFolder()
    {
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) {
            if (!DeleteFileW(it->c_str()))
                RemoveDirectoryW(it->c_str());
        }
        RemoveDirectoryW(m_path.c_str());
    }
    std::wstring Add(const std::wstring& name, const std::vector<uint8_t>& bytes)
    {
        const size_t slash = name.find(L'\\');
        if (slash != std::wstring::npos) {
            const std::wstring sub = m_path + name.substr(0, slash);
            if (CreateDirectoryW(sub.c_str(), nullptr))
                m_files.push_back(sub);
        }
        const std::wstring path = m_path + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE) {
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(file);
        }
        m_files.push_back(path);
        return path;
    }

private:
    std::wstring m_path;
    std::vector<std::wstring> m_files;
};

class EngineDiscs : public ::testing::Test {
protected:
    void SetUp() override
    {
        CZUVOMCLManager::Instance().RestoreDefaultSearchPaths();
        ASSERT_EQ(S_OK, CZUVOMCLManager::Instance().AddSearchPath(StandInFolder().c_str()));
    }
    void TearDown() override { CZUVOMCLManager::Instance().RestoreDefaultSearchPaths(); }

    // The title and chapter the disc source applied, read from its selection interface.
    static std::pair<long, long> Applied(IBaseFilter* disc)
    {
        ComPtr<IFennorDiscOpen> open;
        EXPECT_TRUE(disc && SUCCEEDED(disc->QueryInterface(IID_IFennorDiscOpen,
                                                           reinterpret_cast<void**>(open.GetAddressOf()))));
        long title = -2;
        long chapter = -2;
        if (open)
            EXPECT_EQ(S_OK, open->GetSelection(&title, &chapter));
        return {title, chapter};
    }

    ComScope m_com;
    HostWindow m_host;
};

}  // namespace

TEST_F(EngineDiscs, AudioCdTrackSelectsItsChapterAndReconnects)
{
    DiscFolder disc;
    mediafiles::WaveSpec spec;
    spec.milliseconds = 1000;
    const std::wstring track = disc.Add(L"Track03.cda", mediafiles::BuildWave(spec));

    struct Case {
        const char* what;
        long track;  // -2: opened as a file, the name picks the track
        HRESULT expected;
        long chapter;
    };
    const Case cases[] = {
        {"track 2", 2, S_OK, 2},
        {"the track of the file name", -2, S_OK, 2},
        {"no chapter", -1, S_OK, -1},
        {"the last track", 4, S_OK, 4},
        {"a track beyond the disc", 5, E_INVALIDARG, -1},
        {"far beyond", 70, E_INVALIDARG, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnginePtr engine = MakeEngine();
        ASSERT_EQ(S_OK, engine->SetPreviewOptions(m_host.Handle(), 0, 0, 0, 320, 240));
        const HRESULT hr = c.track == -2 ? engine->OpenFile(track.c_str()) : engine->OpenAudioCD(track.c_str(), c.track);
        EXPECT_EQ(c.expected, hr);
        ASSERT_NE(nullptr, engine->GetSourceFilter()) << "the CD source reads the track";
        EXPECT_EQ(c.expected == S_OK ? 0 : -1, Applied(engine->GetSourceFilter()).first);
        EXPECT_EQ(c.chapter, Applied(engine->GetSourceFilter()).second);
        if (c.expected == S_OK) {
            // The source's output was reconnected after the selection and plays into the renderer.
            EXPECT_TRUE(engine->AudioRenderer().IsConnected());
            LONGLONG length = -1;
            if (c.chapter >= 0) {
                ASSERT_EQ(S_OK, engine->GetDuration(&length));
                EXPECT_EQ(c.chapter * 10000000LL, length) << "the track's length comes from the disc";
            }
        }
        engine->Stop();
        engine->Close();
    }
}

TEST_F(EngineDiscs, DvdTitleIsCheckedSelectedAndApplied)
{
    DiscFolder disc;
    const std::wstring ifo = disc.Add(L"VIDEO_TS\\VIDEO_TS.IFO", std::vector<uint8_t>(2048, 0));
    struct Case {
        long title;
        bool inRange;
    };
    for (const Case& c : {Case{-1, false}, Case{3, false}, Case{1, true}, Case{0, true}}) {
        SCOPED_TRACE(testing::Message() << "title " << c.title);
        EnginePtr engine = MakeEngine();
        ASSERT_EQ(S_OK, engine->SetPreviewOptions(m_host.Handle(), 0, 0, 0, 320, 240));
        const HRESULT hr = engine->OpenDVD(ifo.c_str(), c.title);
        ASSERT_NE(nullptr, engine->GetSplitterFilter()) << "the DVD source reads the disc";
        if (!c.inRange) {
            // A title outside the disc never reaches the disc source.
            EXPECT_EQ(E_INVALIDARG, hr);
            EXPECT_EQ(-1, Applied(engine->GetSplitterFilter()).first);
        } else {
            // The stand-in's MPEG-2 video has no decoder here, so the open may end without a
            // stream; the selection was made and applied before that.
            EXPECT_TRUE(hr == S_OK || hr == E_INVALIDARG) << std::hex << hr;
            EXPECT_EQ(c.title, Applied(engine->GetSplitterFilter()).first);
            EXPECT_EQ(-1, Applied(engine->GetSplitterFilter()).second) << "a DVD selects no chapter";
        }
        engine->Stop();
        engine->Close();
    }
}
