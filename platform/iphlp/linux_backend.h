// The IP Helper back end over Linux: rtnetlink, procfs, resolv.conf, Samba's settings and
// the DHCP clients. Every read takes a fresh snapshot.
#pragma once

#include "platform/iphlp/backend.h"
#include "platform/iphlp/system_files.h"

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
    CSystemFiles m_files;
};

// The back end the calls use when no other is installed.
CIpHelperBackend& SystemIpHelperBackend();

// An interface name (bytes, mostly UTF-8) as UTF-16; bytes that are no UTF-8 become U+FFFD.
std::u16string InterfaceNameUtf16(std::string_view name);
