// The one memory of released links, over a fixture root: what one back end remembers another
// (the dialog after the helper, the helper renewing later) finds in the same root, and only
// what no one else could have written counts.
#include "fixture_tree.h"
#include "clients/released_links.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// Every test looks entries up by index 7 and the name vc0. The resume words are a whole dhcpcd
// start command, so the round trip must keep a list of several words in order.
const SReleasedLink VC0{7,
                        "vc0",
                        "dhcpcd",
                        1700000000,
                        {"/usr/sbin/dhcpcd", "-4", "-f", "/etc/dhcpcd.conf", "--", "vc0"}};

// Each entry is a file named by the link's decimal index inside the store's folder under the
// fixture root, so index 7 gives root + Folder() + "/7".
std::string EntryPath(const CFixtureTree& tree, int index)
{
    return tree.Root() + CReleasedLinks::Folder() + "/" + std::to_string(index);
}

// Every field is compared. The ASSERT ends only this helper when nothing was found, and the
// calling test goes on.
void ExpectSame(const std::optional<SReleasedLink>& found, const SReleasedLink& expected)
{
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Index, expected.Index);
    EXPECT_EQ(found->Name, expected.Name);
    EXPECT_EQ(found->Client, expected.Client);
    EXPECT_EQ(found->ReleasedAt, expected.ReleasedAt);
    EXPECT_EQ(found->Resume, expected.Resume);
}

TEST(ReleasedLinks, AnotherBackEndOverTheSameRootFindsWhatWasRemembered)
{
    CFixtureTree tree;
    CReleasedLinks writer{CSystemFiles(tree.Root())};
    writer.Remember(VC0);
    EXPECT_TRUE(std::filesystem::is_regular_file(EntryPath(tree, 7)));

    const CReleasedLinks reader{CSystemFiles(tree.Root())};
    // This second store shares nothing in memory with the writer, so it can find the entry only
    // from the file on disk.
    ExpectSame(reader.Find(7, "vc0"), VC0);
    EXPECT_EQ(reader.Indexes(), std::unordered_set<int>{7});
    // The kernel gave the index to another link since.
    EXPECT_FALSE(reader.Find(7, "vc9"));
    EXPECT_FALSE(reader.Find(8, "vc0"));

    writer.Forget(7);
    EXPECT_FALSE(std::filesystem::exists(EntryPath(tree, 7)));
    // The reader was built before Forget, yet it no longer finds the entry, so what it reports
    // follows the files and not what it held when it was made.
    EXPECT_FALSE(reader.Find(7, "vc0"));
    EXPECT_TRUE(reader.Indexes().empty());
}

TEST(ReleasedLinks, ProcessThatCannotWriteTheFolderKeepsItsOwnReleases)
{
    CFixtureTree tree;
    // A plain file at /run stops the folders from being made, so Remember cannot write. The store
    // must still answer from what it kept itself.
    tree.Write("/run", "a file where the state folder would go");
    CReleasedLinks store{CSystemFiles(tree.Root())};
    store.Remember(VC0);
    ExpectSame(store.Find(7, "vc0"), VC0);
    EXPECT_EQ(store.Indexes(), std::unordered_set<int>{7});
    store.Forget(7);
    EXPECT_FALSE(store.Find(7, "vc0"));
}

TEST(ReleasedLinks, EntriesOthersCouldHaveWrittenAreIgnored)
{
    const struct
    {
        const char* Name;
        void (*Spoil)(const std::string& path);
    } cases[] = {
        {"writable by the group", [](const std::string& path) { ::chmod(path.c_str(), 0664); }},
        {"writable by anyone", [](const std::string& path) { ::chmod(path.c_str(), 0646); }},
        {"a link to an entry",
         [](const std::string& path)
         {
             // The real entry is kept under another name, so the only thing wrong is that the
             // entry path is a link.
             std::filesystem::rename(path, path + ".target");
             std::filesystem::create_symlink(path + ".target", path);
         }},
        {"a folder",
         [](const std::string& path)
         {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         }},
    };
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        // The writing store is a temporary, so the Find below comes from a fresh store that reads
        // only the spoiled file.
        CReleasedLinks{CSystemFiles(tree.Root())}.Remember(VC0);
        c.Spoil(EntryPath(tree, 7));
        EXPECT_FALSE(CReleasedLinks{CSystemFiles(tree.Root())}.Find(7, "vc0")) << c.Name;
    }
}

TEST(ReleasedLinks, EntriesDecodeOnlyWhenWhole)
{
    using namespace std::string_view_literals;
    const struct
    {
        std::string_view Text;
        bool Valid;
    } cases[] = {
        {"vc0\0dhcpcd\0001700000000\0"sv, true},
        {"vc0\0NetworkManager\0000\0/dev/1\0/settings/1\0"sv, true},
        {"vc0\0dhcpcd\0"sv, false},             // no time
        {"vc0\0dhcpcd\0later\0"sv, false},      // no number
        {"vc0\0dhcpcd\0-5\0"sv, false},         // before 1970
        {"\0dhcpcd\0001\0"sv, false},           // no name
        {"vc0\0dhcpcd\0001700000000"sv, false}, // cut short
        {""sv, false},
    };
    // Entries are NUL-ended fields: the name, the client, the release time in seconds, then the
    // resume words. Every field, the last too, needs its NUL. "\000" is written before a digit
    // because "\0" followed by 17 would read as the octal escape \017.
    for (const auto& c : cases)
        EXPECT_EQ(CReleasedLinks::Decode(7, c.Text).has_value(), c.Valid)
            << std::string(c.Text.data(), c.Text.size());
    // Encode and Decode must give back every field unchanged.
    ExpectSame(CReleasedLinks::Decode(7, CReleasedLinks::Encode(VC0)), VC0);
}

TEST(ReleasedLinks, FoldersAreMadeOpenToReadersWhateverTheUmask)
{
    // The helper runs with its caller's umask; with 077 the dialog of the user who asked
    // would no longer see the release.
    CFixtureTree tree;
    // The umask is process-wide, so the old mask is put back right after the write, before any
    // check can end the test.
    const mode_t saved = ::umask(077);
    CReleasedLinks{CSystemFiles(tree.Root())}.Remember(VC0);
    ::umask(saved);
    const std::filesystem::path entry = EntryPath(tree, 7);
    // Both the entries folder and the state folder above it are checked.
    for (const std::filesystem::path& folder :
         {entry.parent_path(), entry.parent_path().parent_path()})
    {
        struct stat st{};
        // lstat sees a link at the path as the link itself, not its target. Masking with 07777
        // drops the file-type bits and keeps the permission, setuid, setgid and sticky bits, so
        // 0755 must match exactly.
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0755u) << folder;
    }
    struct stat st{};
    ASSERT_EQ(::lstat(entry.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(ReleasedLinks, FoldersOthersCouldChangeAreNeitherReadNorWritten)
{
    // Each case spoils the folders after one entry was kept; the store must then neither
    // find that entry nor write a new one where the spoiled folder leads.
    const struct
    {
        const char* Name;
        void (*Spoil)(const std::filesystem::path& entries, const std::filesystem::path& elsewhere);
    } cases[] = {
        {"entries folder is a link elsewhere",
         [](const std::filesystem::path& entries, const std::filesystem::path& elsewhere)
         {
             // The folder's contents move to elsewhere and the old path links there, so an entry
             // written through the link would land in elsewhere.
             std::filesystem::rename(entries, elsewhere);
             std::filesystem::create_symlink(elsewhere, entries);
         }},
        {"state folder is a link elsewhere",
         [](const std::filesystem::path& entries, const std::filesystem::path& elsewhere)
         {
             const std::filesystem::path state = entries.parent_path();
             std::filesystem::rename(state, elsewhere);
             std::filesystem::create_symlink(elsewhere, state);
         }},
        {"entries folder writable by anyone",
         [](const std::filesystem::path& entries, const std::filesystem::path&)
         { ::chmod(entries.c_str(), 01777); }},
        {"state folder writable by the group",
         [](const std::filesystem::path& entries, const std::filesystem::path&)
         { ::chmod(entries.parent_path().c_str(), 0775); }},
    };
    // The 01777 case shows that a sticky bit does not make a folder writable by anyone acceptable.
    for (const auto& c : cases)
    {
        CFixtureTree tree;
        const std::filesystem::path entries =
            std::filesystem::path(EntryPath(tree, 7)).parent_path();
        // elsewhere sits inside the fixture root, so a write that followed a link stays in the
        // test's tree where it can be checked.
        const std::filesystem::path elsewhere = tree.Root() + "/elsewhere";
        CReleasedLinks{CSystemFiles(tree.Root())}.Remember(VC0);
        c.Spoil(entries, elsewhere);

        const CReleasedLinks reader{CSystemFiles(tree.Root())};
        EXPECT_FALSE(reader.Find(7, "vc0")) << c.Name;
        EXPECT_TRUE(reader.Indexes().empty()) << c.Name;
        SReleasedLink other = VC0;
        other.Index = 8;
        // A fresh store writes index 8. It must appear in none of the three paths: elsewhere for
        // the linked entries folder, elsewhere/released for the linked state folder, and entries
        // itself for the loose modes.
        CReleasedLinks{CSystemFiles(tree.Root())}.Remember(other);
        EXPECT_FALSE(std::filesystem::exists(elsewhere / "8")) << c.Name;
        EXPECT_FALSE(std::filesystem::exists(elsewhere / "released" / "8")) << c.Name;
        EXPECT_FALSE(std::filesystem::exists(entries / "8")) << c.Name;
    }
}

} // namespace
