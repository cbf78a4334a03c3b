// Fonts named by the old templates and records, mapped to faces installed here, and the
// dialog base units that dialog templates are measured in.
#pragma once

#include "platform/afx/qt/internal.h"

#include <QFont>
#include "platform/afx/afxdefs.h"

// The installed family that stands in for an old face name ("宋体", "Arial", ...).
QString AfxMapFace(const QString& face);
// The font of a dialog template: face and size in points at the screen's resolution.
QFont AfxDialogFont(LPCSTR face, int pointSize, int weight, bool italic);

// Base units of a dialog font: a horizontal dialog unit is a quarter of baseX pixels,
// a vertical one an eighth of baseY.
struct CDialogUnits
{
    int baseX = 8;
    int baseY = 16;
    static CDialogUnits FromFont(const QFont& font);
    int X(int dlu) const;
    int Y(int dlu) const;
};
int MulDiv(int nNumber, int nNumerator, int nDenominator);
