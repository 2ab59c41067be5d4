// The current-image copy both engines answer, over a renderer's IBasicVideo that hands out its
// picture as the DirectShow Video Renderer does: the header of its connection and the rows as the
// source delivered them, bottom-up or top-down. (Wine's own renderers never hand out a top-down
// picture: its Video Renderer refuses one, its VMR-9 reports every picture with a positive
// height.) The copy must come out top row first either way.
#include <gtest/gtest.h>

#include <control.h>

#include <cstring>
#include <vector>

#include "player/ZUVOCurrentImage.h"

namespace {

// The rows of a picture as they lie in memory, each row different from every other.
std::vector<BYTE> Rows(LONG rowBytes, LONG rows)
{
    std::vector<BYTE> bytes(static_cast<size_t>(rowBytes) * rows);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i / static_cast<size_t>(rowBytes) * 8 + i % 7);
    return bytes;
}

// IBasicVideo of a renderer holding one picture; everything but the image answers E_NOTIMPL.
class HeldPicture : public IBasicVideo {
public:
    HeldPicture(const BITMAPINFOHEADER& header, const std::vector<BYTE>& rows)
        : m_image(sizeof(header) + rows.size())
    {
        std::memcpy(m_image.data(), &header, sizeof(header));
        std::memcpy(m_image.data() + sizeof(header), rows.data(), rows.size());
    }

    STDMETHODIMP GetCurrentImage(long* size, long* image) override
    {
        if (!size)
            return E_POINTER;
        const long needed = static_cast<long>(m_image.size());
        if (!image) {
            *size = needed;
            return S_OK;
        }
        if (*size < needed)
            return E_OUTOFMEMORY;
        std::memcpy(image, m_image.data(), m_image.size());
        *size = needed;
        return S_OK;
    }

    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP get_AvgTimePerFrame(REFTIME*) override { return E_NOTIMPL; }
    STDMETHODIMP get_BitRate(long*) override { return E_NOTIMPL; }
    STDMETHODIMP get_BitErrorRate(long*) override { return E_NOTIMPL; }
    STDMETHODIMP get_VideoWidth(long*) override { return E_NOTIMPL; }
    STDMETHODIMP get_VideoHeight(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_SourceLeft(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_SourceLeft(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_SourceWidth(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_SourceWidth(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_SourceTop(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_SourceTop(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_SourceHeight(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_SourceHeight(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_DestinationLeft(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_DestinationLeft(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_DestinationWidth(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_DestinationWidth(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_DestinationTop(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_DestinationTop(long*) override { return E_NOTIMPL; }
    STDMETHODIMP put_DestinationHeight(long) override { return E_NOTIMPL; }
    STDMETHODIMP get_DestinationHeight(long*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSourcePosition(long, long, long, long) override { return E_NOTIMPL; }
    STDMETHODIMP GetSourcePosition(long*, long*, long*, long*) override { return E_NOTIMPL; }
    STDMETHODIMP SetDefaultSourcePosition() override { return E_NOTIMPL; }
    STDMETHODIMP SetDestinationPosition(long, long, long, long) override { return E_NOTIMPL; }
    STDMETHODIMP GetDestinationPosition(long*, long*, long*, long*) override { return E_NOTIMPL; }
    STDMETHODIMP SetDefaultDestinationPosition() override { return E_NOTIMPL; }
    STDMETHODIMP GetVideoSize(long*, long*) override { return E_NOTIMPL; }
    STDMETHODIMP GetVideoPaletteEntries(long, long, long*, long*) override { return E_NOTIMPL; }
    STDMETHODIMP IsUsingDefaultSource() override { return E_NOTIMPL; }
    STDMETHODIMP IsUsingDefaultDestination() override { return E_NOTIMPL; }

private:
    std::vector<BYTE> m_image;
};

TEST(CurrentImage, CopiedTopRowFirstWhateverTheRowOrderOfTheBitmap)
{
    struct Case {
        const char* what;
        LONG width;
        LONG height;  // negative: top-down
        WORD bits;
        LONG rowsAsked;
    };
    const Case cases[] = {
        {"RGB32 bottom-up", 40, 30, 32, 30},
        {"RGB32 top-down", 40, -30, 32, 30},
        // Rows padded to four bytes; only the top rows asked for.
        {"RGB24 top-down, odd width, the top ten rows", 5, -12, 24, 10},
        {"RGB24 bottom-up, odd width, the top ten rows", 5, 12, 24, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LONG rows = c.height < 0 ? -c.height : c.height;
        const LONG rowBytes = ((c.width * c.bits + 31) & ~31) / 8;
        BITMAPINFOHEADER header{};
        header.biSize = sizeof(header);
        header.biWidth = c.width;
        header.biHeight = c.height;
        header.biPlanes = 1;
        header.biBitCount = c.bits;
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<DWORD>(rowBytes * rows);
        const std::vector<BYTE> picture = Rows(rowBytes, rows);
        HeldPicture renderer(header, picture);

        const LONG stride = rowBytes + 4;
        std::vector<BYTE> image(static_cast<size_t>(stride) * rows, 0xcd);
        ASSERT_EQ(S_OK, ZUVOCopyCurrentImage(&renderer, nullptr, image.data(), c.rowsAsked, stride));
        for (LONG row = 0; row < c.rowsAsked; ++row) {
            // The picture's top row lies first in memory when top-down, last when bottom-up.
            const LONG inMemory = c.height < 0 ? row : rows - 1 - row;
            ASSERT_EQ(0, std::memcmp(&image[static_cast<size_t>(row * stride)],
                                     &picture[static_cast<size_t>(inMemory * rowBytes)], rowBytes))
                << "row " << row;
        }
        for (size_t i = static_cast<size_t>(c.rowsAsked) * stride; i < image.size(); ++i)
            ASSERT_EQ(0xcd, image[i]) << "nothing past the rows asked for, byte " << i;
    }
}

}  // namespace
