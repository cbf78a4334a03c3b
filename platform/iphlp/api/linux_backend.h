// The IP Helper back end over Linux: rtnetlink, procfs, resolv.conf, Samba's settings and
// the DHCP clients. Every read takes a fresh snapshot of the kernel's tables; the DHCP
// clients' view is shared by reads that follow each other closely.
#pragma once

#include "api/backend.h"
#include "clients/released_links.h"
#include "system/system_access.h"

#include <chrono>
#include <memory>
#include <mutex>

class CDhcpClients;

// The system itself: files below "/", the system bus (unless another stands before it),
// programs, the helper through pkexec, the kernel as this process sees it, its clock.
CSystemAccess LiveSystemAccess(std::shared_ptr<CSystemBus> bus = LiveSystemBus());

class CLinuxIpHelper : public CIpHelperBackend
{
public:
    // Everything reaches the system through access: the live system for the program, a
    // fixture tree with recorded answers in tests.
    explicit CLinuxIpHelper(CSystemAccess access = LiveSystemAccess());

    CResult<SHostRecord> ReadHost() override;
    CResult<std::vector<SAdapterRecord>> ReadAdapters() override;
    CResult<std::vector<SInterfaceEntry>> ReadInterfaces() override;
    DWORD Release(const IP_ADAPTER_INDEX_MAP& entry) override;
    DWORD Renew(const IP_ADAPTER_INDEX_MAP& entry) override;

private:
    // The clients as they are now: one /proc scan and one question per daemon on the bus,
    // which the dialog's reads at one moment (adapters, then host) share. A lease change
    // through this back end drops it.
    std::shared_ptr<const CDhcpClients> DhcpClients();
    void DropDhcpClients();

    CSystemAccess m_access;
    // The one memory of released links; the snapshots of the clients read it.
    CReleasedLinks m_released;
    std::mutex m_dhcpMutex;
    std::shared_ptr<const CDhcpClients> m_dhcp;
    std::chrono::steady_clock::time_point m_dhcpTaken;
};

// The back end the calls use when no other is installed.
CIpHelperBackend& SystemIpHelperBackend();
