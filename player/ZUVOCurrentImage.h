#pragma once
// The current-image slots an engine answers over its video renderer: the image's size and
// description, and a copy of its pixels, read from the renderer's IBasicVideo. Both engines (the
// playback engine and the preview player) answer them alike.
#include <windows.h>
#include <strmif.h>
#include <control.h>

// The bytes GetCurrentImage hands out (a BITMAPINFOHEADER and the rows). A renderer that refuses
// the size query itself (Wine's answer E_POINTER) is measured by the video format it is
// connected with; renderer is that filter.
HRESULT ZUVOCurrentImageSize(IBasicVideo* video, IBaseFilter* renderer, long* size);

// Size of the image, its source rectangle's width and height, the aspect ratio (the video size
// for a renderer without an aspect of its own) and, where asked, the bits per pixel (24, 32 or 0).
HRESULT ZUVOCurrentImageInfo(IBasicVideo* video, IBaseFilter* renderer, long* size, long* width, long* height,
                             long* aspectX, long* aspectY, long* bitsPerPixel);

// Copies up to rowCount rows, top row first, into buffer with pitch bytes a row; the caller has
// refused a null buffer and a negative pitch (which would walk the copy backwards out of the
// buffer). A header that claims more rows than the image holds is read only as far as it goes.
HRESULT ZUVOCopyCurrentImage(IBasicVideo* video, IBaseFilter* renderer, BYTE* buffer, long rowCount, long pitch);
