// The language module in use: chosen and loaded once at start-up, before InitInstance, and
// asked for the texts the program does not take from its resources by id.
#pragma once
#include "platform/afx/qt/internal.h"

#include <memory>
#include <string>
#include <string_view>

#include "platform/afx/qt/language_module.h"

// Reads a module file: a regular file, opened without following a link or blocking, of at
// most AFX_LANGUAGE_FILE_LIMIT bytes. Nothing, with the reason in error, otherwise.
std::optional<std::string> AfxReadLanguageFile(const std::string& path, std::string& error);
// Reads and parses a module file against the program's own resources.
std::unique_ptr<CLanguageModule> AfxLoadLanguageFile(const std::string& path,
                                                     std::string_view program, std::string& error);
// Loads the first module of the user's languages found in folder (NAME.json) that is
// program's, and puts it in use. A module that cannot be used is passed over with a line on
// standard error; without one the program's own resources stay in use.
void AfxLoadUserLanguage(const char* folder, const char* program);
// Puts module in use before the program's own resources (null: none). The process keeps it.
void AfxUseLanguageModule(std::unique_ptr<CLanguageModule> module);
const CLanguageModule* AfxLanguageModule();

// A message box's text in the module's words, or as the program wrote it.
std::string AfxMessageText(std::string_view text);
// One of the layer's own window-menu items in the module's words, or lpszDefault.
LPCSTR AfxMenuText(UINT nID, LPCSTR lpszDefault);
