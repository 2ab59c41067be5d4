/*
 * Turns the fixed knowledge of which filters open which file extensions into rows that are read by
 * index. The table constructor fills its vector once; the accessors then hand out references, so a
 * caller walks from a row to its extensions and its filter choices without copying. Such a
 * reference lives no longer than the table. An index outside a list yields an empty or marker
 * object held by the same instance, not an error.
 */
#include "player/FennorPlayerMediaDetectorFileKinds.h"

#include <uuids.h>

#include <utility>

#include "base/ZUVOFilterAliases.h"
#include "player/PlayerMediaDetector.h"

namespace {

// {1B544C20-FD0B-11CE-8C63-00AA0044B51E}
constexpr GUID kAviSplitter = {0x1b544c20, 0xfd0b, 0x11ce, {0x8c, 0x63, 0x00, 0xaa, 0x00, 0x44, 0xb5, 0x1e}};
// {4EB31670-9FC6-11CF-AF6E-00AA00B67A42}
constexpr GUID kDVSplitter = {0x4eb31670, 0x9fc6, 0x11cf, {0xaf, 0x6e, 0x00, 0xaa, 0x00, 0xb6, 0x7a, 0x42}};
// {D51BD5A1-7548-11CF-A520-0080C77EF58A}
constexpr GUID kWaveParser = {0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};
// {3AE86B20-7BE8-11D1-ABE6-00A0C905F375}
constexpr GUID kMpeg2Splitter = {0x3ae86b20, 0x7be8, 0x11d1, {0xab, 0xe6, 0x00, 0xa0, 0xc9, 0x05, 0xf3, 0x75}};
// {336475D0-942A-11CE-A870-00AA002FEAB5}
constexpr GUID kMpeg1Splitter = {0x336475d0, 0x942a, 0x11ce, {0xa8, 0x70, 0x00, 0xaa, 0x00, 0x2f, 0xea, 0xb5}};
// {149D2E01-C32E-4939-80F6-C07B81015A7A}
constexpr GUID kMatroskaSplitter = {0x149d2e01, 0xc32e, 0x4939, {0x80, 0xf6, 0xc0, 0x7b, 0x81, 0x01, 0x5a, 0x7a}};
// {F07E245F-5A1F-4D1E-8BFF-DC31D84A55AB}
constexpr GUID kOggSplitter1 = {0xf07e245f, 0x5a1f, 0x4d1e, {0x8b, 0xff, 0xdc, 0x31, 0xd8, 0x4a, 0x55, 0xab}};
// {C9361F5A-3282-4944-9899-6D99CDC5370B}
constexpr GUID kOggSplitter2 = {0xc9361f5a, 0x3282, 0x4944, {0x98, 0x99, 0x6d, 0x99, 0xcd, 0xc5, 0x37, 0x0b}};
// {187463A0-5BB7-11D3-ACBE-0080C75E246E}
constexpr GUID kWMAsfReader = {0x187463a0, 0x5bb7, 0x11d3, {0xac, 0xbe, 0x00, 0x80, 0xc7, 0x5e, 0x24, 0x6e}};
// {E206E4DE-A7EE-4A62-B3E9-4FBC8FE84C73}
constexpr GUID kQuickTimeSource1 = {0xe206e4de, 0xa7ee, 0x4a62, {0xb3, 0xe9, 0x4f, 0xbc, 0x8f, 0xe8, 0x4c, 0x73}};
// {E41C6AFE-738D-4A56-957C-C352F41B3275}
constexpr GUID kQuickTimeSource2 = {0xe41c6afe, 0x738d, 0x4a56, {0x95, 0x7c, 0xc3, 0x52, 0xf4, 0x1b, 0x32, 0x75}};
// {E21BE468-5C18-43EB-B0CC-DB93A847D769}
constexpr GUID kRealMediaSplitter = {0xe21be468, 0x5c18, 0x43eb, {0xb0, 0xcc, 0xdb, 0x93, 0xa8, 0x47, 0xd7, 0x69}};

}  // namespace

// The parameters are taken by value and moved into the members, so temporaries passed in are not
// copied a second time.
FileKindEntry::FileKindEntry(std::vector<std::wstring> extensions, const GUID& kind, std::vector<FilterChoice> choices)
    : vExtensions(std::move(extensions)), guidKind(kind), vChoices(std::move(choices))
{
}

const std::wstring& FileKindEntry::GetExtension(int index) const
{
    // The marker is upper case while the listed extensions are lower case, so an exact comparison
    // with a lower-case extension does not match it.
    if (index < 0 || index >= GetExtensionCount())
        return m_wsErrorExtension;
    return vExtensions[static_cast<size_t>(index)];
}

const FilterChoice& FileKindEntry::GetChoice(int index) const
{
    // The empty choice has GUID_NULL as its source, just like a real choice without a source
    // filter; only its empty filter list tells the two apart.
    if (index < 0 || index >= GetChoiceCount())
        return m_emptyChoice;
    return vChoices[static_cast<size_t>(index)];
}

CFennorFileKindTable::CFennorFileKindTable()
{
    using namespace ZUVOFilterAlias;
    const GUID async = CLSID_AsyncReader;
    const GUID none = GUID_NULL;
    // Row order matters: "vob" is in the MPEG row and again in the DVD row, so a search from index
    // 0 that stops at the first match gets GUID_NULL as its kind, not ZUVO_SOURCE_KIND_DVD. Choice
    // order matters too: "mpg" offers the aliased splitter before the two fixed MPEG splitters,
    // and "mov" has four choices with one candidate source each.
    m_vEntries = {
        {{L"avi", L"divx"}, GUID_NULL, {{async, {kAviSplitter, kDVSplitter}}}},
        {{L"wav", L"au", L"aiff", L"aifc"}, GUID_NULL, {{async, {kWaveParser}}}},
        {{L"mpeg", L"mpgx", L"mpg", L"mpe", L"mpm", L"vob", L"m1s", L"m2s", L"ts", L"mod",
          L"tod", L"vro", L"dvr", L"pvr", L"mts", L"m2ts", L"tp0", L"trp", L"ts4", L"mpgv",
          L"mpv", L"m1v", L"m2v", L"dat", L"mpga", L"mpa", L"m1a", L"m2a", L"mp2", L"mp3"},
         GUID_NULL,
         {{async, {ZUVOFilterAliasId(MpegSplitter)}}, {async, {kMpeg2Splitter}}, {async, {kMpeg1Splitter}}}},
        {{L"mp4", L"m4v", L"m4a", L"m4b", L"3gp", L"3gpp", L"3g2", L"m4p", L"m4r"}, GUID_NULL,
         {{none, {ZUVOFilterAliasId(Mp4Source)}}}},
        {{L"mkv", L"mka", L"mks"}, GUID_NULL, {{async, {kMatroskaSplitter}}}},
        {{L"cda"}, ZUVO_SOURCE_KIND_AUDIOCD, {{ZUVOFilterAliasId(AudioCDSource), {kWaveParser}}}},
        {{L"ogg", L"ogm"}, ZUVO_SOURCE_KIND_OGG,
         {{async, {kOggSplitter1}}, {async, {kOggSplitter2, ZUVOFilterAliasId(VorbisAudioDecoder)}}}},
        {{L"asf", L"wmv", L"wma"}, GUID_NULL, {{none, {kWMAsfReader}}}},
        {{L"qt", L"mov", L"hdmov"}, ZUVO_SOURCE_KIND_QUICKTIME,
         {{none, {ZUVOFilterAliasId(MovSource)}}, {none, {ZUVOFilterAliasId(Mp4Source)}}, {none, {kQuickTimeSource1}},
          {none, {kQuickTimeSource2}}}},
        {{L"rm", L"rv", L"rmvb", L"ra"}, GUID_NULL, {{async, {kRealMediaSplitter}}}},
        {{L"ifo", L"vob"}, ZUVO_SOURCE_KIND_DVD, {{none, {ZUVOFilterAliasId(DvdSource)}}}},
        {{L"flac"}, GUID_NULL, {{none, {ZUVOFilterAliasId(FlacSource)}}}},
        {{L"flv"}, ZUVO_SOURCE_KIND_FLV, {{async, {ZUVOFilterAliasId(FlvSplitter)}}}},
    };
}

const FileKindEntry& CFennorFileKindTable::GetEntry(int index) const
{
    // Thirteen rows make 0 to 12 valid; index 13 gives an entry with no extensions, no choices and
    // kind GUID_NULL, so loops over its lists do nothing.
    if (index < 0 || index >= GetCount())
        return m_emptyEntry;
    return m_vEntries[static_cast<size_t>(index)];
}
