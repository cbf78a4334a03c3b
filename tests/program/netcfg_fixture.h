// The main dialog over a fake IP Helper that a test fills with records.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <gtest/gtest.h>

#include "tests/program/harness.h"
#include "tests/support/fake_iphlp.h"

struct NetcfgFixture : ::testing::Test
{
    CFakeIpHelper fake;
    CIpHelperBackendGuard guard{fake};
    CBoxRecorder boxes;

    NetcfgFixture()
    {
        fake.Host.HostName = "alpha";
        fake.Host.DnsServers = {"10.0.0.53"};
    }

    static INT_PTR Run(const std::function<void(CProbeDlg&)>& fn) { return RunDialog(fn); }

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
        QMetaObject::invokeMethod(combo, "activated", Qt::DirectConnection, Q_ARG(int, i));
    }

    static std::string Selected(CProbeDlg& d)
    {
        auto* combo = static_cast<QComboBox*>(ItemWidget(d, IDC_ADAPTER_LIST));
        return combo->currentIndex() < 0 ? std::string("(none)")
                                         : combo->currentText().toStdString();
    }

    static bool Enabled(CProbeDlg& d, int id) { return ItemWidget(d, id)->isEnabled(); }

    static void Click(CProbeDlg& d, int id)
    {
        static_cast<QAbstractButton*>(ItemWidget(d, id))->click();
    }
};
