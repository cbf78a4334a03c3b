// Per-user settings by vendor, application name, section and entry.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/afx/afxwin.h"

namespace
{
struct SettingsFixture : ::testing::Test
{
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QStandardPaths::setTestModeEnabled(false);
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }
};
} // namespace

TEST_F(SettingsFixture, IntegersRoundTripUnderVendorAndApplication)
{
    CWinApp app("quorvel");
    app.SetRegistryKey("Omrik");
    EXPECT_EQ(app.GetProfileInt("Setup", "Top", 0), 0u) << "a missing entry gives the default";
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
    app.SetAppNameFromModule("/usr/lib/quorvel/quorvel.bin");
    EXPECT_STREQ(app.m_pszAppName, "quorvel");
    app.SetAppNameFromModule("/opt/ipconf");
    EXPECT_STREQ(app.m_pszAppName, "ipconf");
    EXPECT_STREQ(AfxGetAppName(), "ipconf");
}
