// A language module: the program's dialogs, strings, window-menu items and message texts in
// one language, read from a file as data and laid over the program's own resources.
#pragma once
#include "platform/afx/qt/internal.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/afx/resources.h"

// The format a module file declares; a file of another version is not read.
constexpr int AFX_LANGUAGE_FORMAT = 1;
// The most a module file may hold; the largest real one is a few kilobytes.
constexpr std::size_t AFX_LANGUAGE_FILE_LIMIT = 256 * 1024;

// A text the program passes to a message box, and the module's words for it. One "%s" in
// the source stands for any text in that place, which the translation carries in its own.
struct AFX_MESSAGEENTRY
{
    std::string source;
    std::string text;
};

class CLanguageModule
{
public:
    // Reads a module's bytes against the program's own resources. Null, with the reason in
    // error, when the file as a whole cannot be used: not UTF-8, not a JSON object, of
    // another program or format version. An item that does not fit the program's resources
    // (an unknown dialog, control or string, a control id or place that differs, a text with
    // control characters) is left out and named in Problems().
    static std::unique_ptr<CLanguageModule> Parse(std::string_view bytes, std::string_view program,
                                                  const AFX_MODULE_RESOURCES& own,
                                                  std::string& error);

    CLanguageModule(const CLanguageModule&) = delete;
    CLanguageModule& operator=(const CLanguageModule&) = delete;

    // Dialogs (the program's templates with the module's texts and places) and strings.
    const AFX_MODULE_RESOURCES& Resources() const { return m_resources; }
    const std::string& Language() const { return m_strLanguage; }
    const std::vector<std::string>& Problems() const { return m_problems; }
    // The text of one of the layer's own window-menu items (SC_MOVE, SC_CLOSE); null for none.
    LPCSTR FindMenuText(UINT nID) const;
    // The module's words for a message the program shows; nothing when it has none.
    std::optional<std::string> FindMessage(std::string_view text) const;

private:
    CLanguageModule() = default;
    LPCSTR Keep(std::string text);

    std::string m_strLanguage;
    std::deque<std::string> m_texts; // a deque: the tables point into it as it grows
    std::deque<std::vector<AFX_DLGITEM>> m_items;
    std::deque<AFX_DLGTEMPLATE> m_dialogs;
    std::vector<const AFX_DLGTEMPLATE*> m_dialogTable;
    std::vector<AFX_STRINGENTRY> m_strings;
    std::vector<AFX_STRINGENTRY> m_menuTexts;
    std::vector<AFX_MESSAGEENTRY> m_messages;
    std::vector<std::string> m_problems;
    AFX_MODULE_RESOURCES m_resources{};

    friend class CLanguageReader;
};
