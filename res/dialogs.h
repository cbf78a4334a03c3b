/*
 * Declares the two dialog templates defined in res/dialogs.cpp, which res/module.cpp hands to the
 * window layer.
 */
#pragma once

#include "platform/afx/resources.h"

extern const AFX_DLGTEMPLATE kMainDialog;
extern const AFX_DLGTEMPLATE kAboutDialog;
