/*
 * Decodes icons, cursors and bitmaps from the module's image resources and hands out handles owned
 * by a process-wide cache. Icons are cached per ID and requested size, but each resource's image
 * data is decoded and mask-corrected once, in m_decoded, and reused for every size. Cursors are
 * cached per ID; bitmaps are decoded afresh on each call. The Load functions at the end accept
 * only integer resource IDs and route through CImageCache::Instance.
 */
#include "platform/afx/qt/imagecache.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/afx/resources.h"

namespace
{
QByteArray ResourceBytes(const AFX_IMAGERES* res)
{
    // fromRawData does not copy, so the array refers to the resource's own bytes and is valid only
    // as long as they are.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(res->pData),
                                   static_cast<qsizetype>(res->nSize));
}

std::vector<QImage> ReadAll(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::vector<QImage> images;
    // Stops at the first image the reader cannot seek to; images that fail to decode are skipped.
    for (int i = 0; i < reader.imageCount(); ++i)
    {
        if (!reader.jumpToImage(i))
            break;
        QImage img = reader.read();
        if (!img.isNull())
            images.push_back(img);
    }
    return images;
}

std::uint32_t Le32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// Qt's icon reader ignores the transparency mask of images with more than 256 colours; the
// mask follows the colour rows in each image, one bit a pixel, set where it is clear.
void ApplyMasks(const QByteArray& bytes, std::vector<QImage>& images)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 6)
        return;
    // The image count follows the 6-byte header's reserved and type fields; each 16-byte directory
    // entry holds the image's data offset at byte 12.
    const int count = Le16(p + 4);
    for (int i = 0; i < count && i < static_cast<int>(images.size()); ++i)
    {
        const qsizetype entry = 6 + 16 * i;
        if (entry + 16 > size)
            return;
        const std::uint32_t offset = Le32(p + entry + 12);
        // Only entries pointing at a 40-byte bitmap info header inside the data are handled.
        if (offset + 40 > static_cast<std::uint64_t>(size) || Le32(p + offset) != 40)
            continue;
        const int w = static_cast<int>(Le32(p + offset + 4));
        // The header's height counts the colour rows and the mask rows together, hence the
        // halving.
        const int h = static_cast<int>(Le32(p + offset + 8)) / 2;
        const int bpp = Le16(p + offset + 14);
        // Images of 8 bits a pixel or fewer are left as Qt read them, and so is any whose size
        // differs from the decoded image.
        if (bpp <= 8 || w != images[i].width() || h != images[i].height())
            continue;
        // Rows are padded to 4 bytes: for w=32, bpp=32 a colour row is 128 bytes, and a mask row
        // is 4 bytes; for w=48 a mask row is 8 bytes.
        const qsizetype colourRow = ((w * bpp + 31) / 32) * 4;
        const qsizetype maskRow = ((w + 31) / 32) * 4;
        const qsizetype mask = offset + 40 + colourRow * h;
        if (mask + maskRow * h > size)
            continue;
        QImage img = images[i].convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
        {
            const unsigned char* row = p + mask + maskRow * (h - 1 - y); // rows run bottom-up
            for (int x = 0; x < w; ++x)
                if (row[x / 8] & (0x80 >> (x % 8)))
                    img.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
        images[i] = img;
    }
}

int ColourCount(const QImage& img)
{
    // Counts distinct ARGB values, so alpha differences count as separate colours.
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            colours.insert(img.pixel(x, y));
    return static_cast<int>(colours.size());
}
} // namespace

CImageCache& CImageCache::Instance()
{
    static CImageCache cache;
    return cache;
}

HICON CImageCache::Icon(UINT nID, int cx, int cy)
{
    auto key = std::make_tuple(nID, cx, cy);
    // The returned handle is owned by the cache and stays valid for the life of the process.
    if (auto it = m_icons.find(key); it != m_icons.end())
        return it->second.get();
    const AFX_IMAGERES* res = AfxFindImage(nID, AfxResType::Icon);
    if (res == nullptr)
        return nullptr;
    // Decoded once per resource, whatever sizes are asked of it.
    auto decoded = m_decoded.find(nID);
    if (decoded == m_decoded.end())
    {
        std::vector<QImage> all = ReadAll(ResourceBytes(res));
        ApplyMasks(ResourceBytes(res), all);
        decoded = m_decoded.emplace(nID, std::move(all)).first;
    }
    const std::vector<QImage>& images = decoded->second;
    // Nothing is cached in m_icons on failure, so a later call looks the icon up again; the empty
    // decoded list stays.
    if (images.empty())
        return nullptr;

    auto icon = std::make_unique<HICON__>();
    // Of the images of the wanted size, the richest in colour wins, as the old platform
    // chose the deepest image the display could show.
    const QImage* best = nullptr;
    for (const QImage& img : images)
    {
        // Every image goes into the QIcon, whatever its size; only pixmap depends on cx and cy.
        icon->icon.addPixmap(QPixmap::fromImage(img));
        // Among exact-size images the strictly larger colour count wins, so ties keep the earlier
        // one.
        if (img.width() == cx && img.height() == cy &&
            (best == nullptr || ColourCount(img) > ColourCount(*best)))
            best = &img;
    }
    // With no exact size, the first image is stretched to cx by cy.
    icon->pixmap = best ? QPixmap::fromImage(*best)
                        : QPixmap::fromImage(images.front().scaled(cx, cy, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation));
    return (m_icons[key] = std::move(icon)).get();
}

HCURSOR CImageCache::Cursor(UINT nID)
{
    if (auto it = m_cursors.find(nID); it != m_cursors.end())
        return it->second.get();
    const AFX_IMAGERES* res = AfxFindImage(nID, AfxResType::Cursor);
    // 22 bytes are the 6-byte header plus one 16-byte directory entry, the least that holds a hot
    // spot.
    if (res == nullptr || res->nSize < 22)
        return nullptr;
    // A cursor file is an icon file whose directory entries carry the hot spot where an
    // icon has planes and bit count.
    QByteArray bytes(reinterpret_cast<const char*>(res->pData), static_cast<qsizetype>(res->nSize));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int hotX = p[10] | (p[11] << 8);
    const int hotY = p[12] | (p[13] << 8);
    bytes[2] = 1; // read it as an icon
    const std::vector<QImage> images = ReadAll(bytes);
    if (images.empty())
        return nullptr;
    auto cursor = std::make_unique<HICON__>();
    cursor->isCursor = true;
    // Only the first image is used, with the first directory entry's hot spot.
    cursor->pixmap = QPixmap::fromImage(images.front());
    cursor->cursor = QCursor(cursor->pixmap, hotX, hotY);
    return (m_cursors[nID] = std::move(cursor)).get();
}

QImage CImageCache::Bitmap(UINT nID)
{
    const AFX_IMAGERES* res = AfxFindImage(nID, AfxResType::Bitmap);
    if (res == nullptr)
        return QImage();
    // Not cached: each call decodes the resource again.
    return QImage::fromData(ResourceBytes(res), "BMP");
}

HICON LoadIcon(HINSTANCE, LPCSTR lpIconName)
{
    // Named resources are not supported; only integer IDs created with MAKEINTRESOURCE.
    if (!IS_INTRESOURCE(lpIconName))
        return nullptr;
    // The icon is square, SM_CXICON on both sides.
    const int cx = GetSystemMetrics(SM_CXICON);
    return CImageCache::Instance().Icon(static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpIconName)),
                                        cx, cx);
}

HICON LoadImage(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    const UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(name));
    if (type == IMAGE_ICON)
        return CImageCache::Instance().Icon(id, cx ? cx : 32, cy ? cy : 32);
    if (type == IMAGE_CURSOR)
        return CImageCache::Instance().Cursor(id);
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR lpCursorName)
{
    if (!IS_INTRESOURCE(lpCursorName))
        return nullptr;
    return CImageCache::Instance().Cursor(
        static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpCursorName)));
}
