// A DHCP client that runs as a process of this machine (dhcpcd, dhclient), asked through its
// files, its control socket, signals and its own command line tool: what it needs of the
// system, and that changing its leases needs root.
#pragma once

#include "clients/dhcp_client.h"
#include "clients/released_links.h"
#include "system/system_access.h"

class CLocalDhcpClient : public CDhcpClient
{
public:
    bool NeedsRoot() const override { return true; }

protected:
    CLocalDhcpClient(const CSystemAccess& access, CReleasedLinks& released)
        : m_access(access), m_files(access.Files()), m_programs(access.Programs()),
          m_kernel(access.Kernel()), m_clock(access.Clock()), m_released(released)
    {
    }

    const CSystemAccess& m_access; // its service manager's, for starting a daemon again
    const CSystemFiles& m_files;
    CProgramRunner& m_programs;
    CKernelAccess& m_kernel;
    CWallClock& m_clock;
    CReleasedLinks& m_released;
};
