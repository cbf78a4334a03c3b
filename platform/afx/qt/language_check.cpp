/*
 * Compares a parsed language module with the program's own resources and returns one readable line
 * for each thing the module lacks or gets wrong. AfxLanguageModuleGaps starts from the module's
 * own parse problems, then walks the program's dialogs, strings, the two window-menu items and the
 * given messages. An untranslated caption or control is found by pointer, not by text: the
 * module's templates are copies of the program's, so a field still holding the program's pointer
 * was never replaced. The texts of each dialog, and of the window menu, then go through
 * CheckMnemonics, which compares the keys AfxMnemonicOf extracts.
 */
#include "platform/afx/qt/language_check.h"

#include <cstring>
#include <map>

namespace
{
// Controls whose text a reader sees: plain buttons and statics, not icons, pictures or
// controls of a registered class (which draw their own face).
bool HoldsText(const AFX_DLGITEM& item)
{
    // Only these two exact lower-case class names count, and a null or empty text is treated as no
    // text to translate.
    const bool bBuiltIn =
        std::strcmp(item.lpszClass, "button") == 0 || std::strcmp(item.lpszClass, "static") == 0;
    return bBuiltIn && item.lpszText != nullptr && *item.lpszText != '\0';
}

const AFX_DLGTEMPLATE* FindDialog(const AFX_MODULE_RESOURCES& res, UINT nID)
{
    for (size_t i = 0; i < res.nDialogs; ++i)
        if (res.pDialogs[i]->nID == nID)
            return res.pDialogs[i];
    return nullptr;
}

LPCSTR FindString(const AFX_MODULE_RESOURCES& res, UINT nID)
{
    for (size_t i = 0; i < res.nStrings; ++i)
        if (res.pStrings[i].nID == nID)
            return res.pStrings[i].lpsz;
    return nullptr;
}

// Each mnemonic of the texts once; a second text with the same one is a clash.
void CheckMnemonics(const std::string& where, const std::vector<std::string>& texts,
                    std::vector<std::string>& gaps)
{
    // emplace keeps the first text for each key, so every later text with that key is reported
    // against the first one; for example "&Open" and "&other" both give "o" and make one clash
    // line.
    std::map<std::string, std::string> seen;
    for (const std::string& text : texts)
    {
        const std::string key = AfxMnemonicOf(text);
        if (key.empty())
            continue;
        const auto [it, bNew] = seen.emplace(key, text);
        if (!bNew)
            gaps.push_back(where + ": \"" + text + "\" and \"" + it->second +
                           "\" share the mnemonic " + key);
    }
}
} // namespace

std::string AfxMnemonicOf(std::string_view text)
{
    // The bound i + 1 < size means a trailing "&" has no character after it and yields no
    // mnemonic.
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != '&')
            continue;
        // A doubled "&" is skipped as a pair, so in "&&&x" the first two are a literal "&" and the
        // third marks "x".
        if (text[i + 1] == '&')
        {
            ++i;
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[i + 1]);
        // The lead byte gives the UTF-8 sequence length, so a non-ASCII mnemonic is taken whole:
        // in "&Über" the lead byte 0xC3 gives two bytes, "Ü".
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        std::string key(text.substr(i + 1, length));
        // Only ASCII letters are folded, so "&Ü" and "&ü" give different keys and do not clash.
        if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
            key[0] = static_cast<char>(key[0] - 'A' + 'a');
        return key;
    }
    return {};
}

std::vector<std::string> AfxLanguageModuleGaps(const CLanguageModule& module,
                                               const AFX_MODULE_RESOURCES& own,
                                               std::span<const UINT> windowMenuStrings,
                                               std::span<const std::string> messages)
{
    // Items rejected while the file was read come first, ahead of the gaps found here.
    std::vector<std::string> gaps = module.Problems();
    const AFX_MODULE_RESOURCES& res = module.Resources();
    for (size_t d = 0; d < own.nDialogs; ++d)
    {
        const AFX_DLGTEMPLATE& ownDialog = *own.pDialogs[d];
        const std::string where = "dialog " + std::to_string(ownDialog.nID);
        const AFX_DLGTEMPLATE* dialog = FindDialog(res, ownDialog.nID);
        if (dialog == nullptr)
        {
            gaps.push_back(where + ": missing");
            continue;
        }
        if (dialog->lpszCaption == ownDialog.lpszCaption)
            gaps.push_back(where + ": no caption");
        std::vector<std::string> texts;
        for (int i = 0; i < ownDialog.nItems; ++i)
        {
            if (!HoldsText(ownDialog.pItems[i]))
                continue;
            // The module's text is its own copy; the program's pointer means none was given.
            if (dialog->pItems[i].lpszText == ownDialog.pItems[i].lpszText)
                gaps.push_back(where + " control " + std::to_string(i) + " (id " +
                               std::to_string(ownDialog.pItems[i].id) + ", \"" +
                               ownDialog.pItems[i].lpszText + "\"): no text");
            // When the control was left untranslated, the program's own text is added here, so it
            // still takes part in the mnemonic check.
            texts.emplace_back(dialog->pItems[i].lpszText);
        }
        CheckMnemonics(where, texts, gaps);
    }
    for (size_t i = 0; i < own.nStrings; ++i)
        if (FindString(res, own.pStrings[i].nID) == nullptr)
            gaps.push_back("string " + std::to_string(own.pStrings[i].nID) + " (\"" +
                           own.pStrings[i].lpsz + "\"): missing");

    std::vector<std::string> menu;
    for (const auto& [nID, name] : {std::pair{SC_MOVE, "move"}, std::pair{SC_CLOSE, "close"}})
    {
        if (LPCSTR text = module.FindMenuText(nID))
            menu.emplace_back(text);
        else
            gaps.push_back(std::string("window menu ") + name + ": missing");
    }
    // A string the module lacks is skipped here; when it is one of the program's strings, the loop
    // above has already reported it.
    for (UINT nID : windowMenuStrings)
        if (LPCSTR text = FindString(res, nID))
            menu.emplace_back(text);
    CheckMnemonics("window menu", menu, gaps);

    for (const std::string& message : messages)
        if (!module.FindMessage(message))
            gaps.push_back("message \"" + message + "\": missing");
    return gaps;
}
