// The IP Helper back end over Linux: rtnetlink, procfs, resolv.conf, Samba's settings and
// the DHCP clients. Every read takes a fresh snapshot of the kernel's tables; the DHCP
// clients' view is shared by reads that follow each other closely.
#pragma once

#include "api/backend.h"
#include "system/system_files.h"

#include <chrono>
#include <memory>
#include <mutex>

class CDhcpClients;

class CLinuxIpHelper : public CIpHelperBackend
{
public:
    // Files are read below root; tests point it at a fixture tree.
    explicit CLinuxIpHelper(CSystemFiles files = CSystemFiles());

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

    CSystemFiles m_files;
    std::mutex m_dhcpMutex;
    std::shared_ptr<const CDhcpClients> m_dhcp;
    std::chrono::steady_clock::time_point m_dhcpTaken;
};

// The back end the calls use when no other is installed.
CIpHelperBackend& SystemIpHelperBackend();

// An interface name (bytes, mostly UTF-8) as UTF-16; bytes that are no UTF-8 become U+FFFD.
std::u16string InterfaceNameUtf16(std::string_view name);
