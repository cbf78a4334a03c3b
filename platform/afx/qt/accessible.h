// What a screen reader hears: value fields under the name of their label, and windows the
// program draws itself with the role and state their object reports.
#pragma once

#include "platform/afx/qt/internal.h"

#include <vector>

class QWidget;

// Names each value field and custom control after the nearest text label before it in
// template order, as the old platform's accessibility did.
void AfxNameControlsForAccessibility(const std::vector<QWidget*>& controls);
// Tells assistive technology that a custom control's state may have changed.
void AfxNotifyAccessibleState(QWidget* w);
