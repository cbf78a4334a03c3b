// The shell's "open": the opener is a real program that gets the text as its one argument,
// whatever the text holds, and texts it would take for options never reach it.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <set>

#include "platform/afx/afxwin.h"
#include "afx_testing.h"

namespace
{
struct ShellFixture : ::testing::Test
{
    QTemporaryDir dir;
    std::string oldOpener;

    // An opener that writes its arguments, each ended by a NUL, to a file of its own.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString script = dir.path() + "/opener";
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n"
                "out=$(mktemp \"$0.call.XXXXXX\")\n"
                "printf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out.done\"\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        oldOpener = AfxSetShellOpener(script.toStdString());
    }
    void TearDown() override { AfxSetShellOpener(oldOpener); }

    // The argument lists of the opener's runs, once `count` have finished.
    std::multiset<std::vector<std::string>> Calls(size_t count)
    {
        QElapsedTimer t;
        t.start();
        QStringList done;
        while ((done = QDir(dir.path()).entryList({"*.done"})).size() < qsizetype(count) &&
               t.elapsed() < 10000)
            QThread::msleep(10);
        std::multiset<std::vector<std::string>> calls;
        for (const QString& name : done)
        {
            QFile f(dir.path() + "/" + name);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            std::vector<std::string> args;
            for (const QByteArray& a : f.readAll().split('\0'))
                args.push_back(a.toStdString());
            args.pop_back(); // after the last NUL
            calls.insert(args);
        }
        return calls;
    }
};

INT_PTR Open(LPCSTR verb, LPCSTR file)
{
    return reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, verb, file, "", nullptr, SW_SHOWNORMAL));
}
} // namespace

TEST_F(ShellFixture, TheOpenerGetsTheTextAsItsOneArgument)
{
    const char* texts[] = {
        "http://www.example.org/quorvel/", "http://example.org/?a=1&b=2;c|d",
        "text with  spaces\tand a tab",    "$(touch pwned) `id` 'quoted' \"double\"",
        "网址 http://例子.测试/",          " -leading space is no option",
    };
    std::multiset<std::vector<std::string>> expected;
    for (const char* text : texts)
    {
        EXPECT_GT(Open("open", text), 32) << text;
        expected.insert({text});
    }
    EXPECT_GT(Open(nullptr, "http://null.verb/"), 32) << "no verb is open";
    expected.insert({"http://null.verb/"});
    EXPECT_EQ(Calls(expected.size()), expected);
    EXPECT_FALSE(QFile::exists("pwned"));
}

TEST_F(ShellFixture, TextsTheOpenerCannotTakeAreRefusedAndNothingRuns)
{
    struct
    {
        LPCSTR verb;
        LPCSTR file;
        INT_PTR result;
    } const cases[] = {
        {"open", "-x", SE_ERR_ACCESSDENIED},            // would be read as an option
        {"open", "--help", SE_ERR_ACCESSDENIED},        // would print help and report success
        {"open", "", SE_ERR_FNF},                       // nothing to open
        {"print", "http://x.example/", SE_ERR_NOASSOC}, // the only verb is open
    };
    for (const auto& c : cases)
        EXPECT_EQ(Open(c.verb, c.file), c.result) << c.file;
    // A run that is allowed, to know that the refused ones would have finished by now.
    EXPECT_GT(Open("open", "http://after.example/"), 32);
    EXPECT_EQ(Calls(1), (std::multiset<std::vector<std::string>>{{"http://after.example/"}}));
}

TEST_F(ShellFixture, AMissingOpenerIsAFailureResult)
{
    AfxSetShellOpener((dir.path() + "/no-such-opener").toStdString());
    EXPECT_EQ(Open("open", "http://x.example/"), SE_ERR_NOASSOC);
}

TEST(Shell, TheHookSeesEachRequestAndNothingStarts)
{
    std::vector<AFX_SHELLEXECUTE_INFO> seen;
    const std::string oldOpener = AfxSetShellOpener("/nonexistent/opener");
    const AfxShellExecuteHook old = AfxSetShellExecuteHook(
        [&](const AFX_SHELLEXECUTE_INFO& info)
        {
            seen.push_back(info);
            return INT_PTR(33);
        });
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "a", "", nullptr, 1)), 33);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "b", nullptr, nullptr, 1)),
              33);
    AfxSetShellExecuteHook(old);
    AfxSetShellOpener(oldOpener);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].file, "a");
    EXPECT_FALSE(seen[0].bNullParams);
    EXPECT_TRUE(seen[1].bNullParams);
}
