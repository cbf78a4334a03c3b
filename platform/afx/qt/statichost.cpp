/*
 * CStaticHost is a QLabel that is also its window's HWND__. Its alignment and frame come from the
 * SS_ style bits, and its text is plain and word-wrapped.
 */
#include "platform/afx/qt/statichost.h"

#include "platform/afx/qt/accessible.h"

// "Save && &Quit" becomes "Save & Quit"; a lone trailing "&" is dropped.
QString AfxStripPrefix(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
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

CStaticHost::CStaticHost(QWidget* parent, DWORD style) : QLabel(parent), HWND__(this)
{
    m_dwStyle = style;
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    Qt::Alignment h = Qt::AlignLeft;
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
    // m_strText keeps the raw text with its prefixes, while the label shows the stripped form; old
    // is read before setText so the notification gets both texts.
    HWND__::SetText(text);
    const QString q = QString::fromStdString(text);
    const QString old = this->text();
    setText((m_dwStyle & SS_NOPREFIX) ? q : AfxStripPrefix(q));
    AfxNotifyAccessibleText(this, old, this->text());
}
