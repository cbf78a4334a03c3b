// Runs quorvelctl's commands against the fake back end and keeps what they wrote.
#pragma once

#include "quorvelctl.h"
#include "tests/support/fake_iphlp.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

struct SCtlRun
{
    int Status = -1;
    std::string Out, Err;
};

inline SCtlRun RunWith(const std::vector<std::string>& arguments, SCtlStreams io = {})
{
    SCtlRun run;
    io.Out = [&](std::string_view text)
    {
        run.Out += text;
        return true;
    };
    io.Err = [&](std::string_view text) { run.Err += text; };
    run.Status = RunCtl(arguments, io);
    return run;
}

// Local time for the duration of a test.
class CTimeZone
{
public:
    explicit CTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~CTimeZone()
    {
        if (m_old.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }

private:
    std::string m_old;
};

// A DHCP adapter as a client leaves it: lease, server, WINS servers.
inline SAdapterRecord DhcpAdapter(DWORD index, std::string name, UINT client)
{
    SAdapterRecord adapter = CFakeIpHelper::Adapter(index, name);
    adapter.AdapterName = std::move(name);
    adapter.DhcpEnabled = 1;
    adapter.DhcpClient = client;
    adapter.DhcpServer = "192.168.1.1";
    adapter.HaveWins = TRUE;
    adapter.PrimaryWinsServer = "192.168.1.5";
    adapter.SecondaryWinsServer = "192.168.1.6";
    adapter.LeaseObtained = 1797287400; // 2026-12-14 22:30:00 UTC
    adapter.LeaseExpires = 1797373800;  // a day later
    return adapter;
}

inline SAdapterRecord StaticAdapter(DWORD index, std::string name)
{
    SAdapterRecord adapter = CFakeIpHelper::Adapter(index, name);
    adapter.AdapterName = std::move(name);
    return adapter;
}
