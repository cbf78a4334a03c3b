#include "platform/afx/qt/fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <map>

#include "platform/afx/qt/gdidata.h"

namespace
{
// Faces of the old templates and the installed faces that look most like them: a Song face
// for 宋体 (fonts-arphic-uming), metric-compatible Liberation faces for the Latin ones.
const std::map<QString, QStringList>& FaceTable()
{
    static const std::map<QString, QStringList> table = {
        {QStringLiteral("宋体"), {"AR PL UMing CN", "AR PL UMing TW", "WenQuanYi Zen Hei"}},
        {QStringLiteral("SimSun"), {"AR PL UMing CN", "AR PL UMing TW", "WenQuanYi Zen Hei"}},
        {QStringLiteral("新宋体"), {"AR PL UMing CN", "AR PL UMing TW"}},
        {QStringLiteral("Arial"), {"Liberation Sans", "DejaVu Sans"}},
        {QStringLiteral("MS Sans Serif"), {"Liberation Sans", "DejaVu Sans"}},
        {QStringLiteral("MS Shell Dlg"), {"Liberation Sans", "DejaVu Sans"}},
        {QStringLiteral("Times New Roman"), {"Liberation Serif", "DejaVu Serif"}},
        {QStringLiteral("Courier New"), {"Liberation Mono", "DejaVu Sans Mono"}},
    };
    return table;
}
} // namespace

QString AfxMapFace(const QString& face)
{
    const auto it = FaceTable().find(face);
    if (it == FaceTable().end())
        return face;
    const QStringList installed = QFontDatabase::families();
    for (const QString& candidate : it->second)
        if (installed.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    return it->second.front();
}

int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    const long long p = 1LL * nNumber * nNumerator;
    const long long half = (nDenominator < 0 ? -nDenominator : nDenominator) / 2;
    const long long r = p >= 0 ? (p + half) / nDenominator : (p - half) / nDenominator;
    return static_cast<int>(r);
}

QFont AfxDialogFont(LPCSTR face, int pointSize, int weight, bool italic)
{
    QFont font(AfxMapFace(QString::fromUtf8(face ? face : "")));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
    font.setPixelSize(std::max(1, MulDiv(pointSize, dpi, 72)));
    font.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

CDialogUnits CDialogUnits::FromFont(const QFont& font)
{
    // As the old dialog manager measured it: the average width of the 52 letters, rounded,
    // and the font's full height.
    const QFontMetrics fm(font);
    const int cx = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    CDialogUnits u;
    u.baseX = (cx / 26 + 1) / 2;
    u.baseY = fm.height();
    return u;
}

int CDialogUnits::X(int dlu) const
{
    return MulDiv(dlu, baseX, 4);
}
int CDialogUnits::Y(int dlu) const
{
    return MulDiv(dlu, baseY, 8);
}

QFont AfxFontFromLogFont(const LOGFONT& lf)
{
    QFont font(AfxMapFace(QString::fromUtf8(lf.lfFaceName)));
    if (lf.lfHeight < 0)
    {
        font.setPixelSize(static_cast<int>(-lf.lfHeight));
    }
    else if (lf.lfHeight > 0)
    {
        // A positive height is the character cell (ascent plus descent), not the em.
        font.setPixelSize(100);
        const QFontMetrics fm(font);
        int em = std::max(
            1, static_cast<int>(std::lround(100.0 * lf.lfHeight / std::max(1, fm.height()))));
        font.setPixelSize(em);
        // Whole pixel sizes only: the largest whose cell still fits the height asked for.
        while (em > 1 && QFontMetrics(font).height() > lf.lfHeight)
            font.setPixelSize(--em);
    }
    font.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}
