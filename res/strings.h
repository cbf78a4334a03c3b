/*
 * Declares the string table and its row count, defined in res/strings.cpp and handed over as a
 * pair.
 */
#pragma once

#include "platform/afx/resources.h"

extern const AFX_STRINGENTRY kStringTable[];
extern const std::size_t kStringCount;
