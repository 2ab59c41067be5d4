#pragma once
// The writer of the MP4 family: container codes 4 (MP4), 5 (3GPP) and 7 (PSP). Its muxer is the
// family's MP4 muxer (filter alias ID 18, "MP4 Writer" in the graph), also the file sink. The
// writer tells the muxer the flavour, the hint-track switch and the size limit, turns the
// bookmarks of the job's segments into chapter marks and hands it title, artist and comment.
// It carries at most one video stream and connects through the base writer's algorithm, in one
// pass or two.
#include "batchencoder/writers/FennorBEBaseWriter.h"

class CFennorBEMp4Writer : public CFennorBEBaseWriter {
public:
    CFennorBEMp4Writer(CZUVODSBaseObject* parent, HRESULT* result);

    // The base part and the muxer, then by container: MP4 flavour 1, the hint tracks and the
    // extension from sFileExt (a plain extension only: E_INVALIDARG otherwise; "." put in front);
    // PSP flavour 3 and ".MP4"; 3GPP the specification's value as flavour and ".3g2" for 4,
    // ".3gp" for the others (E_INVALIDARG without a value). Another code: E_INVALIDARG. Then the
    // size limit when there is one. The failures reset the writer, except the size limit's and
    // another container code's.
    HRESULT SetFileFormatSettings(CPSDOM* settings) override;
    HRESULT Connect(IZUVOConnection* connection, long pass) override;
    // Every bookmark of every segment of every input file, in order, as a chapter mark. S_FALSE
    // once the marks were handed over (the muxer's answers are not used), E_INVALIDARG for a job
    // without input files.
    HRESULT SetChapters(CFennorBEJobEntry* job) override;
    // Per segment artist, title and comment: the media comment's "artist", "title" and
    // "comment" when the comment has entries (an absent key an empty text), else the segment's
    // own texts.
    HRESULT SetMetadata(CFennorBEJobEntry* job) override;
    HRESULT OnJobFinished() override;
    // E_POINTER without a muxer; E_FAIL for two video streams or more.
    HRESULT Validate() override;
};
