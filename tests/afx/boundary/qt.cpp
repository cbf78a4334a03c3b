// Must not compile: a program file sees no Qt.
#include <QWidget>

#include "platform/afx/afxwin.h"

int BoundaryQt()
{
    return sizeof(QWidget);
}
