// The shipped language modules (res/lang): each holds every item of the program's own
// resources with mnemonics that do not clash, and in a module's language the program's boxes
// say what the module says.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "netcfg/ErrorText.h"
#include "res/resource.h"
#include "tests/program/netcfg_fixture.h"

namespace
{
const char kProgram[] = "quorvel";
// What the program appends to the window menu.
const UINT kWindowMenuStrings[] = {IDS_ALWAYS_ON_TOP, IDS_ABOUTBOX};

std::vector<std::string> ShippedModules()
{
    std::vector<std::string> paths;
    const QDir dir(QStringLiteral(QUORVEL_LANG_SOURCE_DIR));
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files))
        paths.push_back(dir.filePath(name).toStdString());
    return paths;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct LanguageFixture : NetcfgFixture
{
    ~LanguageFixture() override { AfxUseLanguageFile("", kProgram); }

    // Every text the program shows in a box, from the program itself: each command failing,
    // and the interface table's read failing with a system text.
    std::vector<std::string> ProgramMessages()
    {
        SAdapterRecord a = CFakeIpHelper::Adapter(1, "eth0");
        a.DhcpEnabled = 1;
        fake.Adapters = {a};
        fake.Interfaces = CFakeIpHelper::InterfacesOf(fake.Adapters);
        // The next call of each fails (counted from 1), also when a test asks more than once.
        const auto next = [this](EIpHelperCall call) { return fake.CallCount(call) + 1; };
        fake.FailCall(EIpHelperCall::IpReleaseAddress, next(EIpHelperCall::IpReleaseAddress),
                      ERROR_GEN_FAILURE);
        fake.FailCall(EIpHelperCall::IpRenewAddress, next(EIpHelperCall::IpRenewAddress),
                      ERROR_GEN_FAILURE);
        boxes.boxes.clear();
        Run(
            [this, next](CProbeDlg& d)
            {
                Click(d, IDC_RELEASE);
                Click(d, IDC_RENEW);
                // Both reads of the command: the size query and the fill.
                const int read = next(EIpHelperCall::GetInterfaceInfo);
                fake.FailCall(EIpHelperCall::GetInterfaceInfo, read, ERROR_NOT_SUPPORTED);
                fake.FailCall(EIpHelperCall::GetInterfaceInfo, read + 1, ERROR_NOT_SUPPORTED);
                Click(d, IDC_RELEASE_ALL);
            });
        return boxes.Texts();
    }
};

TEST_F(LanguageFixture, EveryShippedModuleHoldsEveryItemOfTheProgramsOwnResources)
{
    const std::vector<std::string> messages = ProgramMessages();
    ASSERT_EQ(messages.size(), 4u) << ::testing::PrintToString(messages);
    const std::vector<std::string> modules = ShippedModules();
    for (const char* language : {"/en.json", "/de.json"})
        EXPECT_TRUE(std::any_of(modules.begin(), modules.end(),
                                [&](const std::string& p) { return p.ends_with(language); }))
            << language;
    for (const std::string& path : modules)
        EXPECT_EQ(AfxLanguageFileGaps(path, kProgram, kWindowMenuStrings, messages),
                  std::vector<std::string>{})
            << path;
}

// The check catches each kind of item a module can lose, and a clash a translator can make.
TEST_F(LanguageFixture, TheCheckNamesWhatIsTakenOutOfAShippedModule)
{
    const std::vector<std::string> messages = ProgramMessages();
    const std::string german = ReadAll(QUORVEL_LANG_SOURCE_DIR "/de.json");
    const struct
    {
        const char* name;
        std::string from, to;
        const char* gap;
    } cases[] = {
        {"a button",
         R"({"index": 41, "id": 1001, "text": "&Erneuern", "rect": [88, 300, 46, 14]},)", "",
         "control 41 (id 1001"},
        {"a label", R"({"index": 26, "id": -1, "text": "Typ "},)", "", "control 26"},
        {"the About box's caption", R"("caption": "Info über Quorvel",)", "",
         "dialog 100: no caption"},
        {"a string", R"({"id": 107, "text": "Im Vordergrund &halten"},)", "", "string 107"},
        {"a window-menu item", R"("close": "&Schließen\tAlt+F4")", R"("x": "")", "close: missing"},
        {"a message",
         R"({"source": "IP 地址刷新失败.\n", "text": "Die IP-Adresse konnte nicht erneuert werden.\n"},)",
         "", "IP 地址刷新失败"},
        {"a control's id", R"("index": 42, "id": 1002,)", R"("index": 42, "id": 1003,)",
         "control 42"},
        {"a clash in the dialog", "Alle erne&uern", "Alle &erneuern", "mnemonic e"},
        {"a clash in the window menu", "Im Vordergrund &halten", "Im &Vordergrund halten",
         "mnemonic v"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases)
    {
        std::string text = german;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.name;
        text.replace(at, c.from.size(), c.to);
        const std::string path = dir.filePath("de.json").toStdString();
        std::ofstream(path, std::ios::trunc) << text;
        const std::vector<std::string> gaps =
            AfxLanguageFileGaps(path, kProgram, kWindowMenuStrings, messages);
        EXPECT_TRUE(std::any_of(gaps.begin(), gaps.end(), [&](const std::string& g)
                                { return g.find(c.gap) != std::string::npos; }))
            << c.name << ": " << ::testing::PrintToString(gaps);
    }
}

// In a module's language the program's failure boxes, system reason included, are the
// module's; without one they are the program's own.
TEST_F(LanguageFixture, FailureBoxesSpeakTheModulesLanguage)
{
    const std::string reason = SystemErrorText(ERROR_NOT_SUPPORTED).str();
    const struct
    {
        const char* module;
        std::vector<std::string> texts;
    } cases[] = {
        {"",
         {"IP 地址释放失败.\n", "IP 地址刷新失败.\n", "获取网卡信息失败.", "错误信息: " + reason}},
        {"en.json",
         {"The IP address could not be released.\n", "The IP address could not be renewed.\n",
          "The adapter information could not be read.", "Error: " + reason}},
        {"de.json",
         {"Die IP-Adresse konnte nicht freigegeben werden.\n",
          "Die IP-Adresse konnte nicht erneuert werden.\n",
          "Die Adapterinformationen konnten nicht gelesen werden.", "Fehler: " + reason}},
    };
    for (const auto& c : cases)
    {
        const std::string path =
            *c.module ? std::string(QUORVEL_LANG_SOURCE_DIR "/") + c.module : std::string();
        ASSERT_EQ(AfxUseLanguageFile(path, kProgram), "") << c.module;
        EXPECT_EQ(ProgramMessages(), c.texts) << c.module;
    }
}
// The dialog's caption, a button and the window menu in each module's words; the window
// menu's own items too.
TEST_F(LanguageFixture, CaptionButtonsAndWindowMenuSpeakTheModulesLanguage)
{
    using V = std::vector<std::string>;
    const struct
    {
        const char* module;
        std::string caption, release;
        V menu;
    } cases[] = {
        {"", "IP Configuration", "释放[&s]",
         V{"&Move", "&Close\tAlt+F4", "总在最顶层[ &T]", "[&A]关于 Quorvel..."}},
        {"en.json", "IP Configuration", "&Release",
         V{"&Move", "&Close\tAlt+F4", "Always on &Top", "&About Quorvel..."}},
        {"de.json", "IP-Konfiguration", "&Freigeben",
         V{"&Verschieben", "&Schließen\tAlt+F4", "Im Vordergrund &halten",
           "&Info über Quorvel..."}},
    };
    for (const auto& c : cases)
    {
        const std::string path =
            *c.module ? std::string(QUORVEL_LANG_SOURCE_DIR "/") + c.module : std::string();
        ASSERT_EQ(AfxUseLanguageFile(path, kProgram), "") << c.module;
        std::string caption, release;
        V menu;
        Run(
            [&](CProbeDlg& d)
            {
                caption = AfxTextOf(d.m_hWnd);
                release = ItemText(d, IDC_RELEASE);
                for (const CMenu::CItem& item : d.GetSystemMenu(FALSE)->Items())
                    if (!(item.nFlags & MF_SEPARATOR))
                        menu.push_back(item.text);
            });
        EXPECT_EQ(caption, c.caption) << c.module;
        EXPECT_EQ(release, c.release) << c.module;
        EXPECT_EQ(menu, c.menu) << c.module;
    }
}
} // namespace
