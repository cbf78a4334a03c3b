/*
 * Describes two kinds of control to screen readers: sunken statics read as text values, and
 * registered-class controls whose role, checked state and name come from the attached CWnd.
 * Factory picks the interface for each widget Qt asks about, the naming pass ties these controls
 * to the label before them, and the notify functions report later changes.
 */
#include "platform/afx/qt/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <mutex>

#include "platform/afx/qt/customhost.h"
#include "platform/afx/qt/grouphost.h"
#include "platform/afx/qt/statichost.h"
#include "platform/afx/wnd.h"

namespace
{
// A label is a static that is not sunken and whose type, isolated by SS_TYPEMASK, is neither icon
// nor bitmap; sunken statics are value fields instead, so a control is never both.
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

// A value field reads as a label that shows text: its name is its label's, its text (the
// Text interface) is what it shows, and its label is tied to it as "labelled by".
class CValueFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit CValueFieldAccessible(CStaticHost* w) : QAccessibleWidget(w, QAccessible::StaticText)
    {
    }
    CStaticHost* Field() const { return static_cast<CStaticHost*>(widget()); }
    QString Shown() const { return Field()->text(); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t)
        {
        case QAccessible::Name:
            // An explicit accessible name, as set by the naming pass from the label, wins; without
            // one the field is named by what it shows.
            return Field()->accessibleName().isEmpty() ? Shown() : Field()->accessibleName();
        case QAccessible::Value:
            return Shown();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // The shown text, read-only and without a caret or a selection.
    QString text(int startOffset, int endOffset) const override
    {
        const QString shown = Shown();
        // Offsets are clamped to the text and a negative end means its end: for "abc", (1, -1)
        // gives "bc", and (5, 2) clamps start to 3 and gives an empty string instead of a negative
        // length.
        startOffset = std::clamp(startOffset, 0, int(shown.size()));
        endOffset = endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, 0, int(shown.size()));
        return shown.mid(startOffset, std::max(0, endOffset - startOffset));
    }
    int characterCount() const override { return int(Shown().size()); }
    // Every selection and caret query answers empty or zero and each change request is ignored,
    // keeping the field read-only.
    void selection(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset;
        return QString();
    }
};

// The role a drawn control reads as, by what its object says it is; any other reads as a
// plain client area.
struct CAccRole
{
    AfxAccRole role;
    QAccessible::Role qtRole;
};
constexpr CAccRole kAccRoles[] = {
    {AfxAccRole::CheckBox, QAccessible::CheckBox},
    {AfxAccRole::Link, QAccessible::Link},
};

class CCustomAccessible : public QAccessibleWidget
{
public:
    explicit CCustomAccessible(CCustomHost* w) : QAccessibleWidget(w, QAccessible::Client) {}
    CWnd* Object() const { return static_cast<CCustomHost*>(widget())->m_pWnd; }
    // The object is asked on every call; with none, or with a role not in kAccRoles, the control
    // reads as a client area.
    QAccessible::Role role() const override
    {
        const CWnd* o = Object();
        const AfxAccRole role = o ? o->GetAccessibleRole() : AfxAccRole::Default;
        for (const CAccRole& r : kAccRoles)
            if (r.role == role)
                return r.qtRole;
        return QAccessible::Client;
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
            // Without an explicit name it is read by its stored window text.
            return QString::fromStdString(host->m_strText);
        }
        return QAccessibleWidget::text(t);
    }
};

// Only custom hosts and sunken statics get an interface here; any other object gets nullptr,
// leaving Qt to describe it its own way.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* custom = dynamic_cast<CCustomHost*>(object))
        return new CCustomAccessible(custom);
    if (auto* value = dynamic_cast<CStaticHost*>(object); value && IsValueField(value))
        return new CValueFieldAccessible(value);
    return nullptr;
}
} // namespace

void AfxEnableAccessibility()
{
    QAccessible::installFactory(Factory); // once: Qt keeps a factory only once
}

// Keeps the most recent label while walking the list; a following value field or custom control
// takes its trimmed text as name. Any other non-label control drops the label unless it is a group
// box, so a label before a group box still names the first control inside it.
void AfxNameControlsForAccessibility(const std::vector<QWidget*>& controls)
{
    CStaticHost* label = nullptr;
    for (QWidget* w : controls)
    {
        if (IsLabel(w))
        {
            label = static_cast<CStaticHost*>(w);
            continue;
        }
        const QString name = label != nullptr ? label->text().trimmed() : QString();
        if ((IsValueField(w) || dynamic_cast<CCustomHost*>(w) != nullptr) && !name.isEmpty())
        {
            w->setAccessibleName(name);
            // The label's buddy is what assistive technology reports as labelled by it.
            label->setBuddy(w);
        }
        if (dynamic_cast<CGroupHost*>(w) == nullptr)
            label = nullptr;
    }
}

void AfxNotifyAccessibleText(QWidget* w, const QString& oldText, const QString& newText)
{
    // Nothing is sent when no assistive client listens, for other controls, or when the text did
    // not change; the event reports the whole text replaced from offset 0.
    if (!QAccessible::isActive() || !IsValueField(w) || oldText == newText)
        return;
    QAccessibleTextUpdateEvent event(w, 0, oldText, newText);
    QAccessible::updateAccessibility(&event);
}

void AfxNotifyAccessibleState(QWidget* w)
{
    if (!QAccessible::isActive())
        return;
    // A default-constructed State has no flags set; only checked is marked, so the event says just
    // that flag may have changed.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(w, changed);
    QAccessible::updateAccessibility(&event);
}
