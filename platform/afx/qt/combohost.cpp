#include "platform/afx/qt/combohost.h"

#include <QLineEdit>

CComboHost::CComboHost(QWidget* parent, DWORD style) : QComboBox(parent), HWND__(this)
{
    m_dwStyle = style;
    const bool dropdownList = (style & 0x3) == CBS_DROPDOWNLIST;
    setEditable(!dropdownList);
    setInsertPolicy(QComboBox::NoInsert);
    if (isEditable())
        setCompleter(nullptr); // a list without an edit field has no completer to take off
    setMaxVisibleItems(12);
    // Only a choice by the user is a selection change; selecting from code is silent.
    QObject::connect(this, &QComboBox::activated,
                     [this](int)
                     {
                         m_bEdited = false;
                         AfxNotifyParent(this, CBN_SELCHANGE);
                     });
    // Text the user types into the edit field is no item: the list has no selection until
    // an item is chosen again, as the old drop-down combo box reports it.
    if (lineEdit() != nullptr)
        QObject::connect(lineEdit(), &QLineEdit::textEdited, [this] { m_bEdited = true; });
}

int CComboHost::ClosedHeight() const
{
    return sizeHint().height();
}

int CComboHost::AddString(const QString& text)
{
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
        pos = low;
    }
    const int keep = currentIndex();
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
    const int i = static_cast<int>(static_cast<INT_PTR>(wParam));
    const auto text = [lParam] { return QString::fromUtf8(reinterpret_cast<LPCSTR>(lParam)); };
    switch (message)
    {
    case CB_ADDSTRING:
        return AddString(text());
    case CB_GETCOUNT:
        return count();
    case CB_GETCURSEL:
        return currentIndex() < 0 || m_bEdited ? CB_ERR : currentIndex();
    case CB_SETCURSEL:
        m_bEdited = false;
        setCurrentIndex(i >= 0 && i < count() ? i : -1);
        if (i < 0 || i >= count())
            setEditText(QString());
        return i >= 0 && i < count() ? i : CB_ERR;
    case CB_RESETCONTENT:
        m_bEdited = false;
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
        return i >= 0 && i < count() ? itemText(i).toUtf8().size() : CB_ERR;
    case CB_GETLBTEXT:
    {
        if (i < 0 || i >= count())
            return CB_ERR;
        const QByteArray utf8 = itemText(i).toUtf8();
        std::copy(utf8.begin(), utf8.end(), reinterpret_cast<char*>(lParam));
        reinterpret_cast<char*>(lParam)[utf8.size()] = '\0';
        return utf8.size();
    }
    default:
        return HWND__::Native(message, wParam, lParam);
    }
}
