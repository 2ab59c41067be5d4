// Job set-up of the batch encoder: taking a job into the queue and building, on the encoder's
// graph, the writer, the source and the processor that carry it out.
#include "batchencoder/engine/FennorBatchEncoder.h"

#include <wrl/client.h>

#include <cmath>
#include <cwchar>
#include <string>

#include "batchencoder/engine/FennorBEOutputName.h"
#include "com/ComBoundary.h"
#include "player/PlayerMediaDetector.h"
#include "settings/FennorBECmFileFormatSettings.h"

using Microsoft::WRL::ComPtr;

namespace {

// Counted in 100-ns units. It is also the shortest job or input that is taken, and the stop time
// below which a segment counts as having no stop of its own.
constexpr LONGLONG kOneSecond = 10000000;
// The settings object must report this class name and also be of that C++ type; AddJob's
// static_cast rests on both having been checked.
const char kFileFormatSettingsClass[] = "CFennorBECmFileFormatSettings";

double Seconds(LONGLONG units)
{
    return static_cast<double>(units) / static_cast<double>(kOneSecond);
}

// A stream duration in seconds as 100-ns units. The seconds came from a count of units, so the
// nearest unit is the one meant (0.96 s reads 9,599,999.99... units).
LONGLONG UnitsFromSeconds(double seconds)
{
    // Written as a negated test so that NaN ends here too, along with zero and negative values.
    // The result 0 is then refused by AnalyzeInput as too short.
    if (!(seconds > 0.0))
        return 0;
    const double units = seconds * static_cast<double>(kOneSecond);
    // The limit lies just below the largest LONGLONG (about 9.223e18). Beyond it llround would
    // have no defined result, so the value saturates instead.
    if (units >= 9.2e18)
        return 0x7FFFFFFFFFFFFFFFLL;
    return std::llround(units);
}

// Converts by the calling thread's ANSI code page. An empty text returns early because
// MultiByteToWideChar takes a length of 0 as an error; a failed conversion also gives an empty
// string.
std::wstring WideFromAnsi(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // The first call only measures. Since the byte count is passed explicitly, no terminator is
    // counted, and the string is sized to exactly the characters the second call writes.
    const int length = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// A copy of the fields of an input file that the detector and the sources need. A title or chapter
// of -1 means that none is chosen.
struct InputFile {
    std::wstring path;
    long title = -1;
    long chapter = -1;
    GUID fileType = GUID_NULL;
    GUID fileSource = GUID_NULL;
    GUID splitter = GUID_NULL;
    GUID splitter2 = GUID_NULL;
};

// All fields are copied under one hold of the file's lock, so they belong together, and the slow
// calls that use them later run without that lock.
InputFile ReadInputFile(CFennorBEOneFileSource* file)
{
    CAutoLock lock(file->m_lock);
    InputFile input;
    input.path = file->sFileName;
    input.title = file->lTitle;
    input.chapter = file->lChapter;
    input.fileType = file->guidFileType;
    input.fileSource = file->m_guidFileSource;
    input.splitter = file->m_guidSourceSplitter;
    input.splitter2 = file->m_guidSourceSplitter2;
    return input;
}

}  // namespace

// ---- AddJob

HRESULT CFennorBatchEncoder::AddJob(CFennorBEJobEntry* job)
{
    if (!job)
        return Fail(E_POINTER, "No job");
    return GuardCom([&]() -> HRESULT {
        // Held to the end of the method, through the media analysis as well, so a second AddJob
        // waits until this one has queued or refused its job.
        CAutoLock lock(m_csState);
        // State 12 has no named constant but closes the queue just as the running state does. A
        // new encoder (-1) and one whose run has ended (11) both take jobs.
        if (m_lRunState == 12 || m_lRunState == kRunStateRunning)
            return Fail(E_ACCESSDENIED, "A run is active: no job is added");
        const unsigned long inputs = job->GetSourceCount();
        if (inputs == 0)
            return Fail(E_INVALIDARG, "The job has no input file");
        // This holds in preview mode too, although the name itself is not checked there.
        if (!job->GetFileName())
            return Fail(E_INVALIDARG, "The job has no output file");
        // AnalyzeInput is called for input 0 and adjusts segment 0 only. A further input or
        // segment would enter the queue without a kind, filters or a checked stop time, so both
        // counts must be exactly 1.
        if (inputs > 1)
            return Fail(E_INVALIDARG, "The job has %lu input files; one is taken", inputs);
        CFennorBEOneFileSource* file = job->GetSource(0);
        if (!file)
            return E_POINTER;
        const unsigned long segments = file->GetSegmentCount();
        if (segments != 1)
            return Fail(E_INVALIDARG, "The input file has %lu segments; one is taken", segments);

        // Works on the caller's job and must come before the copy, which then carries the kind,
        // the CLSIDs and the adjusted segment. A job refused further down keeps the changes made
        // to it here.
        HRESULT hr = AnalyzeInput(file);
        if (FAILED(hr))
            return hr;
        // Read after the analysis, which may have moved the segment's start and stop. The analysis
        // tests the length of the whole input, while this tests the duration of the job.
        const LONGLONG duration = job->GetDuration();
        if (duration < kOneSecond)
            return Fail(E_INVALIDARG, "Too short job duration [%8.5f] sec.", Seconds(duration));

        // The record joins the queue once it is checked: a refusal, or an exception on the way,
        // leaves the queue as it was.
        auto record = std::make_unique<JobRecord>();
        hr = record->SetJob(job);
        if (FAILED(hr))
            return Fail(hr, "Can't copy the job");
        // The copy is checked rather than the caller's job, because the copy is what the run will
        // use.
        hr = CheckQueuedJob(record->GetJob());
        if (FAILED(hr))
            return hr;
        // The unchecked cast is valid only after CheckQueuedJob, which has refused missing
        // settings and settings of another class. Keep this order.
        auto* settings = static_cast<CFennorBECmFileFormatSettings*>(record->GetJob()->GetFormatSettings());
        if (settings->bTwoPassEncoding.value)
            record->EnableTwoPass();
        m_vQueue.push_back(std::move(record));
        return S_OK;
    });
}

// Runs the media detector over the input and writes what it finds back into the file object: kind,
// source filter, two splitters and the limits of segment 0. A failure on the way leaves the values
// already stored in place.
HRESULT CFennorBatchEncoder::AnalyzeInput(CFennorBEOneFileSource* file)
{
    ComPtr<IPlayerMediaAnalyzer> detector;
    HRESULT hr = CreatePlayerMediaDetector(detector.GetAddressOf(), nullptr);
    if (FAILED(hr))
        return Fail(hr, "Can't create the media detector");
    const InputFile input = ReadInputFile(file);
    hr = detector->Analyze(input.path.c_str(), 0);
    if (FAILED(hr))
        return Fail(hr, "Can't analyse the input file");

    GUID kind = GUID_NULL;
    hr = detector->GetSourceKind(&kind);
    if (FAILED(hr))
        return Fail(hr, "Can't get the kind of the input file");
    file->SetFileType(kind);
    GUID clsid = GUID_NULL;
    hr = detector->GetSourceFilterClsid(&clsid);
    if (FAILED(hr))
        return Fail(hr, "Can't get the source filter of the input file");
    file->SetFileSourceCLSID(clsid);
    // Cleared before each query, so that one that succeeds without giving a CLSID stores GUID_NULL
    // and not the filter of the query before.
    clsid = GUID_NULL;
    hr = detector->GetSplitterClsid(&clsid);
    if (FAILED(hr))
        return Fail(hr, "Can't get the splitter of the input file");
    file->SetSplitterCLSID(clsid);
    clsid = GUID_NULL;
    hr = detector->GetSubSplitterClsid(&clsid);
    if (FAILED(hr))
        return Fail(hr, "Can't get the second splitter of the input file");
    file->SetSplitter2CLSID(clsid);

    // Stays 0 whenever no length can be found, and the one-second test below then refuses the
    // input.
    LONGLONG length = 0;
    // Compared with S_OK because S_FALSE, the usual COM answer for no, would pass SUCCEEDED.
    if (detector->IsMediaFile() == S_OK) {
        ComPtr<IFennorSourceMediaInfo> info;
        hr = detector.As(&info);
        if (FAILED(hr))
            return hr;
        long videoStreams = 0;
        long audioStreams = 0;
        if (FAILED(info->GetVideoStreamCount(&videoStreams)))
            videoStreams = 0;
        // The first video stream decides the length even if an audio stream runs longer; audio is
        // asked only when there is no video or the video count fails. If the video stream's
        // information cannot be read, audio is not tried and the length stays 0.
        if (videoStreams > 0) {
            VIDEOSTREAMINFO stream{};
            if (SUCCEEDED(info->GetVideoStreamInfo(0, &stream)))
                length = UnitsFromSeconds(stream.dDuration);
        } else {
            if (FAILED(info->GetAudioStreamCount(&audioStreams)))
                audioStreams = 0;
            if (audioStreams <= 0)
                return E_INVALIDARG;
            AUDIOSTREAMINFO stream{};
            if (SUCCEEDED(info->GetAudioStreamInfo(0, &stream)))
                length = UnitsFromSeconds(stream.dDuration);
        }
    } else {
        const bool dvd = detector->IsDVD() == S_OK;
        // A DVD-VR disc, or a kind that is none of the four.
        if (!dvd && (detector->IsMVR() == S_OK || detector->IsAudioCD() != S_OK))
            return E_INVALIDARG;
        // A DVD title or chapter, or an audio CD track: the disc source answers the length.
        ComPtr<IPlayerDVDInfo> disc;
        hr = detector.As(&disc);
        if (FAILED(hr))
            return Fail(hr, "The media detector has no disc information");
        // A disc has no length without a title, and -1 is the value of a file for which none was
        // set.
        if (input.title < 0)
            return E_INVALIDARG;
        // A length the disc source cannot tell stays 0, and the input is refused as too short.
        if (input.chapter >= 0)
            hr = disc->GetChapterLength(input.title, input.chapter, 0, &length);
        else
            hr = disc->GetTitleLength(input.title, 0, &length, 0);
        if (FAILED(hr))
            length = 0;
    }
    // For example, 0.96 s is 9,600,000 units and is refused, while exactly 10,000,000 units pass.
    if (length < kOneSecond)
        return Fail(E_INVALIDARG, "Unsupported file length [%8.5f] sec.", Seconds(length));

    // The segment as the run takes it: from the start at the latest, to the end at the latest.
    CFennorBESourceSegment* segment = file->GetSegment(0);
    if (!segment)
        return Fail(E_POINTER, "The input file has no segment");
    CAutoLock lock(segment->m_lock);
    if (segment->rtStart < 0)
        segment->rtStart = 0;
    // A stop below one second is read as not set and becomes the end of the input. With a length
    // of 600,000,000 (60 s), a stop of 0 or of 5,000,000 becomes 600,000,000, one of 700,000,000
    // is cut to 600,000,000, and one of 300,000,000 stays.
    if (segment->rtStop < kOneSecond)
        segment->rtStop = length;
    else if (segment->rtStop > length)
        segment->rtStop = length;
    return S_OK;
}

// The last test before a job is queued: it proves the length, the class of the settings and, in
// conversion mode, the output name. AddJob and its cast depend on the settings part.
HRESULT CFennorBatchEncoder::CheckQueuedJob(CFennorBEJobEntry* copy)
{
    if (copy->GetDuration() <= 0)
        return Fail(E_INVALIDARG, "The queued job has no length");
    CPSDOM* settings = copy->GetFormatSettings();
    if (!settings)
        return Fail(E_FAIL, "The job has no file format settings");
    if (settings->GetObjectClassName() != kFileFormatSettingsClass ||
        !dynamic_cast<CFennorBECmFileFormatSettings*>(settings))
        return Fail(E_INVALIDARG, "File format settings of class %s", settings->GetObjectClassName().c_str());
    if (IsPreview())
        return S_OK;
    const wchar_t* outputName = copy->GetFileName();
    return CheckOutputName(copy, outputName ? outputName : L"");
}

// Keeps a conversion from writing over its own input and from using an extension that is not a
// plain one. It is applied when the job is queued, again when the writer is created, and once more
// to the name the writer finally chose.
HRESULT CFennorBatchEncoder::CheckOutputName(CFennorBEJobEntry* job, const std::wstring& outputName)
{
    if (auto* settings = dynamic_cast<CFennorBECmFileFormatSettings*>(job->GetFormatSettings())) {
        if (!IsPlainFileExtension(WideFromAnsi(settings->sFileExt.GetValue())))
            return Fail(E_INVALIDARG, "The file extension [%s] is not a plain extension",
                        settings->sFileExt.GetValue().c_str());
    }
    const unsigned long inputs = job->GetSourceCount();
    for (unsigned long i = 0; i < inputs; ++i) {
        CFennorBEOneFileSource* file = job->GetSource(i);
        if (file && IsSameFile(outputName, ReadInputFile(file).path))
            return Fail(E_INVALIDARG, "The output file is input file %lu of the job", i);
    }
    return S_OK;
}

// ---- CreateWriter

void CFennorBatchEncoder::DropWriter()
{
    // The writer, its requests and the list of video stream numbers describe one another and go
    // together. Requests left behind would be handed to the next source for streams that no writer
    // takes.
    m_pWriter.reset();
    m_requests.Clear();
    m_vVideoRequestStreams.clear();
}

// Picks a writer class, gives the writer the job's settings, adds the streams, then sets the
// output file and has the whole validated. The requests gathered on the way are what the source is
// opened with, so this comes before any source creator.
HRESULT CFennorBatchEncoder::CreateWriter(CFennorBEJobEntry* job)
{
    // Comes before any check, so that a refused job never leaves the writer of the job before it
    // in place.
    DropWriter();
    m_sWriterFailure.clear();
    if (!job)
        return Fail(E_POINTER, "No job");
    return GuardCom([&]() -> HRESULT {
        std::wstring outputName;
        {
            // The lock covers only the copying of the name; the calls into the settings and the
            // writer are made without it.
            CAutoLock lock(job->m_lock);
            outputName = job->m_sFileName;
        }
        if (outputName.size() < 2)
            return Fail(E_INVALIDARG, "The output file name is too short");
        CPSDOM* settingsObject = job->GetFormatSettings();
        if (!settingsObject)
            return Fail(E_POINTER, "The job has no file format settings");
        auto* settings = dynamic_cast<CFennorBECmFileFormatSettings*>(settingsObject);
        // Any job may be passed in, not only one that came through the queue, so the class is
        // proved here again before the settings are used.
        if (settingsObject->GetObjectClassName() != kFileFormatSettingsClass || !settings)
            return Fail(E_INVALIDARG, "File format settings of class %s", settingsObject->GetObjectClassName().c_str());
        HRESULT hr = S_OK;
        if (!IsPreview()) {
            hr = CheckOutputName(job, outputName);
            if (FAILED(hr))
                return hr;
        }

        // A preview has one fixed writer class, whatever container the job names. A conversion
        // looks the class up by container format; a format that was never chosen shows as a failed
        // status, and one without a writer as a null class.
        const FennorBEWriterClass* writerClass = nullptr;
        if (IsPreview()) {
            writerClass = &m_factory.previewWriter;
        } else {
            HRESULT status = S_OK;
            const long container = settings->eContainerFormat.GetValue(&status);
            if (FAILED(status))
                return Fail(E_INVALIDARG, "No container format is chosen");
            writerClass = m_factory.findContainerWriter ? m_factory.findContainerWriter(container) : nullptr;
            if (!writerClass)
                return Fail(E_NOTIMPL, "No writer for container format %ld", container);
        }
        if (!writerClass->create)
            return Fail(E_NOTIMPL, "The writer %s is not available", writerClass->className);
        FennorBEWriterArgs args;
        args.parent = this;
        // Both renderers are null in conversion mode, where SetPreviewRenderers is refused.
        args.audioRenderer = m_pPreviewAudio;
        args.videoRenderer = m_pPreviewVideo;
        // Creation can return an object together with a failure in hr. The smart pointer owns it
        // before either is tested, so a writer that could not start is destroyed on return.
        std::unique_ptr<CFennorBEBaseWriter> writer(writerClass->create(args, &hr));
        if (!writer)
            return Fail(E_OUTOFMEMORY, "Can't create the writer %s", writerClass->className);
        if (FAILED(hr))
            return Fail(hr, "The writer %s can't start", writerClass->className);

        hr = writer->SetFileFormatSettings(settings);
        if (SUCCEEDED(hr))
            hr = writer->SetChapters(job);
        if (SUCCEEDED(hr))
            hr = writer->SetMetadata(job);
        if (FAILED(hr)) {
            // A muxer that cannot be made is the loader's failure, with the module it names:
            // the job needs that module.
            std::string why;
            const HRESULT muxer = writer->GetMuxerFailure(&why);
            if (FAILED(muxer)) {
                m_sWriterFailure = why;
                return Fail(muxer, "The writer %s has no muxer: %s", writerClass->className, m_sWriterFailure.c_str());
            }
            // Fail is given the writer's own code for the message, while the caller gets
            // E_INVALIDARG: apart from a missing muxer, the fault is taken to lie in the job.
            Fail(hr, "The writer %s refuses the job's settings", writerClass->className);
            return E_INVALIDARG;
        }
        // Must happen before the streams are added, because AddStreamsToWriter works through
        // m_pWriter.
        m_pWriter = std::move(writer);

        hr = AddStreamsToWriter(job);
        if (FAILED(hr))
            return hr;

        hr = m_pWriter->SetOutputFile(outputName.c_str(), 0);
        // S_OK is demanded here and not mere success: S_FALSE from SetOutputFile skips Validate
        // and refuses the job, and S_FALSE from Validate refuses it too.
        if (hr == S_OK)
            hr = m_pWriter->Validate();
        if (hr != S_OK) {
            DropWriter();
            Fail(hr, "The writer %s can't carry the job", writerClass->className);
            return E_INVALIDARG;
        }
        // A second pass needs an encoder that keeps statistics from the first: refused here
        // rather than run broken.
        if (!IsPreview() && settings->bTwoPassEncoding.value && FAILED(m_pWriter->CheckTwoPass())) {
            DropWriter();
            m_sWriterFailure = "two passes need an MPEG-4, H.264 or FLV encoder";
            return Fail(E_INVALIDARG, "The writer %s can't carry the job: %s", writerClass->className,
                        m_sWriterFailure.c_str());
        }
        if (!IsPreview()) {
            // The writer may have given the name its own extension.
            std::wstring written;
            // The name checked earlier may not be the one written. If the input is movie.mpg and
            // the job's name is movie, the first check passes, but a writer that adds .mpg would
            // then write onto the input.
            if (SUCCEEDED(m_pWriter->GetCurrentFileName(&written)) && !written.empty()) {
                hr = CheckOutputName(job, written);
                if (FAILED(hr)) {
                    DropWriter();
                    return hr;
                }
            }
        }
        return S_OK;
    });
}

// Offers each destination stream to the writer and records a request to the source for those it
// takes: video first, then audio, then subpictures. For video and audio, a success other than S_OK
// means that the stream needs no request, which is not a failure.
HRESULT CFennorBatchEncoder::AddStreamsToWriter(CFennorBEJobEntry* job)
{
    // A stream the writer cannot create fails the job: a file without it would be reported as
    // converted.
    HRESULT hr = S_OK;
    // The video loop has no count and ends at the first null stream, while the audio and
    // subpicture loops run to a count and step over nulls.
    for (unsigned long i = 0;; ++i) {
        CFennorBEDestStream* dest = job->GetVideoStream(i);
        if (!dest)
            break;
        hr = m_pWriter->CreateStream(dest);
        if (FAILED(hr)) {
            DropWriter();
            return Fail(hr, "Can't create the encoder stream of video destination stream %lu", i);
        }
        if (hr == S_OK) {
            hr = AddVideoStream(dest, job);
            if (FAILED(hr))
                return hr;
            // Added only once the request has been made, so that entry n belongs to video request
            // n. If the writer answers S_FALSE for stream 1 of 0, 1 and 2, the list is 0, 2, and
            // the processor can still find the right destination streams.
            m_vVideoRequestStreams.push_back(i);
        }
    }
    const unsigned long audioStreams = job->GetAudioStreamCount();
    for (unsigned long i = 0; i < audioStreams; ++i) {
        CFennorBEDestStream* dest = job->GetAudioStream(i);
        if (!dest)
            continue;
        hr = m_pWriter->CreateStream(dest);
        if (FAILED(hr)) {
            DropWriter();
            return Fail(hr, "Can't create the encoder stream of audio destination stream %lu", i);
        }
        if (hr == S_OK) {
            hr = AddAudioStream(dest, job);
            if (FAILED(hr))
                return hr;
        }
    }
    const unsigned long subpictureStreams = job->GetSubpictureStreamCount();
    for (unsigned long i = 0; i < subpictureStreams; ++i) {
        CFennorBEDestStream* dest = job->GetSubpictureStream(i);
        if (!dest)
            continue;
        hr = m_pWriter->CreateStream(dest);
        if (FAILED(hr)) {
            // A subpicture stream with settings has no request anyway: it is left out, and said so.
            Fail(hr, "Subpicture destination stream %lu is left out", i);
            continue;
        }
        // Reached on every success, S_FALSE included, unlike the requests for video and audio.
        hr = AddSubpictureStream(dest, job);
        if (FAILED(hr))
            return hr;
    }
    // Not hr, which may still hold the failure of a subpicture stream that was left out.
    return S_OK;
}

// ---- Sources

HRESULT CFennorBatchEncoder::CreateDVDSource(CFennorBEOneFileSource* file, long pass, DWORD)
{
    return CreateSource(m_factory.dvdSource, file, pass);
}

HRESULT CFennorBatchEncoder::CreateMediaFileSource(CFennorBEOneFileSource* file, long pass, DWORD)
{
    return CreateSource(m_factory.mediaFileSource, file, pass);
}

HRESULT CFennorBatchEncoder::CreateAudioCDSource(CFennorBEOneFileSource* file, long pass, DWORD)
{
    return CreateSource(m_factory.audioCDSource, file, pass);
}

// Chooses by the kind that AnalyzeInput stored in the file. A null file falls through to the media
// file creator, which drops the open source and answers E_POINTER.
HRESULT CFennorBatchEncoder::CreateSourceForFile(CFennorBEOneFileSource* file, long pass)
{
    if (file && file->IsDVD())
        return CreateDVDSource(file, pass, 0);
    if (file && file->IsAudioCD())
        return CreateAudioCDSource(file, pass, 0);
    if (file && file->IsMVR()) {
        // The open source goes here as well, so that a refused input does not leave an earlier one
        // ready to be connected.
        m_pSource.reset();
        return Fail(E_INVALIDARG, "DVD-VR discs are not converted");
    }
    return CreateMediaFileSource(file, pass, 0);
}

// Passes 0 and 1 always build a new source, even for the path already open. Pass 2 never builds
// one: it restarts the source open on the same path, or fails if there is none.
HRESULT CFennorBatchEncoder::CreateSource(const FennorBESourceClass& sourceClass, CFennorBEOneFileSource* file,
                                          long pass)
{
    if (!file) {
        m_pSource.reset();
        return Fail(E_POINTER, "No input file");
    }
    return GuardCom([&]() -> HRESULT {
        const InputFile input = ReadInputFile(file);
        if (m_pSource && m_pSource->GetPath() == input.path) {
            // The second pass goes on with the source of the first.
            if (pass == 2) {
                const HRESULT restarted = m_pSource->Restart();
                if (FAILED(restarted))
                    return Fail(restarted, "Can't restart the source for the second pass");
                return S_OK;
            }
        } else if (pass == 2) {
            // Returns before the reset below, so a source open on another path stays as it is.
            return Fail(E_INVALIDARG, "The second pass has no open source of its input");
        }
        // The old source goes before the new one is made, so the two are never on the encoder's
        // graph together. Any failure from here on leaves the encoder without a source.
        m_pSource.reset();
        if (!sourceClass.create)
            return Fail(E_NOTIMPL, "The source %s is not available", sourceClass.className);
        HRESULT hr = S_OK;
        std::unique_ptr<CFennorBEBaseSource> source(sourceClass.create(this, &m_decoders, &hr));
        if (!source)
            return Fail(E_OUTOFMEMORY, "Can't create the source %s", sourceClass.className);
        if (FAILED(hr))
            return Fail(hr, "The source %s can't start", sourceClass.className);
        source->SetFilterCLSIDs(&input.fileType, &input.fileSource, &input.splitter, &input.splitter2);
        source->SetPreviewMode(IsPreview());
        hr = source->Open(input.path.c_str(), &m_requests, pass, input.title, input.chapter);
        if (FAILED(hr))
            return Fail(hr, "The source %s can't open its input", sourceClass.className);
        // Stored only after Open has succeeded; a source that failed to open is destroyed with the
        // local pointer.
        m_pSource = std::move(source);
        return S_OK;
    });
}

// ---- Processor and connection

HRESULT CFennorBatchEncoder::CreateProcessor(CFennorBEJobEntry* job, CFennorBEOneFileSource*,
                                             IZUVOConnection* sourceConnection, long pass)
{
    // The processor is built anew on every call, in the second pass too, whereas the source is
    // carried over from the first.
    m_pProcessor.reset();
    if (!m_factory.createProcessor)
        return Fail(E_NOTIMPL, "The video processor is not available");
    HRESULT hr = S_OK;
    std::unique_ptr<CFennorBEProcessor> processor(m_factory.createProcessor(this, &m_decoders, &hr));
    if (!processor)
        return Fail(E_OUTOFMEMORY, "Can't create the video processor");
    if (FAILED(hr))
        return Fail(hr, "The video processor can't start");
    // Kept before Build runs, so after a failed Build the processor still belongs to the encoder
    // and is released by the next call at the latest.
    m_pProcessor = std::move(processor);
    hr = m_pProcessor->Build(job, sourceConnection, pass, &m_vVideoRequestStreams);
    if (FAILED(hr))
        return Fail(hr, "Can't build the video processor");
    return S_OK;
}

// Joins the parts in the direction of the data: the source's connection feeds a new processor, and
// the processor's connection feeds the writer. CreateWriter and a source creator must have
// succeeded before.
HRESULT CFennorBatchEncoder::ConnectSegment(CFennorBEJobEntry* job, CFennorBEOneFileSource* file, long pass)
{
    if (!file)
        return Fail(E_POINTER, "No input file");
    if (!m_pSource || !m_pWriter)
        return Fail(E_POINTER, "No source or no writer to connect");
    HRESULT hr = CreateProcessor(job, file, m_pSource->GetConnection(), pass);
    if (FAILED(hr))
        return hr;
    hr = m_pWriter->Connect(m_pProcessor->GetConnection(), pass);
    if (FAILED(hr))
        return Fail(hr, "Can't connect the writer");
    return S_OK;
}
