// Included first by every header of the layer's internals: a program or its tests that reach
// for them do not compile. The layer, its own tests and its test library define
// AFX_INTERNALS (CMake target afx_internal).
#pragma once

#ifndef AFX_INTERNALS
#error "platform/afx/qt/ is internal to the window layer: include the headers in platform/afx/"
#endif
