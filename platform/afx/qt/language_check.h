// Whether a language module holds everything the program's own resources hold: what the
// completeness check of every shipped module runs.
#pragma once
#include "platform/afx/qt/internal.h"

#include <span>
#include <string>
#include <vector>

#include "platform/afx/qt/language_module.h"

// The character a text's "&" marks (lower case for ASCII letters), empty for none; "&&" is
// a plain "&".
std::string AfxMnemonicOf(std::string_view text);

// What module lacks or gets wrong, one line each, empty for a complete module: the items it
// was read without (Problems()), every dialog, caption, control text and string of the
// program's own resources it does not hold, the layer's window-menu items, every message in
// messages it has no words for, and mnemonics that clash within a dialog or within the
// window menu (the layer's items and the program's strings windowMenuStrings).
std::vector<std::string> AfxLanguageModuleGaps(const CLanguageModule& module,
                                               const AFX_MODULE_RESOURCES& own,
                                               std::span<const UINT> windowMenuStrings,
                                               std::span<const std::string> messages);
