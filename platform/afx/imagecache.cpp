/*
 * Turns image resources into Qt objects. Icons are kept per ID and size and cursors per ID in a
 * process-wide instance, so a returned handle stays valid for the rest of the run. Bitmaps are
 * decoded fresh on each call and not kept. A failed lookup or decode returns null and stores
 * nothing, so the next call tries again.
 */
#include "platform/afx/imagecache.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <set>
#include <vector>

#include "platform/afx/resources.h"

namespace
{
QByteArray ResourceBytes(const AFX_IMAGERES* res)
{
    // fromRawData does not copy; the array reads the resource bytes in place, so they must outlive
    // it.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(res->pData),
                                   static_cast<qsizetype>(res->nSize));
}

std::vector<QImage> ReadAll(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Reads every image in the icon directory. Images that fail to decode are skipped, and a
    // failed jump ends the loop.
    QImageReader reader(&buffer, "ico");
    std::vector<QImage> images;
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

int ColourCount(const QImage& img)
{
    // Counts distinct ARGB values, so one colour at two alphas counts twice.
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
    // One entry per ID and size, so a 16x16 and a 32x32 request decode separately.
    auto key = std::make_tuple(nID, cx, cy);
    if (auto it = m_icons.find(key); it != m_icons.end())
        return it->second.get();
    const AFX_IMAGERES* res = AfxFindImage(nID, AfxResType::Icon);
    if (res == nullptr)
        return nullptr;
    const std::vector<QImage> images = ReadAll(ResourceBytes(res));
    if (images.empty())
        return nullptr;

    auto icon = std::make_unique<HICON__>();
    // Of the images of the wanted size, the richest in colour wins, as the old platform
    // chose the deepest image the display could show.
    const QImage* best = nullptr;
    for (const QImage& img : images)
    {
        // Every image goes into the QIcon, so Qt can choose other sizes from it; only pixmap holds
        // the exact-size pick. Ties keep the earlier image.
        icon->icon.addPixmap(QPixmap::fromImage(img));
        if (img.width() == cx && img.height() == cy &&
            (best == nullptr || ColourCount(img) > ColourCount(*best)))
            best = &img;
    }
    // With no image of exactly cx by cy, the first image is stretched to that size, ignoring its
    // shape.
    icon->pixmap = best ? QPixmap::fromImage(*best)
                        : QPixmap::fromImage(images.front().scaled(
                              cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return (m_icons[key] = std::move(icon)).get();
}

HCURSOR CImageCache::Cursor(UINT nID)
{
    if (auto it = m_cursors.find(nID); it != m_cursors.end())
        return it->second.get();
    const AFX_IMAGERES* res = AfxFindImage(nID, AfxResType::Cursor);
    if (res == nullptr || res->nSize < 22)
        return nullptr;
    // A cursor file is an icon file whose directory entries carry the hot spot where an
    // icon has planes and bit count.
    QByteArray bytes(reinterpret_cast<const char*>(res->pData), static_cast<qsizetype>(res->nSize));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    // The hot spot is read little-endian from the first entry only. The size check above keeps
    // these reads inside the data.
    const int hotX = p[10] | (p[11] << 8);
    const int hotY = p[12] | (p[13] << 8);
    // bytes is a copy, so changing it leaves the resource data untouched.
    bytes[2] = 1; // read it as an icon
    const std::vector<QImage> images = ReadAll(bytes);
    if (images.empty())
        return nullptr;
    auto cursor = std::make_unique<HICON__>();
    cursor->isCursor = true;
    // Only the first image is used, whatever its size.
    cursor->pixmap = QPixmap::fromImage(images.front());
    cursor->cursor = QCursor(cursor->pixmap, hotX, hotY);
    return (m_cursors[nID] = std::move(cursor)).get();
}

QImage CImageCache::Bitmap(UINT nID)
{
    const AFX_IMAGERES* res = AfxFindImage(nID, AfxResType::Bitmap);
    if (res == nullptr)
        return QImage();
    return QImage::fromData(ResourceBytes(res), "BMP");
}
