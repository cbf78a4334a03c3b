// Language modules: which one the user's languages choose, what a module file must be to be
// read, and that whatever a module lacks or gets wrong comes from the program's own
// resources, item by item.
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/afx/afxwin.h"
#include "platform/afx/qt/language.h"
#include "platform/afx/qt/language_check.h"
#include "platform/afx/qt/language_choice.h"

namespace
{
// Null stands for an unset variable, which differs from an empty one: see the empty LC_ALL case.
const char* const unset = nullptr;

TEST(LanguageChoice, FollowsTheDesktopsOrderDownToTheLanguageAlone)
{
    using V = std::vector<std::string>;
    // Each case gives LANGUAGE, LC_ALL, LC_MESSAGES and LANG. LANGUAGE entries come first, unless
    // the locale is C or POSIX. Then comes the first set locale among LC_ALL, LC_MESSAGES and
    // LANG, as its name without codeset or modifier, then its language alone. A Chinese or C entry
    // ends the list, and entries with path pieces are dropped. Example: "fr:de" over en_US.UTF-8
    // gives fr, de, en_US, en.
    const struct
    {
        const char* name;
        const char *language, *lcAll, *lcMessages, *lang;
        V expected;
    } cases[] = {
        {"nothing set", unset, unset, unset, unset, {}},
        {"C", unset, unset, unset, "C", {}},
        {"C.UTF-8", unset, unset, unset, "C.UTF-8", {}},
        {"POSIX", unset, unset, unset, "POSIX", {}},
        {"LANGUAGE counts not under C", "de", unset, unset, "C.UTF-8", {}},
        {"English", unset, unset, unset, "en_US.UTF-8", V{"en_US", "en"}},
        {"a region finds its language", unset, unset, unset, "de_AT.UTF-8", V{"de_AT", "de"}},
        {"a modifier is not part of the name", unset, unset, unset, "de_DE.UTF-8@euro",
         V{"de_DE", "de"}},
        {"Chinese is the program's own", unset, unset, unset, "zh_CN.UTF-8", {}},
        {"Taiwan's Chinese too", unset, unset, unset, "zh_TW.UTF-8", {}},
        {"LANGUAGE first, then the locale", "fr:de", unset, unset, "en_US.UTF-8",
         V{"fr", "de", "en_US", "en"}},
        {"empty LANGUAGE entries are passed over", ":de_CH::", unset, unset, "en_GB.UTF-8",
         V{"de_CH", "de", "en_GB", "en"}},
        {"Chinese in LANGUAGE ends the list", "de:zh_CN:fr", unset, unset, "en_US.UTF-8", V{"de"}},
        {"C in LANGUAGE ends the list", "C:de", unset, unset, "en_US.UTF-8", {}},
        {"LC_ALL over LANG", unset, "de_DE.UTF-8", unset, "en_US.UTF-8", V{"de_DE", "de"}},
        {"LC_MESSAGES over LANG", unset, unset, "de_DE.UTF-8", "en_US.UTF-8", V{"de_DE", "de"}},
        {"an empty LC_ALL is passed over", unset, "", "C", "de_DE.UTF-8", {}},
        {"no path in a name", "../../tmp/x:de/..:de", unset, unset, "xx_YY.UTF-8",
         V{"de", "xx_YY", "xx"}},
        {"a three-letter language", unset, unset, unset, "nds_DE.UTF-8", V{"nds_DE", "nds"}},
    };
    // The case name goes with each failure, so a failing row can be found.
    for (const auto& c : cases)
        EXPECT_EQ(AfxLanguageCandidates(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << c.name;
}

TEST(LanguageChoice, MnemonicIsTheCharacterAfterASingleAmpersand)
{
    // ASCII mnemonics come back lowercase, so "&Release" gives "r".
    EXPECT_EQ(AfxMnemonicOf("Re&new"), "n");
    EXPECT_EQ(AfxMnemonicOf("&Release"), "r");
    EXPECT_EQ(AfxMnemonicOf("释放[&s]"), "s");
    // "&&" is a literal ampersand, and a trailing "&" marks nothing.
    EXPECT_EQ(AfxMnemonicOf("A && B"), "");
    // A non-ASCII character comes back whole and in its own case.
    EXPECT_EQ(AfxMnemonicOf("&Über"), "Ü");
    EXPECT_EQ(AfxMnemonicOf("OK"), "");
    EXPECT_EQ(AfxMnemonicOf("trailing&"), "");
}

// The program's own resources these tests lay modules over.
const AFX_DLGITEM kItems[] = {
    {"static", WS_CHILD | WS_VISIBLE | SS_RIGHT, 0, 4, 4, 40, 9, -1, "标签", 0},
    {"static", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 4, 20, 21, 21, -1, nullptr, 7},
    {"button", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 4, 40, 40, 14, IDOK,
     "确定", 0},
    {"button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, 50, 40, 40, 14, 12,
     "释放[&s]", 0},
};
// Dialog 600 is 120 dialog units wide; its caption and four items are what the modules overlay.
// Item 1 has no text, only image 7, which must survive.
const AFX_DLGTEMPLATE kDialog = {600,
                                 WS_POPUP | WS_CAPTION,
                                 0,
                                 0,
                                 0,
                                 120,
                                 60,
                                 "对话框",
                                 9,
                                 400,
                                 0,
                                 0,
                                 "宋体",
                                 kItems,
                                 static_cast<int>(std::size(kItems))};
const AFX_DLGTEMPLATE* const kDialogs[] = {&kDialog};
const AFX_STRINGENTRY kStrings[] = {{201, "总在最顶层[ &T]"}, {202, "[&A]关于..."}};
// One dialog and two strings, and no third table.
const AFX_MODULE_RESOURCES kOwn = {kDialogs, 1, kStrings, 2, nullptr, 0};
// String ids the check treats as window-menu items, which a module must give.
const UINT kMenuStrings[] = {201, 202};
// Sources the check expects a module to translate; the second matches the module's "%s" source
// with x in place of %s.
const std::string kMessages[] = {"释放失败.\n", "错误信息: x"};

// Accepted only for program "demo" and format 1. Controls are matched by index and id against
// kItems, and control 3 also moves to [50, 40, 60, 14]. Item 1, the icon, is not listed, and the
// check still finds no gaps.
const char kComplete[] = R"json({
  "program": "demo", "format": 1, "language": "en",
  "dialogs": [{"id": 600, "caption": "Dialog", "size": [140, 60], "controls": [
    {"index": 0, "id": -1, "text": "Label"},
    {"index": 2, "id": 1, "text": "OK"},
    {"index": 3, "id": 12, "text": "&Release", "rect": [50, 40, 60, 14]}]}],
  "strings": [{"id": 201, "text": "Always on &Top"}, {"id": 202, "text": "&About..."}],
  "windowMenu": {"move": "&Move", "close": "&Close\tAlt+F4"},
  "messages": [{"source": "释放失败.\n", "text": "Release failed.\n"},
               {"source": "错误信息: %s", "text": "Error: %s (reason)"}]
})json";

std::unique_ptr<CLanguageModule> Parse(std::string_view text, std::string& error)
{
    // Parses against program "demo" and kOwn; on refusal it returns null and fills error.
    return CLanguageModule::Parse(text, "demo", kOwn, error);
}

// The module's text with one piece replaced.
std::string With(std::string_view from, std::string_view to)
{
    std::string text = kComplete;
    // Only the first match is replaced; a missed piece fails here, so a case cannot quietly test
    // the complete module.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

const AFX_DLGTEMPLATE* DialogOf(const CLanguageModule& m)
{
    // Null unless the module holds exactly one dialog.
    return m.Resources().nDialogs == 1 ? m.Resources().pDialogs[0] : nullptr;
}

TEST(LanguageModule, ACompleteModuleReplacesTextsAndPlacesNotWhatControlsAre)
{
    std::string error;
    const auto m = Parse(kComplete, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->Language(), "en");
    EXPECT_TRUE(AfxLanguageModuleGaps(*m, kOwn, kMenuStrings, kMessages).empty());
    const AFX_DLGTEMPLATE* t = DialogOf(*m);
    ASSERT_TRUE(t);
    EXPECT_STREQ(t->lpszCaption, "Dialog");
    // The module's size replaces the program's: 140 in place of 120.
    EXPECT_EQ(t->cx, 140);
    EXPECT_EQ(t->nItems, kDialog.nItems);
    EXPECT_STREQ(t->pItems[3].lpszText, "&Release");
    EXPECT_EQ(t->pItems[3].cx, 60);
    // Texts and places may change, but ids, styles and classes stay the program's.
    for (int i = 0; i < t->nItems; ++i)
    {
        EXPECT_EQ(t->pItems[i].id, kItems[i].id);
        EXPECT_EQ(t->pItems[i].style, kItems[i].style);
        EXPECT_STREQ(t->pItems[i].lpszClass, kItems[i].lpszClass);
    }
    EXPECT_EQ(t->pItems[1].nImage, 7u);
    EXPECT_EQ(m->FindMessage("释放失败.\n"), "Release failed.\n");
    // "%s" in the source matches any text, which goes into the translation's "%s": here "100%
    // down\n" lands before " (reason)".
    EXPECT_EQ(m->FindMessage("错误信息: 100% down\n"), "Error: 100% down\n (reason)");
    EXPECT_EQ(m->FindMessage("其他"), std::nullopt);
    // Window-menu texts are found by SC_ command, here SC_CLOSE.
    EXPECT_STREQ(m->FindMenuText(SC_CLOSE), "&Close\tAlt+F4");
}

// A file that cannot be used as a whole is not used at all.
TEST(LanguageModule, AFileThatIsNotAModuleOfThisProgramIsRefused)
{
    const std::string complete = kComplete;
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"truncated", complete.substr(0, complete.size() / 2)},
        {"empty", ""},
        {"not an object", "[1, 2]"},
        {"another program", With(R"("program": "demo")", R"("program": "other")")},
        {"no program", With(R"("program": "demo",)", "")},
        {"another format", With(R"("format": 1)", R"("format": 2)")},
        {"not UTF-8", With("Dialog", "Dia\xff\xfelog")},
        {"too large", complete + std::string(AFX_LANGUAGE_FILE_LIMIT, ' ')},
    };
    // Each refused text returns null and a non-empty reason.
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(Parse(c.text, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// What a module lacks or gets wrong is the program's own; the rest of the module stays.
TEST(LanguageModule, AnItemMissingOrWrongIsTheProgramsOwnAndNamedByTheCheck)
{
    const struct
    {
        const char* name;
        std::string text;
        const char* gap; // a piece of the check's line
        std::function<void(const CLanguageModule&)> expect;
    } cases[] = {
        {"a control missing", With(R"({"index": 2, "id": 1, "text": "OK"},)", ""), "control 2",
         [](const CLanguageModule& m) { EXPECT_STREQ(DialogOf(m)->pItems[2].lpszText, "确定"); }},
        {"a control of another id", With(R"("index": 2, "id": 1,)", R"("index": 2, "id": 12,)"),
         "control 2",
         [](const CLanguageModule& m) { EXPECT_STREQ(DialogOf(m)->pItems[2].lpszText, "确定"); }},
        {"a control past the end", With(R"("index": 2, "id": 1,)", R"("index": 9, "id": 1,)"),
         "control 2",
         [](const CLanguageModule& m) { EXPECT_STREQ(DialogOf(m)->pItems[2].lpszText, "确定"); }},
        {"a text with a control character", With(R"("text": "OK")", R"("text": "O\u0007K")"),
         "control 2",
         [](const CLanguageModule& m) { EXPECT_STREQ(DialogOf(m)->pItems[2].lpszText, "确定"); }},
        {"a bad place keeps the control's own", With("[50, 40, 60, 14]", "[50, 40, -6, 14]"),
         "control 3", [](const CLanguageModule& m) { EXPECT_EQ(DialogOf(m)->pItems[3].cx, 40); }},
        {"the caption missing", With(R"("caption": "Dialog",)", ""), "no caption",
         [](const CLanguageModule& m) { EXPECT_STREQ(DialogOf(m)->lpszCaption, "对话框"); }},
        {"a string missing", With(R"({"id": 201, "text": "Always on &Top"},)", ""), "string 201",
         [](const CLanguageModule& m) { EXPECT_EQ(m.Resources().nStrings, 1u); }},
        {"a string the program does not have", With(R"("id": 201,)", R"("id": 299,)"), "string 201",
         [](const CLanguageModule& m) { EXPECT_EQ(m.Resources().nStrings, 1u); }},
        {"a window-menu item missing", With(R"("move": "&Move", )", ""), "move",
         [](const CLanguageModule& m) { EXPECT_EQ(m.FindMenuText(SC_MOVE), nullptr); }},
        {"a message missing",
         With(R"({"source": "释放失败.\n", "text": "Release failed.\n"},)", ""), "释放失败",
         [](const CLanguageModule& m) { EXPECT_EQ(m.FindMessage("释放失败.\n"), std::nullopt); }},
        {"a message whose %s do not match", With("Error: %s (reason)", "Error: %s %s"), "错误信息",
         [](const CLanguageModule& m) { EXPECT_EQ(m.FindMessage("错误信息: x"), std::nullopt); }},
        {"a dialog the program does not have", With(R"("id": 600,)", R"("id": 601,)"), "dialog 600",
         [](const CLanguageModule& m) { EXPECT_EQ(DialogOf(m), nullptr); }},
        {"mnemonics that clash in a dialog", With(R"("text": "Label")", R"("text": "&Rest")"),
         "mnemonic", [](const CLanguageModule&) {}},
        {"mnemonics that clash in the window menu", With("&About...", "&Top..."), "mnemonic",
         [](const CLanguageModule&) {}},
    };
    // Each damaged module must still load; a gap line must contain the case's piece, and the
    // damaged item must come from the program or be absent.
    for (const auto& c : cases)
    {
        std::string error;
        const auto m = Parse(c.text, error);
        ASSERT_TRUE(m) << c.name << ": " << error;
        const std::vector<std::string> gaps =
            AfxLanguageModuleGaps(*m, kOwn, kMenuStrings, kMessages);
        const bool bNamed = std::any_of(gaps.begin(), gaps.end(), [&](const std::string& g)
                                        { return g.find(c.gap) != std::string::npos; });
        EXPECT_TRUE(bNamed) << c.name << ": " << ::testing::PrintToString(gaps);
        c.expect(*m);
        // Nothing else changed: the label is still the module's.
        const AFX_DLGTEMPLATE* t = DialogOf(*m);
        // The mnemonic case that replaces the label's text is skipped, so the label is checked
        // only where it was left alone. "&Rest" and "&Release" both give "r", and "&Top..."
        // clashes with "Always on &Top" the same way.
        if (t && std::string_view(c.name).find("mnemonic") == std::string_view::npos)
        {
            EXPECT_STREQ(t->pItems[0].lpszText, "Label") << c.name;
        }
    }
}

// The layer's lookups: the module's item, else the program's, one by one.
TEST(LanguageModule, LookupsTakeTheModuleFirstAndTheProgramForTheRest)
{
    const AFX_MODULE_RESOURCES* saved = AfxGetModuleResources();
    // The saved table goes back at the end, so later tests keep their resources.
    AfxSetModuleResources(&kOwn);
    std::string error;
    // Without string 201: its lookup falls back to the program's own.
    auto m = Parse(With(R"({"id": 201, "text": "Always on &Top"},)", ""), error);
    ASSERT_TRUE(m) << error;
    const HINSTANCE own = AfxGetResourceHandle();
    // Using a module changes the resource handle, and null restores the program's own.
    AfxUseLanguageModule(std::move(m));
    EXPECT_NE(AfxGetResourceHandle(), own);
    // String 201 is missing from the module, so the program's text is returned; 202 comes from the
    // module.
    EXPECT_STREQ(AfxFindString(201), "总在最顶层[ &T]");
    EXPECT_STREQ(AfxFindString(202), "&About...");
    EXPECT_STREQ(AfxFindDialogTemplate(600)->lpszCaption, "Dialog");
    EXPECT_EQ(AfxMessageText("释放失败.\n"), "Release failed.\n");
    // An unknown message comes back unchanged.
    EXPECT_EQ(AfxMessageText("未知"), "未知");
    EXPECT_STREQ(AfxMenuText(SC_MOVE, "default"), "&Move");
    AfxUseLanguageModule(nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), own);
    EXPECT_STREQ(AfxFindString(202), "[&A]关于...");
    EXPECT_STREQ(AfxFindDialogTemplate(600)->lpszCaption, "对话框");
    EXPECT_EQ(AfxMessageText("释放失败.\n"), "释放失败.\n");
    // With no module, a window-menu lookup gives the caller's default.
    EXPECT_STREQ(AfxMenuText(SC_MOVE, "default"), "default");
    AfxSetModuleResources(saved);
}

TEST(LanguageModule, OnlyARegularFileWithinTheLimitIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    std::ofstream(root + "/de.json") << kComplete;
    std::filesystem::create_symlink(root + "/de.json", root + "/link.json");
    // A FIFO is among the refused files: opening one for reading blocks until a writer appears.
    ASSERT_EQ(mkfifo((root + "/fifo.json").c_str(), 0600), 0);
    std::ofstream(root + "/big.json") << std::string(AFX_LANGUAGE_FILE_LIMIT + 1, ' ');
    std::string error;
    EXPECT_EQ(AfxReadLanguageFile(root + "/de.json", error), std::string(kComplete)) << error;
    // A symlink, even to a valid module, a FIFO, an oversized file and a missing file each give
    // nullopt and a reason.
    for (const char* name : {"/link.json", "/fifo.json", "/big.json", "/none.json"})
    {
        error.clear();
        EXPECT_EQ(AfxReadLanguageFile(root + name, error), std::nullopt) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}
} // namespace
