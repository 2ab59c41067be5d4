// The description reporter of the built DLL, created as a host creates it: LoadLibrary,
// DllGetClassObject with the reporter's CLSID, then IZUVOMCLInfo.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <oleauto.h>

#include <memory>
#include <string>

#include "ModuleUnderTest.h"
#include "ZUVOMediaPlayer2.h"
#include "base/PSDOMXML.h"
#include "base/TextHelpers.h"
#include "com/MDCXMLDoc.h"
#include "TempFolder.h"

using Microsoft::WRL::ComPtr;

namespace {

// {8EA9074F-8E33-424C-90D0-F61668CB416F}
const CLSID kReporter = {0x8ea9074f, 0x8e33, 0x424c, {0x90, 0xd0, 0xf6, 0x16, 0x68, 0xcb, 0x41, 0x6f}};
// The IDs are written out here and not taken from the module, so a changed ID in the DLL makes the
// tests fail. The player and its library differ only in the last byte.
const CLSID kPlayer = {0xaaf76faa, 0xc9ae, 0x45ef, {0xbd, 0xbf, 0x62, 0xce, 0xd8, 0xab, 0x79, 0x01}};
const GUID kPlayerLibrary = {0xaaf76faa, 0xc9ae, 0x45ef, {0xbd, 0xbf, 0x62, 0xce, 0xd8, 0xab, 0x79, 0x00}};
const GUID kModuleId = {0xa5f6ffff, 0xaeb2, 0x4c1f, {0xad, 0x90, 0xac, 0x06, 0x27, 0x2b, 0xbf, 0x2a}};

// A BSTR comes from the COM string allocator and must go back through SysFreeString; delete would
// be wrong for it.
struct BstrFree {
    void operator()(BSTR text) const { SysFreeString(text); }
};
using Bstr = std::unique_ptr<OLECHAR, BstrFree>;

// Each character is cut to its low byte, so this suits ASCII text only: 0x0141 would become 0x41,
// the letter A. The length is passed in, so the text needs no terminator.
std::string Narrow(const wchar_t* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i)
        out += static_cast<char>(text[i]);
    return out;
}

// An empty result means an empty file or one that could not be opened. Only reading is shared, so
// the open also fails while another handle still has the file open for writing.
std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop.
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// Every test gets a reporter of its own from SetUp. The members are destroyed in reverse order, so
// the reporter is released while the module object still exists; keep module declared before it.
class ReporterHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test reads the reporter's text back into documents of its own.
        CMDCComComponentXMLDoc::EnsureClassesRegistered();
        ASSERT_NE(nullptr, module.Handle()) << "cannot load the module";
        getClassObject = module.Export<DllGetClassObjectFn>("DllGetClassObject");
        canUnloadNow = module.Export<DllCanUnloadNowFn>("DllCanUnloadNow");
        ASSERT_NE(nullptr, getClassObject);
        // The factory is released when SetUp returns. From then on the reporter is the only object
        // the fixture holds, which the lifetime test depends on.
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(S_OK, getClassObject(kReporter, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())));
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IZUVOMCLInfo, reinterpret_cast<void**>(reporter.GetAddressOf())));
    }

    // The string belongs to the caller and is freed here, after its characters have been copied. A
    // failed call gives an empty text.
    std::string Description()
    {
        BSTR raw = nullptr;
        EXPECT_EQ(S_OK, reporter->GetDescription(&raw, L"CMDCComComponentXMLDoc"));
        Bstr xml(raw);
        return xml ? Narrow(xml.get(), SysStringLen(xml.get())) : std::string();
    }

    LoadedModule module;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
    ComPtr<IZUVOMCLInfo> reporter;
};

}  // namespace

TEST_F(ReporterHost, DescribesTheBuiltInPlayerEntryOnly)
{
    const std::string text = Description();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    ASSERT_EQ(0u, text.rfind("<CMDCComComponentXMLDoc ", 0)) << text;
    EXPECT_EQ(std::string::npos, text.find('\n'));
    // The reporter describes the built-in entries, not the table it is appended to.
    EXPECT_EQ(std::string::npos, text.find("8EA9074F")) << text;

    CPSDOM* loaded = nullptr;
    ASSERT_EQ(S_OK, LoadObjectFromXmlText(&loaded, text, "CMDCComComponentXMLDoc"));
    // The cast is not checked at run time; it relies on the load above having succeeded for this
    // very class name.
    std::unique_ptr<CMDCComComponentXMLDoc> doc(static_cast<CMDCComComponentXMLDoc*>(loaded));
    EXPECT_EQ(L"zuvomediaplayer2.dll", doc->m_wsModuleName);
    EXPECT_TRUE(IsEqualGUID(kModuleId, doc->m_guidModuleID));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, doc->m_guidID));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, doc->m_guidTypeLibID));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, doc->m_guidInterface));
    long count = 0;
    ASSERT_EQ(S_OK, doc->GetObjectCount(&count));
    ASSERT_EQ(1, count);
    // The object still belongs to the document, so it is not deleted here.
    auto* player = dynamic_cast<CMDCComObjectXMLDoc*>(doc->GetObject(0));
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(L"ZUVOMediaPlayer2Impl object", player->m_wsFriendlyName);
    // The name without a number is the version-independent one, and the .1 belongs to the
    // versioned ProgID.
    EXPECT_EQ(L"ZUVOMediaPlayer2Impl.object", player->m_wsVerIndProgID);
    EXPECT_EQ(L"ZUVOMediaPlayer2Impl.object.1", player->m_wsProgID);
    EXPECT_EQ(L"", player->m_wsAdditionalInformations);
    EXPECT_TRUE(IsEqualGUID(kPlayer, player->m_guidClassID));
    // The class ID and the object ID are both the CLSID of the player.
    EXPECT_TRUE(IsEqualGUID(kPlayer, player->m_guidObjectID));
    EXPECT_TRUE(IsEqualGUID(kPlayerLibrary, player->m_guidLibID));

    // The document written again from what was read gives the same text.
    std::string again;
    ASSERT_EQ(S_OK, SaveObjectToXmlText(again, doc.get()));
    EXPECT_EQ(text, again);
}

TEST_F(ReporterHost, RefusedRequests)
{
    // The name must match exactly: the list has a name in other case, another document class, a
    // trailing space, a longer name and an empty one.
    const wchar_t* wrongNames[] = {L"cmdccomcomponentxmldoc", L"CMDCComObjectXMLDoc", L"CMDCComComponentXMLDoc ",
                                   L"CMDCDshowFilterXMLDocModule", L""};
    TempFolder folder;
    const std::wstring path = folder.File(L"refused.xml");
    for (const wchar_t* name : wrongNames) {
        // The start value is no real string. It must be replaced by null even on refusal, or a
        // caller could free it.
        BSTR xml = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(E_INVALIDARG, reporter->GetDescription(&xml, name)) << Narrow(name, wcslen(name));
        EXPECT_EQ(nullptr, xml);
        EXPECT_EQ(E_INVALIDARG, reporter->SaveDescriptionToFile(name, path.c_str()));
    }
    // The name is tested before the file is created, so a refused request leaves no file behind.
    EXPECT_FALSE(FileExists(path.c_str()));

    BSTR xml = nullptr;
    EXPECT_EQ(E_POINTER, reporter->GetDescription(nullptr, L"CMDCComComponentXMLDoc"));
    EXPECT_EQ(E_POINTER, reporter->GetDescription(&xml, nullptr));
    EXPECT_EQ(E_POINTER, reporter->SaveDescriptionToFile(nullptr, path.c_str()));
    EXPECT_EQ(E_POINTER, reporter->SaveDescriptionToFile(L"CMDCComComponentXMLDoc", nullptr));
    // A file in a folder that does not exist cannot be created.
    EXPECT_EQ(E_FAIL, reporter->SaveDescriptionToFile(L"CMDCComComponentXMLDoc", folder.File(L"none\\x.xml").c_str()));
}

TEST_F(ReporterHost, SavedFileHoldsExactlyTheText)
{
    const std::string text = Description();
    TempFolder folder;
    // A longer file is there first: saving truncates it.
    const std::wstring path = folder.Write(L"description.xml", std::string(text.size() + 100, 'x'));
    // The first round replaces a longer file, and the second one a file of the same text. Saving
    // that appended would double the text in the second round.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(S_OK, reporter->SaveDescriptionToFile(L"CMDCComComponentXMLDoc", path.c_str()));
        EXPECT_EQ(text, ReadFileBytes(path));
    }
    // The file reads back as the document.
    CPSDOM* loaded = nullptr;
    ASSERT_EQ(S_OK, LoadObjectFromXmlFile(path.c_str(), &loaded));
    std::unique_ptr<CPSDOM> doc(loaded);
    EXPECT_EQ("CMDCComComponentXMLDoc", doc->GetObjectClassName());
}

TEST_F(ReporterHost, ComIdentityAndModuleLifetime)
{
    // As calls QueryInterface, so each successful call adds a reference that has to be released
    // before the module can be unloaded.
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, reporter.As(&unknown));
    ComPtr<IZUVOMCLInfo> again;
    ASSERT_EQ(S_OK, unknown.As(&again));
    // Going through IUnknown and back must lead to the same interface pointer.
    EXPECT_EQ(reporter.Get(), again.Get());
    ComPtr<IDispatch> dispatch;
    EXPECT_EQ(E_NOINTERFACE, unknown.As(&dispatch));
    EXPECT_EQ(E_POINTER, unknown->QueryInterface(IID_IZUVOMCLInfo, nullptr));

    EXPECT_EQ(S_FALSE, canUnloadNow());
    // All three pointers refer to one object, and the module is free only after the last of them
    // is reset.
    again.Reset();
    unknown.Reset();
    reporter.Reset();
    EXPECT_EQ(S_OK, canUnloadNow());
}
