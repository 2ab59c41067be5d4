/*
 * Lets one player drive interchangeable engines through a single abstract class of 38 pure virtual
 * slots, along with the state codes and the GUIDs that tell engines apart. One of the first three
 * slots opens a medium, the transport, seeking, sound, stream and video slots then work on it, and
 * Close ends its use. Results come back through out parameters and the HRESULT carries success or
 * failure, except that GetEngineType returns a GUID pointer directly. The interface holds no data,
 * so all state lives in the implementing engine.
 */
#pragma once
// The engine interface through which the media player drives the engine of the open medium: the
// playback engine for media files, audio CD tracks and DVD titles, or the batch encoder's preview
// engine for job documents. No IUnknown part and no reference count: the player owns the engine.
#include <windows.h>
#include <control.h>

// Engine state codes (slot 8).
enum : long {
    // Paused and running have the same values as DirectShow's State_Paused (1) and State_Running
    // (2), but stopped is 3 where State_Stopped is 0, so a FILTER_STATE cannot be passed on
    // unconverted.
    ZUVO_ENGINE_PAUSED = 1,
    ZUVO_ENGINE_RUNNING = 2,
    ZUVO_ENGINE_STOPPED = 3,
    ZUVO_ENGINE_OTHER = 4,
};

// {609D7532-BBCB-4C1B-8009-8E0AC28C9BDD}
inline constexpr GUID GUID_ZUVOEasyPlayerEngine = {
    0x609d7532, 0xbbcb, 0x4c1b, {0x80, 0x09, 0x8e, 0x0a, 0xc2, 0x8c, 0x9b, 0xdd}};
// {5F413677-C22B-47D0-B93F-1E00EFEB1AE0}
inline constexpr GUID GUID_ZUVOBE1PreviewPlayerEngine = {
    0x5f413677, 0xc22b, 0x47d0, {0xb9, 0x3f, 0x1e, 0x00, 0xef, 0xeb, 0x1a, 0xe0}};

// The number after each declaration is its zero-based place in the virtual table. Inserting,
// removing or reordering a method shifts every later slot, so callers and engines must be rebuilt
// together after such a change.
class IZUVOEasyPlayerBase {
public:
    virtual HRESULT OpenFile(const wchar_t* path) = 0;                              // 0
    virtual HRESULT OpenAudioCD(const wchar_t* path, long track) = 0;               // 1
    virtual HRESULT OpenDVD(const wchar_t* path, long title) = 0;                   // 2
    virtual HRESULT Close() = 0;                                                    // 3
    virtual HRESULT Run() = 0;                                                      // 4
    virtual HRESULT Stop() = 0;                                                     // 5
    virtual HRESULT StopWhenReady() = 0;                                            // 6
    virtual HRESULT Pause() = 0;                                                    // 7
    virtual HRESULT GetState(long* state) = 0;                                      // 8
    virtual HRESULT SetPosition(LONGLONG position) = 0;                             // 9
    virtual HRESULT GetPosition(LONGLONG* position) = 0;                            // 10
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;                            // 11
    virtual HRESULT SetPlaySpeed(double rate) = 0;                                  // 12
    virtual HRESULT GetPlaySpeed(double* rate) = 0;                                 // 13
    // Holds its place in the table: without it SetPreviewOptions would move from slot 15 to 14,
    // and so on to the end.
    virtual HRESULT ReservedSlot14(long value) = 0;                                 // 14
    virtual HRESULT SetPreviewOptions(HWND owner, long style, long x, long y, long width, long height) = 0;  // 15
    // The parameter decays to a plain pointer, so the compiler does not enforce the bound of 2;
    // the caller must pass two readable longs.
    virtual HRESULT CorrectAspectRatio(const long size[2]) = 0;                     // 16
    virtual HRESULT SetFullScreen(BOOL fullScreen, HWND drain) = 0;                 // 17
    virtual HRESULT IsFullScreen(BOOL* fullScreen) = 0;                             // 18
    virtual HRESULT GetVolume(long* volume) = 0;                                    // 19
    virtual HRESULT SetVolume(long volume) = 0;                                     // 20
    virtual HRESULT GetBalance(long* balance) = 0;                                  // 21
    virtual HRESULT SetBalance(long balance) = 0;                                   // 22
    virtual HRESULT SelectAudioStream(long id) = 0;                                 // 23
    virtual HRESULT GetAudioStreamCount(long* count) = 0;                           // 24
    // Takes an index, whereas SelectAudioStream takes the identifier returned here in id. With a
    // count of 2, ask for indexes 0 and 1, then select with the id received.
    virtual HRESULT GetAudioStreamInfo(long index, long* id, long* language, long* type, long* channels,
                                       long* reserved) = 0;                         // 25
    virtual HRESULT SelectSubpictureStream(long id) = 0;                            // 26
    virtual HRESULT GetSubpictureStreamCount(long* count) = 0;                      // 27
    virtual HRESULT GetSubpictureStreamInfo(long index, long* id, long* language, long* type,
                                            long* attributes, long* reserved) = 0;  // 28
    virtual HRESULT GetCurrentImageInfo(long* size, long* width, long* height, long* aspectX, long* aspectY,
                                        long* bitsPerPixel) = 0;                    // 29
    // No buffer size is passed, so the caller must allocate enough for the height and stride it
    // gives.
    virtual HRESULT GetCurrentImage(BYTE* buffer, long width, long height, long stride) = 0;  // 30
    virtual HRESULT SetVideoClippingWindow(HWND window) = 0;                        // 31
    virtual HRESULT SetVideoPosition(const RECT* source, const RECT* destination) = 0;  // 32
    virtual HRESULT RepaintVideo(HWND window, HDC dc) = 0;                          // 33
    virtual HRESULT DisplayModeChanged() = 0;                                       // 34
    virtual HRESULT GetBasicVideo(IBasicVideo2** basicVideo) = 0;                   // 35
    virtual HRESULT GetVideoWindowHandle(HWND* window) = 0;                         // 36
    virtual const GUID* GetEngineType() = 0;                                        // 37

protected:
    // Protected and non-virtual: deleting through an interface pointer does not compile, and the
    // destructor takes no table slot, which leaves OpenFile at 0. The owner must destroy the
    // engine through its concrete type.
    ~IZUVOEasyPlayerBase() = default;
};
