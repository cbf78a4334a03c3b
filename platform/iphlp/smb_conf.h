// The two NetBIOS settings of Samba's smb.conf the host record shows.
#pragma once

#include <string_view>

struct SSambaSettings
{
    bool WinsProxy = false; // "wins proxy", Samba's default no
    bool DnsProxy = true;   // "dns proxy", Samba's default yes
};

SSambaSettings ParseSmbConf(std::string_view text);
