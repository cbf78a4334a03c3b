// The main dialog over a fake IP Helper that a test fills with records.
#pragma once

#include <QAbstractButton>
#include <QComboBox>

#include "tests/program/fake_host_fixture.h"

// Every helper here finds the adapter list through ItemWidget and casts it, so each one depends on
// the control at IDC_ADAPTER_LIST being a QComboBox.
struct NetcfgFixture : FakeHostFixture
{
    // Returns the entries in the combo's own order, which is the order the dialog sorted them
    // into.
    static std::vector<std::string> Items(CProbeDlg& d)
    {
        std::vector<std::string> items;
        auto* combo = static_cast<QComboBox*>(ItemWidget(d, IDC_ADAPTER_LIST));
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i).toStdString());
        return items;
    }

    // The user picks item i of the adapter list.
    static void Choose(CProbeDlg& d, int i)
    {
        auto* combo = static_cast<QComboBox*>(ItemWidget(d, IDC_ADAPTER_LIST));
        combo->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which is the signal a user's pick sends.
        // Invoking it directly and synchronously lets the dialog react before Choose returns.
        QMetaObject::invokeMethod(combo, "activated", Qt::DirectConnection, Q_ARG(int, i));
    }

    static std::string Selected(CProbeDlg& d)
    {
        auto* combo = static_cast<QComboBox*>(ItemWidget(d, IDC_ADAPTER_LIST));
        // An empty selection has index -1 and is returned as "(none)", so tests can compare it
        // like any other entry.
        return combo->currentIndex() < 0 ? std::string("(none)")
                                         : combo->currentText().toStdString();
    }

    static bool Enabled(CProbeDlg& d, int id) { return ItemWidget(d, id)->isEnabled(); }

    static void Click(CProbeDlg& d, int id)
    {
        static_cast<QAbstractButton*>(ItemWidget(d, id))->click();
    }
};
