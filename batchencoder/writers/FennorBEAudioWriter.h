#pragma once
// The writers of audio-only output. Neither sets an extension: the output file keeps the name
// the job gives it.
//
// The audio writer (containers 100 Mp3, 101 MPA, 102 OGG, 103 WMA, 104 Wave) writes the first
// audio stream of the job in one pass through the audio writer filter (filter alias ID 05,
// "ZUVO Audio Writer" in the graph). It tells the filter the output format, hands it the
// Windows Media Audio parameters when that format is chosen (the stream then brings the decoded
// audio, which the filter encodes), passes the job's media comment on as tags and reads the
// number of bytes written back.
//
// The FLAC writer (container 106) connects through the base algorithm into the sibling filter
// of alias 1B ("ZUVO FLAC Writer"), the file sink of the FLAC encoder's output, and reports the
// sink's position, counted in samples, in 100-ns units.
#include "batchencoder/writers/FennorBEBaseWriter.h"
#include "dshow/ZUVODSBCMediaType.h"

class CFennorBEAudioWriter : public CFennorBEBaseWriter {
public:
    CFennorBEAudioWriter(CZUVODSBaseObject* parent, HRESULT* result);

    // The base part, the muxer and its output format for the container code (E_NOTIMPL for a
    // code without one). A failure of the base part or of the muxer's creation resets the writer.
    HRESULT SetFileFormatSettings(CPSDOM* settings) override;
    // Pass 0 only (E_NOTIMPL for the passes of a two-pass job): the first audio stream, directly
    // or through its encoder stream, into the muxer's input 0.
    HRESULT Connect(IZUVOConnection* connection, long pass) override;
    // Each entry of the job's media comment as one tag (key cut to 19, value to 159 characters);
    // S_FALSE when the muxer takes no tags or the comment is empty.
    HRESULT SetMetadata(CFennorBEJobEntry* job) override;
    // The bytes the muxer has written, -1 when it cannot tell; that failure is written to the
    // log (once until the muxer answers again).
    LONGLONG GetOutputSize() override;
    LONGLONG GetMuxerCounter() override;
    // E_POINTER without a muxer; S_OK for exactly one audio stream, else E_FAIL.
    HRESULT Validate() override;

private:
    // Hands the muxer the Windows Media Audio parameters of the stream when that is the format.
    HRESULT PrepareMuxer(CFennorBEBaseAudioStream* stream);
};

class CFennorBEAudioWriterFLAC : public CFennorBEBaseWriter {
public:
    CFennorBEAudioWriterFLAC(CZUVODSBaseObject* parent, HRESULT* result);

    // The base part and the muxer; a failure of either resets the writer.
    HRESULT SetFileFormatSettings(CPSDOM* settings) override;
    // The base algorithm, then the sample rate of the FLAC stream into the muxer: S_OK when it
    // is known, S_FALSE when the connection carries no FLAC format with a rate above 99 (the
    // positions are then passed on unscaled).
    HRESULT Connect(IZUVOConnection* connection, long pass) override;
    // The base answer, the position converted from samples into 100-ns units.
    HRESULT GetProgress(LONGLONG* position, LONGLONG* duration) override;
    // E_POINTER without a muxer or a job; nothing is written.
    HRESULT SetMetadata(CFennorBEJobEntry* job) override;
    LONGLONG GetOutputSize() override;
    LONGLONG GetMuxerCounter() override;
    // E_POINTER without a muxer; S_OK for exactly one audio stream, else E_FAIL.
    HRESULT Validate() override;

    // 100-ns units per sample of the FLAC stream; -1.0 while unknown.
    double GetPositionFactor() const { return m_dPositionFactor; }

private:
    CTQMediaType m_mtInput;
    double m_dPositionFactor = -1.0;
};
