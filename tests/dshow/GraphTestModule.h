#pragma once
// The filter module the graph tests hand to the component loader: it creates, for the CLSIDs
// below, a filter with one input pin; two tell themselves apart by the name they report before
// they join a graph, the third refuses to join one.
#include <windows.h>

namespace graphtest {

const wchar_t kTestModuleFile[] = L"zuvo_graph_testmodule.dll";

// Reports the one-character name "A".
// {5D0B40C4-2A57-4A86-9D6A-44B7C0E0A011}
const CLSID kShortNameClsid = {0x5d0b40c4, 0x2a57, 0x4a86, {0x9d, 0x6a, 0x44, 0xb7, 0xc0, 0xe0, 0xa0, 0x11}};
// Reports kOwnFilterName.
// {5D0B40C4-2A57-4A86-9D6A-44B7C0E0A012}
const CLSID kOwnNameClsid = {0x5d0b40c4, 0x2a57, 0x4a86, {0x9d, 0x6a, 0x44, 0xb7, 0xc0, 0xe0, 0xa0, 0x12}};

// Refuses to join any graph.
// {5D0B40C4-2A57-4A86-9D6A-44B7C0E0A013}
const CLSID kRefusingClsid = {0x5d0b40c4, 0x2a57, 0x4a86, {0x9d, 0x6a, 0x44, 0xb7, 0xc0, 0xe0, 0xa0, 0x13}};

const wchar_t kShortFilterName[] = L"A";
const wchar_t kOwnFilterName[] = L"Graph test filter";

}  // namespace graphtest
