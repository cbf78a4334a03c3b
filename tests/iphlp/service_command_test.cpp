// A service's command line written into a runtime drop-in must reach the program word for
// word: systemd reads the line back with its own quoting, specifiers and variables, so a link
// name with any of them in it would otherwise become another word, or none.
#include "system/service_command.h"

#include <gtest/gtest.h>

namespace
{

std::string ExecStartOf(const std::vector<std::string>& command)
{
    const std::optional<std::string> text = ServiceCommandDropIn(command);
    if (!text)
        return "<none>";
    const std::size_t reset = text->find("\nExecStart=\n");
    EXPECT_NE(reset, std::string::npos) << "the service's own ExecStart is not reset";
    const std::size_t start = reset + 12;
    return text->substr(start, text->find('\n', start) - start);
}

} // namespace

TEST(ServiceCommand, EveryWordReadBackAsItWas)
{
    const struct
    {
        std::vector<std::string> Command;
        std::string Line;
    } rows[] = {
        {{"/usr/sbin/dhcpcd", "-b", "-Z", "eth1"},
         R"(ExecStart="/usr/sbin/dhcpcd" "-b" "-Z" "eth1")"},
        // A variable, a specifier, quotes and escapes of systemd's own, and a blank.
        {{"/d", "$X${Y}", "50%n", "a\"b\\c", "w l"},
         R"(ExecStart="/d" "$$X$${Y}" "50%%n" "a\"b\\c" "w l")"},
        // Controls as escapes; UTF-8 as it is.
        {{"/d", "a\nb\x1b", "wlan\xc3\xa9"}, "ExecStart=\"/d\" \"a\\x0ab\\x1b\" \"wlan\xc3\xa9\""},
        // Bytes that are no UTF-8: systemd would drop the line and leave the service no command.
        {{"/d", "eth\xff"}, "<none>"},
        {{}, "<none>"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ExecStartOf(row.Command), row.Line);
}
