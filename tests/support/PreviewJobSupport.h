/*
 * Builds a small batch encoder job from a JobSpec and turns it into XML. BuildJob assembles the
 * object tree; JobText and WriteJobFile each build a fresh job, serialise it with
 * SaveObjectToXmlText and pass it on as a wide string or as bytes on disk. Failed steps in
 * building are reported through non-fatal gtest expectations, so the code runs on after them and
 * the caller still gets a job.
 */
#pragma once
// Job documents of the preview suites: one input file with one segment, a Motion JPEG video
// destination stream and a PCM audio destination stream at another rate than the file's, saved
// as text or written to a file of a temporary folder.
#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "base/PSDOMXML.h"
#include "batchencoder/job/FennorBEJobEntry.h"
#include "batchencoder/job/RegisterBatchEncoderClasses.h"
#include "settings/FennorBECmEnumerations.h"
#include "settings/FennorBECmFileFormatSettings.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/audio/FennorBECmAudioSettings.h"
#include "settings/video/FennorBECmVideoSettings.h"

namespace previewjob {

constexpr LONGLONG kSecond = 10000000;

template <class T>
void AddTo(CPSPropertiesVectorImpl& vector, std::unique_ptr<T> item)
{
    // The unique_ptr keeps the item until AddItem returns, then gives it up, so that it does not
    // delete an object the vector now points to.
    EXPECT_EQ(S_OK, vector.AddItem(item.get()));
    item.release();
}

// The streams of the job: video (Motion JPEG settings) and audio (PCM at audioRate), each only
// when asked for.
struct JobSpec {
    std::wstring input;
    // Both times go unchanged into the segment's rtStart and rtStop.
    LONGLONG start = -1;
    LONGLONG stop = -1;
    bool video = true;
    bool audio = true;
    // Must be one of the rates the PCM encoder lists, or BuildJob reports a test failure.
    long audioRate = 22050;
};

inline std::wstring Wide(const std::string& utf8)
{
    // MultiByteToWideChar fails on a length of zero.
    if (utf8.empty())
        return std::wstring();
    // The first call only measures. With the byte count given, no terminator is counted: the two
    // UTF-8 bytes of "é" give a length of 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

inline std::unique_ptr<CFennorBEJobEntry> BuildJob(const JobSpec& spec)
{
    RegisterBatchEncoderClasses();
    auto job = std::make_unique<CFennorBEJobEntry>();
    job->m_sFileName = L"C:\\zuvo-preview\\never-written.avi";
    CFennorBECmFileFormatSettings format;
    EXPECT_EQ(S_OK, format.eContainerFormat.SelectByValue(FennorBEContainer::AVI));
    EXPECT_EQ(S_OK, job->m_FormatSettings.SetObject(&format));

    auto file = std::make_unique<CFennorBEOneFileSource>();
    file->sFileName = spec.input;
    auto segment = std::make_unique<CFennorBESourceSegment>();
    segment->rtStart = spec.start;
    segment->rtStop = spec.stop;
    // The segment goes in first, because file is null once it has been moved into the job.
    previewjob::AddTo(file->vInpSegments, std::move(segment));
    previewjob::AddTo(job->m_vSegments, std::move(file));

    if (spec.video) {
        CFennorBECmVideoSettings chooser;
        EXPECT_EQ(S_OK, chooser.SelectItem("CFennorBECmVideoSettingMJPEG", 0, PSMatchMode::ClassName));
        auto dest = std::make_unique<CFennorBEDestStream>();
        dest->lStreamID = 0;
        EXPECT_EQ(S_OK, dest->ocStreamSettings.SetObject(&chooser));
        previewjob::AddTo(job->m_vVideoStreams, std::move(dest));
    }
    if (spec.audio) {
        CFennorBECmAudioSettings chooser;
        EXPECT_EQ(S_OK, chooser.SelectItem("CFennorBECmAudioSettingsPCMEncoder", 0, PSMatchMode::ClassName));
        auto* pcm = dynamic_cast<CFennorBECmAudioSettingsPCMEncoder*>(chooser.GetActiveCodec());
        EXPECT_NE(nullptr, pcm);
        // EXPECT_NE does not stop the function, so a null pcm must still be kept out of here.
        if (pcm) {
            // The choice is an index, not a rate: in a list of 8000, 11025, 22050, the rate 22050
            // would set lUserChoice to 2.
            for (size_t i = 0; i < pcm->vSampletrate.vlValues.size(); ++i) {
                if (pcm->vSampletrate.vlValues[i] == spec.audioRate)
                    pcm->vSampletrate.lUserChoice = static_cast<long>(i);
            }
            EXPECT_EQ(spec.audioRate, pcm->vSampletrate.GetValue());
        }
        auto dest = std::make_unique<CFennorBEDestStream>();
        dest->lStreamID = -1;
        // Handed over only now, with the rate already chosen.
        EXPECT_EQ(S_OK, dest->ocStreamSettings.SetObject(&chooser));
        previewjob::AddTo(job->m_vAudioStreams, std::move(dest));
    }
    return job;
}

// The job document as a host hands it over.
inline std::wstring JobText(const JobSpec& spec)
{
    std::string text;
    // The temporary job lives until the save has returned, so the raw pointer stays valid.
    EXPECT_EQ(S_OK, SaveObjectToXmlText(text, BuildJob(spec).get()));
    return Wide(text);
}

// The job document written to path.
inline bool WriteJobFile(const JobSpec& spec, const std::wstring& path)
{
    std::string text;
    if (FAILED(SaveObjectToXmlText(text, BuildJob(spec).get())))
        return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // The text is written byte for byte, without the widening JobText does.
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    // Closed before returning, since the handle shares no access and would block a reader.
    CloseHandle(file);
    return ok && written == text.size();
}

}  // namespace previewjob
