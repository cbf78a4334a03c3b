/*
 * Declares the image table and its length, which res/module.cpp passes to the window layer
 * together with the dialogs and strings.
 */
#pragma once

#include "platform/afx/resources.h"

extern const AFX_IMAGERES kImages[];
extern const std::size_t kImageCount;
