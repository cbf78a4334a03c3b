#include "api/system_texts.h"
#include <iphlpapi.h>

#include <cstdlib>
#include <string_view>

namespace
{

// The Chinese texts are Simplified Chinese for every zh locale, Taiwan's and Hong Kong's too:
// a reader of Traditional characters reads these, where an English text would not be read.
// Their words are the dialog's own: 网卡 for an adapter, 释放 and 刷新 for release and renew.
const SSystemText TEXTS[] = {
    {NO_ERROR, "The operation succeeded.\n", "操作成功完成。\n"},
    {ERROR_FILE_NOT_FOUND, "A file the network configuration is read from was not found.\n",
     "找不到读取网络配置所需的文件。\n"},
    {ERROR_ACCESS_DENIED,
     "Permission denied: changing a DHCP lease needs administrator rights, which this program "
     "was not given (run it as root or through pkexec).\n",
     "拒绝访问：更改 DHCP 租约需要管理员权限，而本程序没有获得该权限（请以 root 身份运行，"
     "或通过 pkexec 运行）。\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory to complete the operation.\n",
     "内存不足，无法完成此操作。\n"},
    {ERROR_GEN_FAILURE,
     "The system could not read or change the network configuration (a DHCP client failed).\n",
     "系统无法读取或更改网络配置（DHCP 客户端出错）。\n"},
    {ERROR_NOT_SUPPORTED,
     "This operation is not supported for this network adapter: no DHCP client that can "
     "release or renew its lease manages it, or its client runs under a service manager that "
     "would undo the change (use the service manager instead).\n",
     "此网卡不支持该操作：没有能释放或刷新其租约的 DHCP 客户端管理它，或者它的客户端由服务管理器"
     "运行，会撤销此更改（请改用服务管理器）。\n"},
    {ERROR_INVALID_PARAMETER, "An invalid argument was passed to the operation.\n",
     "传给此操作的参数无效。\n"},
    {ERROR_BUFFER_OVERFLOW, "The buffer is too small for the network configuration.\n",
     "缓冲区太小，放不下网络配置。\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the interface table.\n",
     "缓冲区太小，放不下接口表。\n"},
    {ERROR_INVALID_NAME,
     "The network adapter's name cannot be given to its DHCP client: it is empty, too long, "
     "holds a \"/\" or begins with \"-\" (which the client would read as an option).\n",
     "无法把网卡名称交给它的 DHCP 客户端：名称为空、过长、含有“/”或以“-”开头"
     "（客户端会把它当作选项）。\n"},
    {ERROR_INVALID_OWNER,
     "The DHCP client was not started: a file its command names (its script, configuration, "
     "lease or pid file) is missing or could be changed by a user other than the "
     "administrator.\n",
     "没有启动 DHCP 客户端：它的命令所指的文件（脚本、配置、租约或 pid 文件）不存在，"
     "或者管理员以外的用户可以更改它。\n"},
    {ERROR_SERVICE_NOT_ACTIVE,
     "The DHCP client could not be started again: its service failed. The network adapter "
     "has no DHCP client now; the system log says why.\n",
     "无法重新启动 DHCP 客户端：它的服务启动失败。该网卡现在没有 DHCP "
     "客户端；系统日志中有原因。\n"},
    {ERROR_NO_DATA, "No network adapter was found.\n", "没有找到网卡。\n"},
    {ERROR_NOT_FOUND, "The network adapter was not found.\n", "找不到该网卡。\n"},
    {ERROR_TIMEOUT, "The operation timed out: the DHCP server did not answer in time.\n",
     "操作超时：DHCP 服务器没有及时应答。\n"},
};

bool IsChineseLocale(std::string_view locale)
{
    if (locale.substr(0, 2) != "zh")
        return false;
    return locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@';
}

} // namespace

std::span<const SSystemText> SystemTexts()
{
    return TEXTS;
}

ETextLanguage MessageLanguage(const char* lcAll, const char* lcMessages, const char* lang)
{
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && *value)
            return IsChineseLocale(value) ? ETextLanguage::Chinese : ETextLanguage::English;
    return ETextLanguage::English;
}

ETextLanguage UserMessageLanguage()
{
    return MessageLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

const char* SystemText(DWORD code, ETextLanguage language)
{
    for (const SSystemText& text : TEXTS)
        if (text.Code == code)
            return language == ETextLanguage::Chinese ? text.Chinese : text.English;
    return nullptr;
}
