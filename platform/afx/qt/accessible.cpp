#include "platform/afx/qt/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

#include "platform/afx/qt/customhost.h"
#include "platform/afx/qt/grouphost.h"
#include "platform/afx/qt/statichost.h"
#include "platform/afx/wnd.h"

namespace
{
bool IsLabel(const QWidget* w)
{
    auto* s = dynamic_cast<const CStaticHost*>(w);
    if (s == nullptr)
        return false;
    const DWORD type = s->m_dwStyle & SS_TYPEMASK;
    return !(s->m_dwStyle & SS_SUNKEN) && type != SS_ICON && type != SS_BITMAP;
}

bool IsValueField(const QWidget* w)
{
    auto* s = dynamic_cast<const CStaticHost*>(w);
    return s != nullptr && (s->m_dwStyle & SS_SUNKEN);
}

class CValueFieldAccessible : public QAccessibleWidget
{
public:
    explicit CValueFieldAccessible(CStaticHost* w) : QAccessibleWidget(w, QAccessible::StaticText)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        auto* label = static_cast<CStaticHost*>(widget());
        switch (t)
        {
        case QAccessible::Name:
            return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
        case QAccessible::Value:
        case QAccessible::Description:
            return label->text();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

class CCustomAccessible : public QAccessibleWidget
{
public:
    explicit CCustomAccessible(CCustomHost* w) : QAccessibleWidget(w, QAccessible::Client) {}
    CWnd* Object() const { return static_cast<CCustomHost*>(widget())->m_pWnd; }
    QAccessible::Role role() const override
    {
        const CWnd* o = Object();
        switch (o ? o->GetAccessibleRole() : AfxAccRole::Default)
        {
        case AfxAccRole::CheckBox:
            return QAccessible::CheckBox;
        case AfxAccRole::Link:
            return QAccessible::Link;
        default:
            return QAccessible::Client;
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const CWnd* o = Object();
        if (o != nullptr && o->GetAccessibleRole() == AfxAccRole::CheckBox)
        {
            s.checkable = true;
            s.checked = o->GetAccessibleChecked();
            s.readOnly = true; // the user cannot change it
        }
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        auto* host = static_cast<CCustomHost*>(widget());
        if (t == QAccessible::Name)
        {
            if (!host->accessibleName().isEmpty())
                return host->accessibleName();
            return QString::fromStdString(host->m_strText);
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* custom = dynamic_cast<CCustomHost*>(object))
        return new CCustomAccessible(custom);
    if (auto* value = dynamic_cast<CStaticHost*>(object); value && IsValueField(value))
        return new CValueFieldAccessible(value);
    return nullptr;
}
} // namespace

void AfxNameControlsForAccessibility(const std::vector<QWidget*>& controls)
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(Factory); });
    QString label;
    for (QWidget* w : controls)
    {
        if (IsLabel(w))
        {
            label = static_cast<CStaticHost*>(w)->text().trimmed();
            continue;
        }
        if ((IsValueField(w) || dynamic_cast<CCustomHost*>(w) != nullptr) && !label.isEmpty())
            w->setAccessibleName(label);
        if (dynamic_cast<CGroupHost*>(w) == nullptr)
            label.clear();
    }
}

void AfxNotifyAccessibleState(QWidget* w)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(w, changed);
    QAccessible::updateAccessibility(&event);
}
