// Per-user settings by vendor, application name, section and entry.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/afx/afxwin.h"
#include "platform/afx/testing.h"

namespace
{
// Each test gets its own temporary XDG_CONFIG_HOME, so the settings file for vendor Omrik and
// application quorvel is dir/Omrik/quorvel.conf and starts out absent.
struct SettingsFixture : ::testing::Test
{
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        // Qt's test mode would send QStandardPaths away from XDG_CONFIG_HOME; the paths the tests
        // open rely on the real lookup.
        QStandardPaths::setTestModeEnabled(false);
    }
    // Unset so that later tests do not point at a directory that has already been deleted.
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }
};
} // namespace

TEST_F(SettingsFixture, IntegersRoundTripUnderVendorAndApplication)
{
    CWinApp app("quorvel");
    app.SetRegistryKey("Omrik");
    EXPECT_EQ(app.GetProfileInt("Setup", "Top", 0), 0u) << "a missing entry gives the default";
    // A missing entry returns whatever default is passed, e.g. 5 gives 5.
    EXPECT_EQ(app.GetProfileInt("Setup", "Top", 5), 5u);
    EXPECT_TRUE(app.WriteProfileInt("Setup", "Top", 1));
    EXPECT_EQ(app.GetProfileInt("Setup", "Top", 0), 1u);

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
    // The result is unchecked; the point is that quorvel2 under the same vendor still reads the
    // default 0.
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
    // The application name is the module's file name without its extension; /opt/ipconf has none
    // and gives ipconf.
    app.SetAppNameFromModule("/usr/lib/quorvel/quorvel.bin");
    EXPECT_STREQ(app.m_pszAppName, "quorvel");
    app.SetAppNameFromModule("/opt/ipconf");
    EXPECT_STREQ(app.m_pszAppName, "ipconf");
    EXPECT_STREQ(AfxGetAppName(), "ipconf");
}

namespace
{
struct CWriteCase
{
    const char* name;
    const char* before; // null: no file
    const char* section;
    const char* entry;
    const char* after;
};
// Each case gives the file before the write, or null for no file, and its exact bytes after Top is
// set to 1. A new entry goes at the end of its section, and a new section goes last after a blank
// line.
const CWriteCase kWriteCases[] = {
    {"NewFile", nullptr, "Setup", "Top", "[Setup]\nTop=1\n"},
    {"ReplacesTheEntry", "[Setup]\nTop=0\n", "Setup", "Top", "[Setup]\nTop=1\n"},
    {"KeepsOtherSectionsAndEntries", "[A]\nTop=5\n\n[Setup]\nLeft=2\nTop=0\n\n[B]\nx=y\n", "Setup",
     "Top", "[A]\nTop=5\n\n[Setup]\nLeft=2\nTop=1\n\n[B]\nx=y\n"},
    {"AddsToItsSection", "[Setup]\nLeft=2\n\n[B]\nx=y\n", "Setup", "Top",
     "[Setup]\nLeft=2\nTop=1\n\n[B]\nx=y\n"},
    {"AddsTheSection", "[B]\nx=y\n", "Setup", "Top", "[B]\nx=y\n\n[Setup]\nTop=1\n"},
};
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
        // QFile cannot create the vendor directory, so it is made before the file is written.
        QDir().mkpath(dir.path() + "/Omrik");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // f closes and flushes when the block ends, so WriteProfileInt sees the whole prepared
        // file.
        f.write(c.before);
    }
    EXPECT_TRUE(app.WriteProfileInt(c.section, c.entry, 1));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte-for-byte comparison: every line outside the changed entry must survive unchanged.
    EXPECT_EQ(f.readAll().toStdString(), c.after);
    EXPECT_EQ(app.GetProfileInt(c.section, c.entry, 0), 1u);
}

// The generator names each instance after its case, e.g. Settings/ProfileWrite.AddsTheSection.
INSTANTIATE_TEST_SUITE_P(Settings, ProfileWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });
