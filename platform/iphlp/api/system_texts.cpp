/*
 * Holds the fixed table of message texts for each error number the layer returns, and picks which
 * of its three languages to use from the locale environment. MessageLanguage follows the C
 * library's order. The first set and non-empty variable of LC_ALL, LC_MESSAGES and LANG names the
 * locale, and a C or POSIX locale settles the choice as English. Otherwise the LANGUAGE list is
 * walked for the first entry with texts here, and the locale decides only after that. SystemText
 * then finds the code in the table and returns the column for the chosen language.
 */
#include "api/system_texts.h"
#include <iphlpapi.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace
{

// The Chinese texts are Simplified Chinese for every zh locale, Taiwan's and Hong Kong's too:
// a reader of Traditional characters reads these, where an English text would not be read.
// Their words are the dialog's own: 网卡 for an adapter, 释放 and 刷新 for release and renew.
// The German ones use the words of the dialog's German language module: Freigeben, Erneuern.
const SSystemText TEXTS[] = {
    {NO_ERROR, "The operation succeeded.\n", "操作成功完成。\n",
     "Der Vorgang wurde erfolgreich beendet.\n"},
    {ERROR_FILE_NOT_FOUND, "A file the network configuration is read from was not found.\n",
     "找不到读取网络配置所需的文件。\n",
     "Eine Datei, aus der die Netzwerkkonfiguration gelesen wird, wurde nicht gefunden.\n"},
    {ERROR_ACCESS_DENIED,
     "Permission denied: changing a DHCP lease needs administrator rights, which this program "
     "was not given (run it as root or through pkexec).\n",
     "拒绝访问：更改 DHCP 租约需要管理员权限，而本程序没有获得该权限（请以 root 身份运行，"
     "或通过 pkexec 运行）。\n",
     "Zugriff verweigert: Das Ändern einer DHCP-Lease erfordert Administratorrechte, die dieses "
     "Programm nicht erhalten hat (als root oder über pkexec starten).\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory to complete the operation.\n",
     "内存不足，无法完成此操作。\n",
     "Nicht genügend Arbeitsspeicher, um den Vorgang abzuschließen.\n"},
    {ERROR_GEN_FAILURE,
     "The system could not read or change the network configuration (a DHCP client failed).\n",
     "系统无法读取或更改网络配置（DHCP 客户端出错）。\n",
     "Das System konnte die Netzwerkkonfiguration nicht lesen oder ändern (ein DHCP-Client ist "
     "gescheitert).\n"},
    {ERROR_NOT_SUPPORTED,
     "This operation is not supported for this network adapter: no DHCP client that can "
     "release or renew its lease manages it, or its client runs under a service manager that "
     "would undo the change (use the service manager instead).\n",
     "此网卡不支持该操作：没有能释放或刷新其租约的 DHCP 客户端管理它，或者它的客户端由服务管理器"
     "运行，会撤销此更改（请改用服务管理器）。\n",
     "Dieser Vorgang wird für diesen Netzwerkadapter nicht unterstützt: Kein DHCP-Client, der "
     "seine Lease freigeben oder erneuern kann, verwaltet ihn, oder sein Client läuft unter einem "
     "Dienstverwalter, der die Änderung rückgängig machen würde (stattdessen den Dienstverwalter "
     "verwenden).\n"},
    {ERROR_INVALID_PARAMETER, "An invalid argument was passed to the operation.\n",
     "传给此操作的参数无效。\n", "Dem Vorgang wurde ein ungültiges Argument übergeben.\n"},
    {ERROR_BUFFER_OVERFLOW, "The buffer is too small for the network configuration.\n",
     "缓冲区太小，放不下网络配置。\n", "Der Puffer ist für die Netzwerkkonfiguration zu klein.\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the interface table.\n",
     "缓冲区太小，放不下接口表。\n", "Der Puffer ist für die Schnittstellentabelle zu klein.\n"},
    {ERROR_INVALID_NAME,
     "The network adapter's name cannot be given to its DHCP client: it is empty, too long, "
     "holds a \"/\" or begins with \"-\" (which the client would read as an option).\n",
     "无法把网卡名称交给它的 DHCP 客户端：名称为空、过长、含有“/”或以“-”开头"
     "（客户端会把它当作选项）。\n",
     "Der Name des Netzwerkadapters kann seinem DHCP-Client nicht übergeben werden: Er ist leer, "
     "zu lang, enthält ein \"/\" oder beginnt mit \"-\" (was der Client als Option lesen "
     "würde).\n"},
    {ERROR_INVALID_OWNER,
     "The DHCP client was not started: a file its command names (its script, configuration, "
     "lease or pid file) is missing or could be changed by a user other than the "
     "administrator.\n",
     "没有启动 DHCP 客户端：它的命令所指的文件（脚本、配置、租约或 pid 文件）不存在，"
     "或者管理员以外的用户可以更改它。\n",
     "Der DHCP-Client wurde nicht gestartet: Eine Datei, die sein Befehl nennt (Skript, "
     "Konfiguration, Lease- oder PID-Datei), fehlt oder könnte von einem anderen Benutzer als dem "
     "Administrator geändert werden.\n"},
    {ERROR_SERVICE_NOT_ACTIVE,
     "The DHCP client could not be started again: its service failed. The network adapter "
     "has no DHCP client now; the system log says why.\n",
     "无法重新启动 DHCP 客户端：它的服务启动失败。该网卡现在没有 DHCP "
     "客户端；系统日志中有原因。\n",
     "Der DHCP-Client konnte nicht erneut gestartet werden: Sein Dienst ist gescheitert. Der "
     "Netzwerkadapter hat jetzt keinen DHCP-Client; das Systemprotokoll nennt den Grund.\n"},
    {ERROR_NO_DATA, "No network adapter was found.\n", "没有找到网卡。\n",
     "Es wurde kein Netzwerkadapter gefunden.\n"},
    {ERROR_NOT_FOUND, "The network adapter was not found.\n", "找不到该网卡。\n",
     "Der Netzwerkadapter wurde nicht gefunden.\n"},
    {ERROR_TIMEOUT, "The operation timed out: the DHCP server did not answer in time.\n",
     "操作超时：DHCP 服务器没有及时应答。\n",
     "Zeitüberschreitung: Der DHCP-Server hat nicht rechtzeitig geantwortet.\n"},
};

// Whether locale names language: "de", "de_AT.UTF-8", "de@euro", not "den".
bool IsLocaleOf(std::string_view locale, std::string_view language)
{
    // A locale shorter than the language fails here, since its substr is shorter too. So the index
    // read below is only reached when at least language.size() characters exist.
    if (locale.substr(0, language.size()) != language)
        return false;
    // For example, "den" passes the prefix test, but its next character 'n' is not a separator, so
    // it is rejected.
    return locale.size() == language.size() || locale[language.size()] == '_' ||
           locale[language.size()] == '.' || locale[language.size()] == '@';
}

bool IsPlainC(std::string_view locale)
{
    // This also counts "C.UTF-8" as plain C, through the '.' separator.
    return IsLocaleOf(locale, "C") || IsLocaleOf(locale, "POSIX");
}

// The language of one locale or LANGUAGE entry; nothing for one without texts here.
std::optional<ETextLanguage> LanguageOf(std::string_view locale)
{
    if (IsLocaleOf(locale, "zh"))
        return ETextLanguage::Chinese;
    if (IsLocaleOf(locale, "de"))
        return ETextLanguage::German;
    // A "C" entry in LANGUAGE picks English, so a list such as "C:de" stops at English.
    if (IsPlainC(locale) || IsLocaleOf(locale, "en"))
        return ETextLanguage::English;
    return std::nullopt;
}

} // namespace

std::span<const SSystemText> SystemTexts()
{
    return TEXTS;
}

ETextLanguage MessageLanguage(const char* lcAll, const char* lcMessages, const char* lang)
{
    // A null LANGUAGE leaves the list empty, so the locale alone decides.
    return MessageLanguage(nullptr, lcAll, lcMessages, lang);
}

ETextLanguage MessageLanguage(const char* language, const char* lcAll, const char* lcMessages,
                              const char* lang)
{
    const char* locale = nullptr;
    // The !locale test keeps the first usable value, so later ones never override it. For example,
    // LC_ALL="" with LC_MESSAGES="de_DE.UTF-8" and LANG="zh_CN" picks de_DE.UTF-8.
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && *value && !locale)
            locale = value;
    // LANGUAGE is not read at all for a C or POSIX locale, nor when no locale variable is set.
    if (!locale || IsPlainC(locale))
        return ETextLanguage::English;
    std::string_view rest = language ? language : "";
    while (!rest.empty())
    {
        // For the last entry, find returns npos, and substr(0, npos) takes the whole remainder.
        const size_t colon = rest.find(':');
        // Entries without texts, including an empty one from "::", give nothing and are passed
        // over. For example, LANGUAGE="fr:de" with LANG="en_US" skips fr and returns German.
        if (const std::optional<ETextLanguage> l = LanguageOf(rest.substr(0, colon)))
            return *l;
        // After the last entry the remainder becomes empty, which ends the loop.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    // A locale of a language without texts falls back to English. For example, LANG="fr_FR" with
    // no LANGUAGE gives English.
    return LanguageOf(locale).value_or(ETextLanguage::English);
}

ETextLanguage UserMessageLanguage()
{
    // getenv returns null for an unset variable, which the functions above treat as unset.
    return MessageLanguage(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                           std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

const char* SystemText(DWORD code, ETextLanguage language)
{
    // This is a linear search of the table; the first row with a matching code supplies the text.
    for (const SSystemText& text : TEXTS)
        if (text.Code == code)
            return language == ETextLanguage::Chinese  ? text.Chinese
                   : language == ETextLanguage::German ? text.German
                                                       : text.English;
    return nullptr;
}
