// Files other processes name, judged on what a walk from the root opened: links on the way
// followed by hand and kept inside the root, nothing below a folder another user may write,
// and a read from the very descriptor that was judged.
#include "fixture_tree.h"
#include "system/files/system_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace
{

// The system as the walk meets it: Debian's /var/run link, links relative and absolute,
// chained and looping, a user's folder (writable by others stands for another owner), /tmp.
void LayTree(CFixtureTree& tree)
{
    tree.Write("/etc/dhcp/hook", "root's hook\n");
    tree.Write("/run/dhclient.pid", "1\n");
    tree.Link("/var/run", "/run");
    tree.Link("/etc/alt", "../etc/dhcp");
    tree.Link("/etc/dhcp/hop1", "hop2");
    tree.Link("/etc/dhcp/hop2", "/var/run/dhclient.pid");
    tree.Link("/etc/dhcp/up", "../../../../../../etc/dhcp/hook");
    tree.Link("/etc/dhcp/host", tree.Root() + "/etc/dhcp/hook");
    tree.Link("/etc/loop", "/etc/loop");
    tree.Write("/home/user/hook", "user's hook\n");
    tree.Chmod("/home/user", 0777);
    tree.Link("/etc/dhcp/to-user", "/home/user/hook");
    tree.Link("/etc/users", "/home/user");
    tree.Link("/etc/spool", "/tmp");
    tree.Write("/tmp/hook", "root's file in /tmp\n");
    tree.Write("/tmp/qv/dhclient.conf", "root's folder in /tmp\n");
    tree.Chmod("/tmp", 01777);
    tree.Write("/srv/shared/script", "root's file, group's folder\n");
    tree.Chmod("/srv/shared", 0775);
    tree.Write("/etc/dhcp/writable", "group-writable\n");
    tree.Chmod("/etc/dhcp/writable", 0664);
    ASSERT_EQ(::mkfifo((tree.Root() + "/etc/dhcp/fifo").c_str(), 0644), 0);
}

TEST(NamedPaths, TrustedOnlyWhatRootAloneHolds)
{
    const struct
    {
        const char* What;
        const char* Path;
        bool Trusted;
        std::optional<std::string> Read;
    } cases[] = {
        {"root's file in root's folders", "/etc/dhcp/hook", true, "root's hook\n"},
        {"Debian's /var/run -> /run on the way", "/var/run/dhclient.pid", true, "1\n"},
        {"a relative link in the middle", "/etc/alt/hook", true, "root's hook\n"},
        {"a chain of links, relative then absolute through another", "/etc/dhcp/hop1", true, "1\n"},
        {"\"..\" past the root stays at the root", "/etc/dhcp/up", true, "root's hook\n"},
        {"an absolute link starts at the root (the fixture tree's)", "/etc/dhcp/host", false,
         std::nullopt},
        {"a link of root's into a user's folder", "/etc/dhcp/to-user", false, std::nullopt},
        {"a link in the middle into a user's folder", "/etc/users/hook", false, std::nullopt},
        {"a link in the middle into /tmp", "/etc/spool/hook", false, std::nullopt},
        {"root's file in sticky, world-writable /tmp", "/tmp/hook", false, std::nullopt},
        {"root's folder below /tmp", "/tmp/qv/dhclient.conf", false, std::nullopt},
        {"a missing file in /tmp", "/tmp/missing", false, std::nullopt},
        {"a missing file in root's folder", "/etc/dhcp/missing", false, std::nullopt},
        {"root's file in a group-writable folder", "/srv/shared/script", false, std::nullopt},
        {"a group-writable file", "/etc/dhcp/writable", false, std::nullopt},
        {"a link to itself", "/etc/loop", false, std::nullopt},
        {"a FIFO", "/etc/dhcp/fifo", false, std::nullopt},
        {"root's folder: trusted, but no file to read", "/etc/dhcp", true, std::nullopt},
        {"a relative path", "etc/dhcp/hook", false, std::nullopt},
    };
    CFixtureTree tree;
    LayTree(tree);
    const CSystemFiles files(tree.Root());
    for (const auto& c : cases)
    {
        EXPECT_EQ(files.IsTrustedPath(c.Path), c.Trusted) << c.What;
        EXPECT_EQ(files.ReadNamed(c.Path, 4096), c.Read) << c.What;
    }
}

// What a missing name says: nothing, unless only root could create it (a pid file dhclient
// is about to write).
TEST(NamedPaths, AMissingNameIsRootsOnlyInRootsFolders)
{
    const struct
    {
        const char* Path;
        ENamedPath Verdict;
    } cases[] = {
        {"/etc/dhcp/hook", ENamedPath::Trusted},
        {"/etc/dhcp/missing", ENamedPath::Missing},
        {"/run/none/dhclient.pid", ENamedPath::Missing},
        {"/var/run/new.pid", ENamedPath::Missing},
        {"/tmp/missing", ENamedPath::Untrusted},
        {"/etc/spool/missing", ENamedPath::Untrusted},
        {"/home/user/missing", ENamedPath::Untrusted},
        {"/srv/shared/missing", ENamedPath::Untrusted},
        {"/etc/dhcp/hook/below-a-file", ENamedPath::Untrusted},
    };
    CFixtureTree tree;
    LayTree(tree);
    const CSystemFiles files(tree.Root());
    for (const auto& c : cases)
        EXPECT_EQ(files.JudgeNamed(c.Path), c.Verdict) << c.Path;
}

// Writes TEXT with MODE (whatever the umask) as a new file at PATH.
void WriteWithMode(const std::string& path, std::string_view text, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!::write(fd, text.data(), text.size());
    ::fchmod(fd, mode);
    ::close(fd);
}

// A user races the read: a file created and removed again in /tmp, and a root file that
// one another user may write takes the place of (a rename, as root's own tools replace
// files). Whatever the timing, the user's file is never what a read returns: the read is of
// the descriptor that was judged.
TEST(FileReads, AFileSwappedInWhileReadIsNeverTheUsers)
{
    const struct
    {
        const char* What;
        const char* Path;
        std::function<void(const std::string& full)> Race;
    } cases[] = {
        {"created and removed in /tmp", "/tmp/x.leases",
         [](const std::string& full)
         {
             WriteWithMode(full, "user", 0666);
             ::unlink(full.c_str());
         }},
        {"a writable file renamed over root's", "/var/lib/dhcp/x.leases",
         [](const std::string& full)
         {
             const std::string temporary = full + ".new";
             WriteWithMode(temporary, "user", 0666);
             std::rename(temporary.c_str(), full.c_str());
             WriteWithMode(temporary, "root", 0644);
             std::rename(temporary.c_str(), full.c_str());
         }},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        tree.Write("/tmp/.keep", "");
        tree.Chmod("/tmp", 01777);
        tree.Write("/var/lib/dhcp/x.leases", "root");
        const CSystemFiles files(tree.Root());
        std::atomic<bool> stop = false;
        const std::string full = tree.Root() + c.Path;
        std::thread racer(
            [&]
            {
                while (!stop)
                    c.Race(full);
            });
        int users = 0;
        for (int i = 0; i < 20000; ++i)
        {
            const auto text = files.ReadNamed(c.Path, 4096);
            users += text && *text != "root";
        }
        stop = true;
        racer.join();
        EXPECT_EQ(users, 0) << c.What;
    }
}

} // namespace
