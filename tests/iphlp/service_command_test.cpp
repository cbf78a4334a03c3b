// A service's command line written into a runtime drop-in must reach the program word for
// word: systemd reads the line back with its own quoting, specifiers and variables, so a link
// name with any of them in it would otherwise become another word, or none.
#include "fixture_tree.h"
#include "recorded_system.h"
#include "system/service_command.h"
#include "system/systemd_runs.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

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

std::string FileText(const std::string& path)
{
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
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

// A drop-in that already holds the command, owned and closed to others, is left as it is and
// the manager is not made to reload; anything else at its name is replaced whole, whatever it
// is, and never blocks the helper (a FIFO).
TEST(ServiceCommand, TheDropInIsReplacedUnlessItHoldsTheCommandAlready)
{
    const std::vector<std::string> command{"/usr/sbin/dhcpcd", "-b", "-Z", "eth1"};
    const std::string folder = std::string(SYSTEMD_RUNTIME_UNITS) + "/dhcpcd.service.d";
    const std::string dropIn = folder + "/" + ServiceCommandDropInName();
    using Lay = void (*)(CFixtureTree& tree, const std::string& path, const std::string& text);
    const struct
    {
        const char* Name;
        Lay Before;
        bool Written;
    } rows[] = {
        {"none yet", [](CFixtureTree&, const std::string&, const std::string&) {}, true},
        {"the command's", [](CFixtureTree& tree, const std::string& path, const std::string& text)
         { tree.Write(path, text); }, false},
        {"another command's", [](CFixtureTree& tree, const std::string& path, const std::string&)
         { tree.Write(path, *ServiceCommandDropIn({"/usr/sbin/dhcpcd", "-b"})); }, true},
        {"the command's and a line more",
         [](CFixtureTree& tree, const std::string& path, const std::string& text)
         { tree.Write(path, text + "ExecStartPre=/bin/true\n"); }, true},
        {"the command's, writable by the group",
         [](CFixtureTree& tree, const std::string& path, const std::string& text)
         {
             tree.Write(path, text);
             tree.Chmod(path, 0664);
         },
         true},
        {"a link to the command's",
         [](CFixtureTree& tree, const std::string& path, const std::string& text)
         {
             tree.Write(path + ".target", text);
             tree.Link(path, tree.Root() + path + ".target");
         },
         true},
        {"a FIFO",
         [](CFixtureTree& tree, const std::string& path, const std::string&)
         {
             std::filesystem::create_directories(
                 std::filesystem::path(tree.Root() + path).parent_path());
             ASSERT_EQ(::mkfifo((tree.Root() + path).c_str(), 0644), 0);
         },
         true},
    };
    for (const auto& row : rows)
    {
        CFixtureTree tree;
        const std::string text = *ServiceCommandDropIn(command);
        row.Before(tree, dropIn, text);
        CRecordedSystem system(tree.Root());
        system.Bus->Answer = [](const SBusCall&) { return CResult<CBusValues>(CBusValues{}); };

        EXPECT_EQ(SetServiceCommand(system.Access, "dhcpcd.service", command), NO_ERROR)
            << row.Name;
        const auto& calls = system.Bus->Calls;
        EXPECT_EQ(std::find(calls.begin(), calls.end(),
                            "org.freedesktop.systemd1.Manager.Reload /org/freedesktop/systemd1") !=
                      calls.end(),
                  row.Written)
            << row.Name;
        struct stat st{};
        ASSERT_EQ(::lstat((tree.Root() + dropIn).c_str(), &st), 0) << row.Name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << row.Name;
        if (row.Written)
        {
            EXPECT_EQ(st.st_mode & 07777, 0644u) << row.Name;
        }
        EXPECT_EQ(FileText(tree.Root() + dropIn), text) << row.Name;
    }
}
