// The main dialog's host for a test: a fake IP Helper the test fills with records, installed
// for the test's life, a host named "alpha" with one DNS server, and the message boxes
// recorded instead of shown.
#pragma once

#include <functional>
#include <gtest/gtest.h>

#include "tests/program/harness.h"
#include "tests/support/fake_iphlp.h"

struct FakeHostFixture : ::testing::Test
{
    CFakeIpHelper fake;
    CIpHelperBackendGuard guard{fake};
    CBoxRecorder boxes;

    FakeHostFixture()
    {
        fake.Host.HostName = "alpha";
        fake.Host.DnsServers = {"10.0.0.53"};
    }

    static INT_PTR Run(const std::function<void(CProbeDlg&)>& fn, bool bNoSysMenu = false)
    {
        return RunDialog(fn, bNoSysMenu);
    }
};
