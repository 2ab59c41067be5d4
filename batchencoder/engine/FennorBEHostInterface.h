#pragma once
// What a host of a batch encoder in conversion mode sees: the six callbacks through which it
// learns that the run started and ended, how far it got and which step failed, and the four
// records the status and error callbacks receive. The records are packed little-endian
// structures passed by value (the whole record is copied into the call); every text field ends
// with a zero character inside its fixed length. The callbacks, like the encoder's setters, use
// the calling convention of the Windows API: the callee removes the arguments.
#include <windows.h>

#include <cstddef>

// The value a host gives with a callback; the encoder stores it and passes it back unchanged.
typedef void* BEJOBCONTEXT;

#pragma pack(push, 1)

struct BEJOBSTATUSA {
    INT32 nTotalPerMille;       // progress over the whole queue in thousandths
    INT32 nJobPerMille;         // progress of the current job in thousandths
    INT32 nReserved1;           // 0
    INT32 nJobIndex;            // the current job in the queue, from 0
    INT32 nFileIndex;           // the current input file of the job, from 0
    INT32 nReserved2;           // 0
    INT64 llJobBytes;           // bytes written for the current job
    INT64 llTotalBytes;         // bytes written for all jobs up to the current one
    CHAR szOutputFile[260];     // the writer's current output file
    CHAR szInputFile[260];      // the current input file
    INT32 bMediaFile;           // 1 for a media file
    INT32 bDVD;                 // 1 for a DVD title
    INT32 nTitle;               // title or track of the input
    INT32 nReserved3;           // -1
    INT32 nChapter;             // chapter of the input
    INT32 nReserved4;           // -1
    INT32 nReserved5[3];        // 0
    INT32 nPass;                // 1 or 2 in a two-pass job, -1 in a single-pass job
    INT32 nPassCount;           // 2 for a two-pass job, else 1
    INT32 nReserved6;           // 0
};

// The same fields with wide texts.
struct BEJOBSTATUSW {
    INT32 nTotalPerMille;
    INT32 nJobPerMille;
    INT32 nReserved1;
    INT32 nJobIndex;
    INT32 nFileIndex;
    INT32 nReserved2;
    INT64 llJobBytes;
    INT64 llTotalBytes;
    WCHAR wszOutputFile[260];
    WCHAR wszInputFile[260];
    INT32 bMediaFile;
    INT32 bDVD;
    INT32 nTitle;
    INT32 nReserved3;
    INT32 nChapter;
    INT32 nReserved4;
    INT32 nReserved5[3];
    INT32 nPass;
    INT32 nPassCount;
    INT32 nReserved6;
};

// Zero-filled before each use.
struct BEJOBERRORA {
    HRESULT hrError;            // the failed result
    CHAR szErrorText[160];      // the DirectShow error text of hrError
    CHAR szMessage[80];         // the message of the failed step
    CHAR szOutputFile[260];     // the job's output file, empty when the step has no job
    BYTE abReserved[292];
};

struct BEJOBERRORW {
    HRESULT hrError;
    WCHAR wszErrorText[160];
    WCHAR wszMessage[80];
    WCHAR wszOutputFile[260];
    BYTE abReserved[552];
};

#pragma pack(pop)

// Called once when the worker starts, with hr 0; a negative result cancels the run.
typedef HRESULT(WINAPI* PFNBEJOBSTARTED)(HRESULT hr, BEJOBCONTEXT context);
// Called once when the job loop has ended, with its result; the callback's result becomes the
// worker thread's exit code.
typedef HRESULT(WINAPI* PFNBEJOBDONE)(HRESULT result, BEJOBCONTEXT context);
// Called with the progress while a segment converts; a negative result aborts the run.
typedef HRESULT(WINAPI* PFNBEJOBSTATUSA)(BEJOBSTATUSA status, BEJOBCONTEXT context);
typedef HRESULT(WINAPI* PFNBEJOBSTATUSW)(BEJOBSTATUSW status, BEJOBCONTEXT context);
// Called when a step of the run fails; a negative result aborts the run, any other lets it go on
// past the failed job, pass or file.
typedef HRESULT(WINAPI* PFNBEJOBERRORA)(BEJOBERRORA error, BEJOBCONTEXT context);
typedef HRESULT(WINAPI* PFNBEJOBERRORW)(BEJOBERRORW error, BEJOBCONTEXT context);

// The binary form hosts depend on.
static_assert(sizeof(BEJOBSTATUSA) == 608, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, nJobPerMille) == 4, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, nJobIndex) == 12, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, nFileIndex) == 16, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, llJobBytes) == 24, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, llTotalBytes) == 32, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, szOutputFile) == 40, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, szInputFile) == 300, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, bMediaFile) == 560, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, bDVD) == 564, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, nTitle) == 568, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, nReserved3) == 572, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, nChapter) == 576, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, nReserved4) == 580, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, nReserved5) == 584, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, nPass) == 596, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, nPassCount) == 600, "BEJOBSTATUSA layout");
static_assert(offsetof(BEJOBSTATUSA, nReserved6) == 604, "BEJOBSTATUSA layout");

static_assert(sizeof(BEJOBSTATUSW) == 1128, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, llTotalBytes) == 32, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, wszOutputFile) == 40, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, wszInputFile) == 560, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, bMediaFile) == 1080, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, bDVD) == 1084, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, nTitle) == 1088, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, nReserved3) == 1092, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, nChapter) == 1096, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, nReserved4) == 1100, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, nReserved5) == 1104, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, nPass) == 1116, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, nPassCount) == 1120, "BEJOBSTATUSW layout");
static_assert(offsetof(BEJOBSTATUSW, nReserved6) == 1124, "BEJOBSTATUSW layout");

static_assert(sizeof(BEJOBERRORA) == 796, "BEJOBERRORA layout");
static_assert(offsetof(BEJOBERRORA, szErrorText) == 4, "BEJOBERRORA layout");
static_assert(offsetof(BEJOBERRORA, szMessage) == 164, "BEJOBERRORA layout");
static_assert(offsetof(BEJOBERRORA, szOutputFile) == 244, "BEJOBERRORA layout");
static_assert(offsetof(BEJOBERRORA, abReserved) == 504, "BEJOBERRORA layout");

static_assert(sizeof(BEJOBERRORW) == 1556, "BEJOBERRORW layout");
static_assert(offsetof(BEJOBERRORW, wszErrorText) == 4, "BEJOBERRORW layout");
static_assert(offsetof(BEJOBERRORW, wszMessage) == 324, "BEJOBERRORW layout");
static_assert(offsetof(BEJOBERRORW, wszOutputFile) == 484, "BEJOBERRORW layout");
static_assert(offsetof(BEJOBERRORW, abReserved) == 1004, "BEJOBERRORW layout");
