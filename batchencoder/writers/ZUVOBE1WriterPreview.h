#pragma once
// The writer of a preview: it writes no file and creates no muxer and no encoder. Its Connect
// hands the decoded (and processed) video and audio of the job's connection to the preview
// player's two renderer wrappers, so that the job's first input file plays in the host's window.
//
// It takes every destination stream: one with codec settings gets its encoder stream as in the
// base writer (the preview reads only its direct-stream flag), one without settings is taken as
// a pass-through of the input's own stream (CreateStream answers S_OK for it), so that the
// encoder requests it of the source. The encoder hands over the video destination streams
// first, then the audio streams; the connection's entries of each kind follow that order.
//
// The renderer wrappers belong to the preview player; the writer uses them only in Connect and
// neither references nor frees them. The encoder deletes the writer before it lets the player's
// wrappers go (CFennorBatchEncoder::SetPreviewRenderers).
#include "batchencoder/writers/FennorBEBaseWriter.h"

class CZUVODSBCBaseAudioRenderer;
class CZUVODSBCEnhancedVideoRenderer;

class CZUVOBE1WriterPreview : public CFennorBEBaseWriter {
public:
    CZUVOBE1WriterPreview(CZUVODSBaseObject* parent, HRESULT* result, CZUVODSBCBaseAudioRenderer* audioRenderer,
                          CZUVODSBCEnhancedVideoRenderer* videoRenderer);

    void Reset() override;
    // The base's answer for a destination stream with codec settings; S_OK (a pass-through) for
    // one without.
    HRESULT CreateStream(CPSDOM* destStream) override;
    // S_OK; the settings are not looked at (null included) and no copy is kept.
    HRESULT SetFileFormatSettings(CPSDOM* settings) override;
    // Connection video stream 0 to the video renderer wrapper, then the audio streams that are
    // not direct streams to the audio renderer wrapper. E_POINTER without connection,
    // E_INVALIDARG for a direct video stream outside pass 0, S_FALSE once connected. A failure
    // of the video connection, and of an audio stream the renderer cannot take, is reported and
    // returned; an audio stream the input does not have ends the audio part (the preview plays
    // what the input has).
    HRESULT Connect(IZUVOConnection* connection, long pass) override;
    // S_OK; no name is kept.
    HRESULT SetOutputFile(const wchar_t* fileName, DWORD mode) override;
    LONGLONG GetOutputSize() override;
    LONGLONG GetMuxerCounter() override;
    HRESULT OnJobFinished() override;
    HRESULT Validate() override;
    HRESULT NotifyMuxer() override;

    CZUVODSBCBaseAudioRenderer* GetAudioRenderer() const { return m_pAudioRenderer; }
    CZUVODSBCEnhancedVideoRenderer* GetVideoRenderer() const { return m_pVideoRenderer; }

private:
    // One destination stream the writer took, in the order the encoder handed them over.
    enum class TakenKind { Video, Audio, PassThrough };
    struct TakenStream {
        TakenKind kind;
        bool direct;
    };

    HRESULT ConnectVideo(IZUVOConnection* connection, long pass);
    HRESULT ConnectAudio(IZUVOConnection* connection);

    CZUVODSBCBaseAudioRenderer* m_pAudioRenderer;
    CZUVODSBCEnhancedVideoRenderer* m_pVideoRenderer;
    std::vector<TakenStream> m_vTaken;
};
