// Which language modules to try, from the user's interface languages.
#pragma once
#include "platform/afx/qt/internal.h"

#include <string>
#include <vector>

// The module names to try, best first: each language of LANGUAGE (a colon list) and then the
// locale for messages (the first set of LC_ALL, LC_MESSAGES, LANG), each with its region and
// then without ("de_AT", "de"). As the C library does, LANGUAGE counts only when that locale
// is not C or POSIX. The list ends at the first C, POSIX or Chinese entry: those read the
// program's own resources. A null argument stands for unset.
std::vector<std::string> AfxLanguageCandidates(const char* language, const char* lcAll,
                                               const char* lcMessages, const char* lang);
// The same, from this process's environment.
std::vector<std::string> AfxUserLanguageCandidates();
