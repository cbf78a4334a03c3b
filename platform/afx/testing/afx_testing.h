// What tests see of the window layer: hooks that stand in for the desktop, counters, and the
// widgets behind windows. Only tests and tools link it (CMake target afx_testing, which alone
// puts this folder on the include path); the counters live here, not in a program.
#pragma once

#include <QCursor>
#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/afx/afxwin.h"
#include "afx_seams.h"

// Makes AfxSocketInit fail, as on a system without sockets.
void AfxSetSocketInitFails(bool bFail);
// How many window class registrations and fonts have succeeded in this process.
int AfxClassRegistrationCount();
int AfxFontCreationCount();

// The widget behind a window, and the window of a widget (null for one the layer did not
// make).
QWidget* AfxWidgetOf(HWND hWnd);
QWidget* AfxWidgetOf(const CWnd* pWnd);
HWND AfxHandleOf(const QWidget* w);
// The control id, the text and the class name a window holds.
int AfxControlIdOf(HWND hWnd);
std::string AfxTextOf(HWND hWnd);
std::string AfxClassNameOf(HWND hWnd);
// Takes style bits off a window, as if its template had been made without them.
void AfxRemoveStyle(HWND hWnd, DWORD dwStyle);
// How often a window was painted while fn ran (fn processes the events it waits for).
int AfxPaintsDuring(HWND hWnd, const std::function<void()>& fn);
// The cursor a cursor handle shows.
QCursor AfxCursorOf(HCURSOR hCursor);
// The image an icon shows at the size it was loaded for.
QPixmap AfxPixmapOf(HICON hIcon);
// The Qt font a font object stands for.
QFont AfxQFontOf(const CFont& font);
// Dialog units in pixels for a dialog of this font.
QSize AfxDialogUnitsToPixels(const QFont& dialogFont, int cx, int cy);
// The height of the closed field of combo box item in a dialog made from template t, in
// dialog units rounded up: where the field stands and takes a click.
int AfxClosedComboHeight(const AFX_DLGTEMPLATE& t, const AFX_DLGITEM& item);
// The number of windows (top-level widgets) shown while fn runs.
int AfxWindowsShownDuring(const std::function<void()>& fn);

// Puts a language module file in use for program, as start-up does for the user's language;
// an empty path puts none in use. The reason when the file cannot be used, else empty.
std::string AfxUseLanguageFile(const std::string& path, const char* program);
// The completeness check of a language module file against the program's own resources
// (one line per gap, empty when complete): a file that cannot be used at all gives its one
// reason. windowMenuStrings: the strings the program appends to the window menu; messages:
// the texts the program shows in message boxes.
std::vector<std::string> AfxLanguageFileGaps(const std::string& path, const char* program,
                                             std::span<const UINT> windowMenuStrings,
                                             std::span<const std::string> messages);

// A dialog window without a template: a parent for controls made by code.
class CAfxTestWindow
{
public:
    CAfxTestWindow();
    ~CAfxTestWindow();
    HWND Handle() const;
    QWidget* Widget() const;

private:
    std::unique_ptr<QWidget> m_pWidget;
};
