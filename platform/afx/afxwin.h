// Everything the program uses of the window framework.
#pragma once

#include "platform/afx/afxdefs.h"
#include "platform/afx/collections.h"
#include "platform/afx/controls.h"
#include "platform/afx/cstring.h"
#include "platform/afx/ctime.h"
#include "platform/afx/dialog.h"
#include "platform/afx/gdi.h"
#include "platform/afx/menu.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/object.h"
#include "platform/afx/resources.h"
#include "platform/afx/shell.h"
#include "platform/afx/winapp.h"
#include "platform/afx/wnd.h"
#include "platform/afx/wndclass.h"
