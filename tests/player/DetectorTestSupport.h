#pragma once
// Shared pieces of the media detector tests: a detector held by reference and the stand-in
// sibling modules' folder on the loader's search paths, with the shared temporary folder.
#include <windows.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SiblingModules.h"
#include "TempFolder.h"
#include "com/ZUVOMCLManager.h"
#include "player/FennorPlayerMediaDetector.h"
#include "player/PlayerMediaDetector.h"

namespace detectortest {

using Microsoft::WRL::ComPtr;

inline ComPtr<IPlayerMediaAnalyzer> NewDetector()
{
    ComPtr<IPlayerMediaAnalyzer> analyzer;
    EXPECT_EQ(S_OK, CreatePlayerMediaDetector(analyzer.GetAddressOf(), nullptr));
    return analyzer;
}

template <class Face>
ComPtr<Face> As(IUnknown* object)
{
    ComPtr<Face> face;
    EXPECT_EQ(S_OK, object->QueryInterface(__uuidof(Face), reinterpret_cast<void**>(face.GetAddressOf())));
    return face;
}

inline bool IsNull(const GUID& guid) { return IsEqualGUID(guid, GUID_NULL) != 0; }

// Every COM call of the tests runs in a single-threaded apartment of the test thread.
class ComTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

}  // namespace detectortest
