// Turns a dialog template into a window with its controls, laid out in dialog units.
#pragma once

#include "platform/afx/qt/internal.h"

#include <memory>
#include "platform/afx/resources.h"

class CDialogHost;
class QWidget;

// Null when the template names a window class that is not registered.
std::unique_ptr<CDialogHost> AfxCreateDialogIndirect(const AFX_DLGTEMPLATE& t, QWidget* parent);
// The first control that takes the focus by the Tab key, in template order.
QWidget* AfxFirstTabStop(QWidget* dialog);
