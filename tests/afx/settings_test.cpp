// Per-user settings by vendor, application name, section and entry.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <utility>
#include <gtest/gtest.h>

#include "platform/afx/afxwin.h"
#include "afx_testing.h"

namespace
{
// Each test gets a fresh temporary directory as XDG_CONFIG_HOME, so it starts with no settings
// file, and the file it writes lands at dir/Omrik/quorvel.conf for vendor Omrik and application
// quorvel.
struct SettingsFixture : ::testing::Test
{
    // QTemporaryDir removes the directory and its contents when the fixture is destroyed, so no
    // settings carry over from one test to the next.
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        // QStandardPaths in test mode would ignore XDG_CONFIG_HOME and use its own test location;
        // every path the tests open assumes the real lookup.
        QStandardPaths::setTestModeEnabled(false);
    }
    // Unset so that tests which do not use this fixture never see a directory that has already
    // been removed.
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }
};
} // namespace

TEST_F(SettingsFixture, IntegersRoundTripUnderVendorAndApplication)
{
    CWinApp app("quorvel");
    // The vendor given here becomes the directory and the constructor's name becomes the file
    // name, as the path opened below shows.
    app.SetRegistryKey("Omrik");
    EXPECT_EQ(app.GetProfileInt("Setup", "Top", 0), 0u) << "a missing entry gives the default";
    // The default is passed through unchanged for a missing entry: 0 gives 0, and 5 gives 5.
    EXPECT_EQ(app.GetProfileInt("Setup", "Top", 5), 5u);
    EXPECT_TRUE(app.WriteProfileInt("Setup", "Top", 1));
    EXPECT_EQ(app.GetProfileInt("Setup", "Top", 0), 1u);

    // The file is read raw to check its on-disk form, an INI-style section header with key=value
    // lines, and not only what the API reads back.
    QFile file(dir.path() + "/Omrik/quorvel.conf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[Setup]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Top=1")) << text.toStdString();
}

TEST_F(SettingsFixture, ApplicationNameKeysTheStore)
{
    CWinApp first("quorvel");
    first.SetRegistryKey("Omrik");
    // The result is not checked, because the test only asks whether a different application name
    // sees the value; it reads 0, the default.
    first.WriteProfileInt("Setup", "Top", 7);

    CWinApp renamed("quorvel2");
    renamed.SetRegistryKey("Omrik");
    EXPECT_EQ(renamed.GetProfileInt("Setup", "Top", 0), 0u);
}

TEST_F(SettingsFixture, NothingIsStoredWithoutARegistryKey)
{
    CWinApp app("quorvel");
    EXPECT_FALSE(app.WriteProfileInt("Setup", "Top", 1));
    EXPECT_FALSE(QDir(dir.path() + "/Omrik").exists());
}

TEST(AppName, ExecutableFileNameWithoutExtension)
{
    CWinApp app("x");
    // The name is the module's file name with its extension dropped; a name with no extension,
    // such as ipconf, stays as it is.
    app.SetAppNameFromModule("/usr/lib/quorvel/quorvel.bin");
    EXPECT_STREQ(app.m_pszAppName, "quorvel");
    app.SetAppNameFromModule("/opt/ipconf");
    EXPECT_STREQ(app.m_pszAppName, "ipconf");
    // AfxGetAppName reflects the most recent SetAppNameFromModule call on this app.
    EXPECT_STREQ(AfxGetAppName(), "ipconf");
}

namespace
{
// One write scenario: the file's bytes before the write (or no file), the entry that is set to 1,
// and the exact bytes expected afterwards.
struct CWriteCase
{
    const char* name;
    const char* before; // null: no file
    const char* section;
    const char* entry;
    const char* after;
};
// The cases show the rules. A new entry goes after the last entry of its section, ahead of the
// blank line. A new section goes at the end after one blank line. Added lines use the file's own
// CR LF or LF ending. A byte order mark and bytes that are not UTF-8 stay as they are. A file with
// no final line end gets the new line without one.
const CWriteCase kWriteCases[] = {
    {"NewFile", nullptr, "Setup", "Top", "[Setup]\nTop=1\n"},
    {"ReplacesTheEntry", "[Setup]\nTop=0\n", "Setup", "Top", "[Setup]\nTop=1\n"},
    {"KeepsOtherSectionsAndEntries", "[A]\nTop=5\n\n[Setup]\nLeft=2\nTop=0\n\n[B]\nx=y\n", "Setup",
     "Top", "[A]\nTop=5\n\n[Setup]\nLeft=2\nTop=1\n\n[B]\nx=y\n"},
    {"AddsToItsSection", "[Setup]\nLeft=2\n\n[B]\nx=y\n", "Setup", "Top",
     "[Setup]\nLeft=2\nTop=1\n\n[B]\nx=y\n"},
    {"AddsTheSection", "[B]\nx=y\n", "Setup", "Top", "[B]\nx=y\n\n[Setup]\nTop=1\n"},
    // Other programs and people write the file too: every byte not of the entry stays.
    {"KeepsInvalidUtf8", "[A]\nname=caf\xe9\n\xff\xfe\xc3(\n[Setup]\nTop=0\n", "Setup", "Top",
     "[A]\nname=caf\xe9\n\xff\xfe\xc3(\n[Setup]\nTop=1\n"},
    {"KeepsCrLfLineEnds", "[A]\r\nx=y\r\n\r\n[Setup]\r\nTop=0\r\n", "Setup", "Top",
     "[A]\r\nx=y\r\n\r\n[Setup]\r\nTop=1\r\n"},
    {"AddsWithTheFilesLineEnds", "[Setup]\r\nLeft=2\r\n\r\n[B]\r\nx=y\r\n", "Setup", "Top",
     "[Setup]\r\nLeft=2\r\nTop=1\r\n\r\n[B]\r\nx=y\r\n"},
    {"KeepsALoneCr", "[A]\nx=a\rb\n[Setup]\nTop=0\n", "Setup", "Top",
     "[A]\nx=a\rb\n[Setup]\nTop=1\n"},
    {"KeepsAByteOrderMark", "\xEF\xBB\xBF[Setup]\nTop=0\n", "Setup", "Top",
     "\xEF\xBB\xBF[Setup]\nTop=1\n"},
    {"AddsAfterAByteOrderMarkAndCrLf", "\xEF\xBB\xBF[B]\r\nx=y\r\n", "Setup", "Top",
     "\xEF\xBB\xBF[B]\r\nx=y\r\n\r\n[Setup]\r\nTop=1\r\n"},
    {"ReplacesTheLastLineWithoutLineEnd", "[A]\nx=y\n[Setup]\nTop=0", "Setup", "Top",
     "[A]\nx=y\n[Setup]\nTop=1"},
    {"AddsToASectionWithoutLastLineEnd", "[Setup]\nLeft=2", "Setup", "Top",
     "[Setup]\nLeft=2\nTop=1"},
    {"AddsTheSectionWithoutLastLineEnd", "[B]\nx=y", "Setup", "Top", "[B]\nx=y\n\n[Setup]\nTop=1"},
};
// Deriving from SettingsFixture gives every parameter case its own empty configuration directory.
class ProfileWrite : public SettingsFixture, public ::testing::WithParamInterface<CWriteCase>
{
};
} // namespace

TEST_P(ProfileWrite, ChangesOneEntryAndKeepsEveryOtherLine)
{
    const CWriteCase& c = GetParam();
    CWinApp app("quorvel");
    app.SetRegistryKey("Omrik");
    const QString path = dir.path() + "/Omrik/quorvel.conf";
    if (c.before != nullptr)
    {
        // The vendor directory is created by hand, because QFile::open cannot create missing
        // directories.
        QDir().mkpath(dir.path() + "/Omrik");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // f is destroyed at the end of this block, which flushes and closes the file before
        // WriteProfileInt reads it.
        f.write(c.before);
    }
    EXPECT_TRUE(app.WriteProfileInt(c.section, c.entry, 1));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The comparison is byte for byte, so any reordering, re-encoding or whitespace change fails
    // the case.
    EXPECT_EQ(f.readAll().toStdString(), c.after);
    // Reading the value back through the API confirms that the edited file still parses.
    EXPECT_EQ(app.GetProfileInt(c.section, c.entry, 0), 1u);
}

// Each case is named by its name field, e.g. Settings/ProfileWrite.KeepsCrLfLineEnds, so a failure
// names its scenario.
INSTANTIATE_TEST_SUITE_P(Settings, ProfileWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A name that would not read back as given, or would add a line of its own, is refused, and
// the file stays as it was.
TEST_F(SettingsFixture, NamesThatCannotReadBackAreRefused)
{
    CWinApp app("quorvel");
    app.SetRegistryKey("Omrik");
    // A valid write first gives a file and a baseline for the refused writes to leave untouched.
    ASSERT_TRUE(app.WriteProfileInt("Setup", "Top", 1));
    QFile file(dir.path() + "/Omrik/quorvel.conf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // The file is closed so that each reopen below reads it from the start.
    file.close();
    // The refused names cover '=' in an entry, line breaks in either part, a leading space, an
    // empty entry, a leading '[', and a section ending in CR.
    const std::pair<const char*, const char*> refused[] = {
        {"Setup", "A=B"},   {"Setup", "Top\n[Other]\nx"},
        {"Set\nup", "Top"}, {"Setup", " Top"},
        {"Setup", ""},      {"Setup", "[x"},
        {" Setup", "Left"}, {"Setup\r", "Left"},
    };
    for (const auto& [section, entry] : refused)
    {
        EXPECT_FALSE(app.WriteProfileInt(section, entry, 2)) << section << " / " << entry;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << section << " / " << entry;
        file.close();
    }
    // The first value is still readable, so none of the refused writes damaged the entry.
    EXPECT_EQ(app.GetProfileInt("Setup", "Top", 0), 1u);
}
