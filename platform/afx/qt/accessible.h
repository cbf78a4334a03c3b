// What a screen reader hears: value fields under the name of their label, and windows the
// program draws itself with the role and state their object reports.
#pragma once

#include "platform/afx/qt/internal.h"

#include <vector>

class QString;
class QWidget;

// Lets assistive technology ask the layer about its windows: at application start, and
// again by every window made, so that no window is ever described without it (Qt drops its
// factories with the application object).
void AfxEnableAccessibility();
// Names each value field and custom control after the nearest text label before it in
// template order, as the old platform's accessibility did.
void AfxNameControlsForAccessibility(const std::vector<QWidget*>& controls);
// Tells assistive technology that a value field now shows newText instead of oldText.
void AfxNotifyAccessibleText(QWidget* w, const QString& oldText, const QString& newText);
// Tells assistive technology that a custom control's state may have changed.
void AfxNotifyAccessibleState(QWidget* w);
