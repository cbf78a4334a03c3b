/*
 * Joins each Qt widget to its HWND__ so that framework messages and Qt events meet. Text set
 * through HWND__ is also shown in the widget. Button clicks and combo choices go to the parent
 * through AfxNotifyParent as BN_CLICKED or CBN_SELCHANGE. Combo box messages are answered from the
 * widget's own item list. Custom-class controls fill their class background, then pass painting
 * and left presses to Send. The dialog host turns the close box, Esc and F1 into the system
 * commands and commands the dialog handles.
 */
#include "platform/afx/hosts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QWindow>

#include "platform/afx/accessible.h"
#include "platform/afx/gdi.h"
#include "platform/afx/wnd.h"
#include "platform/afx/imagecache.h"
#include "platform/afx/windowmenu.h"
#include "platform/afx/wndclass.h"

// A brush value from 1 to 64 is a system colour index plus one, so 6 reads colour 5 from
// GetSysColor. Null gives an invalid QColor, and anything larger is read as a real CBrush.
QColor AfxBrushColor(HBRUSH hbr)
{
    const auto v = reinterpret_cast<UINT_PTR>(hbr);
    if (v == 0)
        return QColor();
    if (v <= 64)
        return AfxQColor(GetSysColor(static_cast<int>(v) - 1));
    return AfxQColor(CBrush::ColorOf(hbr));
}

QString AfxStripPrefix(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        // Example: "Save && &Quit" becomes "Save & Quit", and a lone trailing "&" is dropped.
        if (text[i] == u'&')
        {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += u'&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

CButtonHost::CButtonHost(QWidget* parent) : QPushButton(parent), HWND__(this)
{
    // Any click, whether from the mouse, the keyboard or click() in code, reaches the parent as
    // BN_CLICKED.
    QObject::connect(this, &QPushButton::clicked, [this] { AfxNotifyParent(this, BN_CLICKED); });
}

void CButtonHost::SetText(const std::string& text)
{
    HWND__::SetText(text);
    setText(QString::fromStdString(text));
}

CGroupHost::CGroupHost(QWidget* parent) : QGroupBox(parent), HWND__(this)
{
    setFocusPolicy(Qt::NoFocus);
    // A group box only frames its neighbours: clicks go through it to the dialog.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CGroupHost::SetText(const std::string& text)
{
    HWND__::SetText(text);
    setTitle(QString::fromStdString(text));
}

CStaticHost::CStaticHost(QWidget* parent, DWORD style) : QLabel(parent), HWND__(this)
{
    // Kept for SetText, which checks SS_NOPREFIX on every change.
    m_dwStyle = style;
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    Qt::Alignment h = Qt::AlignLeft;
    // Only the type bits choose the alignment: SS_CENTER and SS_RIGHT as named, any other type
    // left. The text always sits at the top.
    if ((style & SS_TYPEMASK) == SS_CENTER)
        h = Qt::AlignHCenter;
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        h = Qt::AlignRight;
    setAlignment(h | Qt::AlignTop);
    if (style & SS_SUNKEN)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
    }
}

void CStaticHost::SetText(const std::string& text)
{
    HWND__::SetText(text);
    const QString q = QString::fromStdString(text);
    setText((m_dwStyle & SS_NOPREFIX) ? q : AfxStripPrefix(q));
}

CComboHost::CComboHost(QWidget* parent, DWORD style) : QComboBox(parent), HWND__(this)
{
    m_dwStyle = style;
    // Only CBS_DROPDOWNLIST is non-editable; every other combo type gets an edit field. Typed text
    // never becomes an item and is not completed from the list.
    const bool dropdownList = (style & 0x3) == CBS_DROPDOWNLIST;
    setEditable(!dropdownList);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(12);
    // Only a choice by the user is a selection change; selecting from code is silent.
    QObject::connect(this, &QComboBox::activated,
                     [this](int) { AfxNotifyParent(this, CBN_SELCHANGE); });
}

int CComboHost::AddString(const QString& text)
{
    // An unsorted list appends. The position used is returned, and CB_ADDSTRING hands it back.
    int pos = count();
    if (m_dwStyle & CBS_SORT)
    {
        // After the last item that sorts before or with the text. Items only come in here,
        // so the list is sorted and a binary search keeps filling a long list linear.
        int low = 0, high = count();
        while (low < high)
        {
            const int middle = low + (high - low) / 2;
            if (QString::compare(itemText(middle), text, Qt::CaseInsensitive) <= 0)
                low = middle + 1;
            else
                high = middle;
        }
        // Example: with items "a", "B", "c" and text "b", the equal compare moves low past "B", so
        // pos is 2. A new item goes after its case-insensitive equals.
        pos = low;
    }
    const int keep = currentIndex();
    // keep is -1 when nothing is selected. If the insert makes an item current anyway, the branch
    // below clears it, so an unselected list stays unselected.
    insertItem(pos, text);
    // Inserting before the selection must not change which item is selected.
    if (keep >= 0 && pos <= keep)
        setCurrentIndex(keep + 1);
    else if (keep < 0 && currentIndex() >= 0)
        setCurrentIndex(-1);
    return pos;
}

int CComboHost::FindString(int nStartAfter, const QString& prefix) const
{
    const int n = count();
    // The search starts just after nStartAfter and wraps around. A start out of range, such as -1,
    // begins at item 0. With 5 items and nStartAfter 3, items 4, 0, 1, 2, 3 are tried. An empty
    // prefix matches the first item tried, and an empty list gives CB_ERR.
    const int first = nStartAfter < 0 || nStartAfter >= n ? 0 : nStartAfter + 1;
    for (int k = 0; k < n; ++k)
    {
        const int i = (first + k) % n;
        if (itemText(i).startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return static_cast<int>(CB_ERR);
}

LRESULT CComboHost::Native(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The cast through INT_PTR keeps -1 negative, so the range checks below reject it.
    const int i = static_cast<int>(static_cast<INT_PTR>(wParam));
    // Built only for the messages whose lParam carries a UTF-8 C string.
    const auto text = [lParam] { return QString::fromUtf8(reinterpret_cast<LPCSTR>(lParam)); };
    switch (message)
    {
    case CB_ADDSTRING:
        return AddString(text());
    case CB_GETCOUNT:
        return count();
    case CB_GETCURSEL:
        return currentIndex() < 0 ? CB_ERR : currentIndex();
    case CB_SETCURSEL:
        // An index out of range clears both the selection and the edit text and returns CB_ERR. An
        // index in range returns itself.
        setCurrentIndex(i >= 0 && i < count() ? i : -1);
        if (i < 0 || i >= count())
            setEditText(QString());
        return i >= 0 && i < count() ? i : CB_ERR;
    case CB_RESETCONTENT:
        clear();
        setEditText(QString());
        return 0;
    case CB_SETITEMDATA:
        if (i < 0 || i >= count())
            return CB_ERR;
        setItemData(i, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lParam)),
                    Qt::UserRole);
        return 0;
    case CB_GETITEMDATA:
        if (i < 0 || i >= count())
            return CB_ERR;
        return static_cast<LRESULT>(itemData(i, Qt::UserRole).toULongLong());
    case CB_FINDSTRING:
        return FindString(i, text());
    case CB_GETLBTEXTLEN:
        // Counts UTF-8 bytes without the terminator, which matches what CB_GETLBTEXT writes.
        return i >= 0 && i < count() ? itemText(i).toUtf8().size() : CB_ERR;
    case CB_GETLBTEXT:
    {
        if (i < 0 || i >= count())
            return CB_ERR;
        const QByteArray utf8 = itemText(i).toUtf8();
        // The caller's buffer must hold the CB_GETLBTEXTLEN result plus one byte for the
        // terminator.
        std::copy(utf8.begin(), utf8.end(), reinterpret_cast<char*>(lParam));
        reinterpret_cast<char*>(lParam)[utf8.size()] = '\0';
        return utf8.size();
    }
    default:
        return HWND__::Native(message, wParam, lParam);
    }
}

CCustomHost::CCustomHost(QWidget* parent, const WNDCLASS* wc) : QWidget(parent), HWND__(this)
{
    // The class is kept for its background brush and for the CS_DBLCLKS check on double-clicks.
    m_pClass = wc;
    m_strClass = wc->lpszClassName;
    // Qt does not clear the widget before paintEvent, so SkipNextErase can leave the old pixels in
    // place.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (wc->hCursor != nullptr)
        setCursor(wc->hCursor->cursor);
}

void CCustomHost::paintEvent(QPaintEvent*)
{
    ++m_nPaints;
    // The flag resets after every paint, so SkipNextErase covers one paint only.
    if (!m_bSkipErase)
    {
        QPainter p(this);
        p.fillRect(rect(), AfxBrushColor(m_pClass->hbrBackground));
    }
    m_bSkipErase = false;
    Send(WM_PAINT, 0, 0, [] { return LRESULT(0); });
    // A state the program draws is a state a screen reader should hear about.
    const bool checked = m_pWnd != nullptr && m_pWnd->GetAccessibleChecked();
    // Only a change is reported; repeated paints in the same state send nothing.
    if (checked != m_bLastChecked)
    {
        m_bLastChecked = checked;
        AfxNotifyAccessibleState(this);
    }
}

void CCustomHost::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
    {
        event->ignore();
        return;
    }
    const QPoint pt = event->position().toPoint();
    // The point is packed with y in the high 16 bits and x in the low 16: (5, 3) gives 0x30005.
    Send(WM_LBUTTONDOWN, 0x1, (pt.y() << 16) | (pt.x() & 0xFFFF), [] { return LRESULT(0); });
}

void CCustomHost::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
    {
        event->ignore();
        return;
    }
    // Without CS_DBLCLKS the second press of a double-click is a plain press.
    if (m_pClass->style & CS_DBLCLKS)
        Send(WM_LBUTTONDBLCLK, 0x1, 0, [] { return LRESULT(0); });
    else
        mousePressEvent(event);
}

CDialogHost::CDialogHost(QWidget* parent) : QDialog(parent), HWND__(this)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Shift+F10 does what the Menu key does: the focused control's menu where it has one
    // (an edit field), else the window menu.
    auto* shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    QObject::connect(shiftF10, &QShortcut::activated,
                     [this]
                     {
                         // With no focused child the dialog itself gets the event. The Keyboard
                         // reason then makes contextMenuEvent open the window menu at the top
                         // left.
                         QWidget* target = focusWidget() ? focusWidget() : this;
                         const QPoint pos = target->rect().center();
                         QContextMenuEvent event(QContextMenuEvent::Keyboard, pos,
                                                 target->mapToGlobal(pos));
                         QApplication::sendEvent(target, &event);
                     });
    // Reaches the application only where the window manager does not take it for its own.
    auto* altSpace = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    QObject::connect(altSpace, &QShortcut::activated,
                     [this] { AfxTrackSystemMenu(this, mapToGlobal(QPoint(0, 0))); });
}

void CDialogHost::SetText(const std::string& text)
{
    HWND__::SetText(text);
    setWindowTitle(QString::fromStdString(text));
}

// Rebuilds the window icon from both handles each time. Clearing one through WM_SETICON drops it,
// and with both null the icon is empty.
void CDialogHost::ApplyIcons()
{
    QIcon icon;
    for (HICON h : {m_hSmallIcon, m_hBigIcon})
        if (h != nullptr)
            icon.addPixmap(h->pixmap);
    setWindowIcon(icon);
}

LRESULT CDialogHost::Native(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CLOSE:
        // A dialog closes as if Esc was pressed.
        Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off before matching. System commands other than close and
        // move are swallowed.
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE:
            // Close turns into WM_CLOSE and then the IDCANCEL command, so the close box ends up as
            // Cancel.
            Send(WM_CLOSE, 0, 0);
            return 0;
        case SC_MOVE:
            if (windowHandle() != nullptr)
                windowHandle()->startSystemMove();
            return 0;
        default:
            return 0;
        }
    case WM_SETICON:
    {
        // wParam picks the slot: ICON_BIG sets the big icon, any other value the small one. The
        // icon it replaces is returned.
        HICON old = wParam == ICON_BIG ? m_hBigIcon : m_hSmallIcon;
        (wParam == ICON_BIG ? m_hBigIcon : m_hSmallIcon) = reinterpret_cast<HICON>(lParam);
        ApplyIcons();
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_ICONERASEBKGND:
    {
        // Drawing happens in the paint context the handler holds; the background is
        // already the window colour there.
        return TRUE;
    }
    default:
        return HWND__::Native(message, wParam, lParam);
    }
}

void CDialogHost::paintEvent(QPaintEvent* event)
{
    Send(WM_PAINT, 0, 0,
         [this, event]
         {
             QDialog::paintEvent(event);
             return LRESULT(0);
         });
}

void CDialogHost::closeEvent(QCloseEvent* event)
{
    // The close box and Alt+F4: the dialog decides through its system command.
    event->ignore();
    Send(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CDialogHost::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens at the top left, where the window menu belongs.
    const QPoint pos = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                   : mapToGlobal(QPoint(0, 0));
    // When AfxTrackSystemMenu shows no menu, the ignored event goes on to the parent widget.
    if (!AfxTrackSystemMenu(this, pos))
        event->ignore();
}

// QDialog::reject is not called, so Qt never hides the dialog by itself.
void CDialogHost::reject()
{
    // Esc is the Cancel command.
    Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void CDialogHost::keyPressEvent(QKeyEvent* event)
{
    // Only plain F1 asks for help, sent as ID_HELP with notification code 0. Any other key goes to
    // QDialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier)
    {
        Send(WM_COMMAND, MAKEWPARAM(WORD(ID_HELP), 0), 0);
        return;
    }
    QDialog::keyPressEvent(event);
}
