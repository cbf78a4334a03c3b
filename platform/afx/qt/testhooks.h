// What only the testing target (testing/afx_testing.cpp) defines. The layer declares them
// weak: in a program, which does not link that target, they are null and nothing is called.
#pragma once

#include "platform/afx/qt/internal.h"

// Told of each font made, for the tests' count of fonts.
void AfxTestingFontCreated() __attribute__((weak));
// True while a test has AfxSocketInit fail, as on a system without sockets.
bool AfxTestingSocketInitFails() __attribute__((weak));
