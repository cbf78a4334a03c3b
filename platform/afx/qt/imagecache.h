// Icons, cursors and bitmaps decoded from the module's image resources, kept for the life of
// the process as the old platform kept shared resource images.
#pragma once

#include "platform/afx/qt/internal.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/afx/afxdefs.h"

struct HICON__
{
    QPixmap pixmap; // the image chosen for the requested size
    QIcon icon;     // every image of the resource, for window icons
    QCursor cursor; // for cursors
    bool isCursor = false;
};

class CImageCache
{
public:
    static CImageCache& Instance();
    HICON Icon(UINT nID, int cx, int cy);
    HCURSOR Cursor(UINT nID);
    // The bitmap resource as an image; null image when there is none.
    QImage Bitmap(UINT nID);

private:
    std::map<std::tuple<UINT, int, int>, std::unique_ptr<HICON__>> m_icons;
    std::map<UINT, std::unique_ptr<HICON__>> m_cursors;
    std::map<UINT, std::vector<QImage>> m_decoded;
};
