#pragma once
// Helpers of the job-model tests: the golden job built in code, saving and loading jobs, and the
// emptiness check that every failed load must leave.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DocumentTestSupport.h"
#include "base/PSDOMXML.h"
#include "batchencoder/job/FennorBEJobEntry.h"
#include "batchencoder/job/RegisterBatchEncoderClasses.h"
#include "settings/FennorBECmFileFormatSettings.h"
#include "settings/ZUVOVideoFilterSettingsDocs.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/video/FennorBECmVideoSettings.h"

// The whole job document text as UTF-16, as a host hands it over.
inline std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

// Appends item to vector, which then owns it.
template <class T>
T* Append(CPSPropertiesVectorImpl& vector, std::unique_ptr<T> item)
{
    T* raw = item.get();
    EXPECT_EQ(S_OK, vector.AddItem(raw));
    item.release();
    return raw;
}

inline std::unique_ptr<CFennorBESourceSegment> MakeSegment(LONGLONG start, LONGLONG stop)
{
    auto segment = std::make_unique<CFennorBESourceSegment>();
    segment->rtStart = start;
    segment->rtStop = stop;
    return segment;
}

// A chain filter of type with one zone holding document (a copy of it).
inline std::unique_ptr<CZUVOStreamProcessorFilter> MakeChainFilter(long type, const wchar_t* name, const CPSDOM& document)
{
    auto filter = std::make_unique<CZUVOStreamProcessorFilter>();
    filter->m_eFilterType = type;
    filter->m_wsName = name;
    filter->m_wsDescription = L"Stufe für " + std::wstring(name);
    auto zone = std::make_unique<CZUVOStreamProcessorFilterZone>();
    zone->m_rtStart = 0;
    zone->m_rtStop = 600000000;
    EXPECT_EQ(S_OK, zone->m_ocFormatSettings.SetObject(&document));
    Append(filter->m_vZones, std::move(zone));
    return filter;
}

// Two inputs (a media file with two segments and bookmarks, a DVD title), names outside ASCII,
// a video, an audio and a subpicture stream, a two-filter chain with rotator and enhancer
// documents, and file format settings with an audio and a video codec.
inline std::unique_ptr<CFennorBEJobEntry> BuildGoldenJob()
{
    RegisterBatchEncoderClasses();
    auto job = std::make_unique<CFennorBEJobEntry>();
    job->m_sFileName = L"C:\\Ausgabe\\Vidéo – Überblick Ωmega 日本.mp4";

    CFennorBECmFileFormatSettings format;
    EXPECT_EQ(S_OK, format.eContainerFormat.SelectByValue(FennorBEContainer::MP4));
    EXPECT_EQ(S_OK, format.m_CmAudio.SelectItem("CFennorBECmAudioSettingsAACEncoder", 0, PSMatchMode::ClassName));
    EXPECT_EQ(S_OK, format.m_CmVideo.SelectItem("CFennorBECmVideoSettingMJPEG", 0, PSMatchMode::ClassName));
    format.bTwoPassEncoding.value = true;
    EXPECT_EQ(S_OK, job->m_FormatSettings.SetObject(&format));

    auto movie = std::make_unique<CFennorBEOneFileSource>();
    movie->sFileName = L"D:\\Filme\\Ωmega – Straße.avi";
    movie->m_guidFileSource = {0xe436ebb5, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
    movie->m_guidSourceSplitter = {0x1b544c20, 0xfd0b, 0x11ce, {0x8c, 0x63, 0x00, 0xaa, 0x00, 0x44, 0xb5, 0x1e}};
    auto first = MakeSegment(0, 300000000);
    first->vBookmark = {0, 150000000, 299999999};
    first->cMetaArtist = "Artist & \"Band\"";
    first->cMetaTitle = "Title <one>";
    first->cMetaComment = "tabs\tand 'quotes'";
    first->dwType = 3;
    Append(movie->vInpSegments, std::move(first));
    auto second = MakeSegment(450000000, 900000000);
    second->vBookmark = {600000000};
    Append(movie->vInpSegments, std::move(second));
    Append(job->m_vSegments, std::move(movie));

    auto disc = std::make_unique<CFennorBEOneFileSource>();
    disc->sFileName = L"E:\\";
    disc->guidFileType = {0xbd40c5f0, 0xdd12, 0x49e6, {0x93, 0xb4, 0x55, 0x3f, 0x02, 0x5e, 0x4a, 0xe1}};
    disc->lTitle = 2;
    disc->lChapter = 0;
    Append(disc->vInpSegments, MakeSegment(100000000, 700000000));
    Append(job->m_vSegments, std::move(disc));

    auto video = std::make_unique<CFennorBEDestStream>();
    video->lStreamID = 0;
    CFennorBECmVideoSettings videoCodec;
    EXPECT_EQ(S_OK, videoCodec.SelectItem("CFennorBECmVideoSettingMJPEG", 0, PSMatchMode::ClassName));
    EXPECT_EQ(S_OK, video->ocStreamSettings.SetObject(&videoCodec));
    video->oStreamProcessor.m_eProcessingStreamType = 1;
    ZUVOVideoRotatorSettingsDoc rotator;
    rotator.eRotationMode = 2;
    rotator.eFillMode = 1;
    Append(video->oStreamProcessor.m_vFilters, MakeChainFilter(1003, L"Drehung ä", rotator));
    ZUVOVideoEnhancerSettingsDoc enhancer;
    enhancer.dwEnhancementStrength = 80;
    enhancer.bMakeAutoColorBalance = false;
    Append(video->oStreamProcessor.m_vFilters, MakeChainFilter(1001, L"Verbesserung é", enhancer));
    Append(job->m_vVideoStreams, std::move(video));

    auto audio = std::make_unique<CFennorBEDestStream>();
    audio->lStreamID = 1001;
    audio->bMixIntoVideoStream = true;
    CFennorBECmAudioSettingsAACEncoder aac;
    EXPECT_EQ(S_OK, audio->ocStreamSettings.SetObject(&aac));
    Append(job->m_vAudioStreams, std::move(audio));

    auto subpicture = std::make_unique<CFennorBEDestStream>();
    subpicture->lStreamID = 40;
    Append(job->m_vSubpictureStreams, std::move(subpicture));
    return job;
}

// Nothing left of an earlier job.
inline void ExpectEmptyJob(CFennorBEJobEntry& job)
{
    EXPECT_EQ(nullptr, job.GetFileName());
    EXPECT_EQ(nullptr, job.GetFormatSettings());
    EXPECT_EQ(0u, job.GetSourceCount());
    EXPECT_EQ(0u, job.GetVideoStreamCount());
    EXPECT_EQ(0u, job.GetAudioStreamCount());
    EXPECT_EQ(0u, job.GetSubpictureStreamCount());
    unsigned long comments = 99;
    EXPECT_EQ(S_OK, job.GetMediaComment().GetCount(&comments));
    EXPECT_EQ(0u, comments);
}
