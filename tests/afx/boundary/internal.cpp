// Must not compile: a program file does not reach the layer's internals.
#include "platform/afx/afxwin.h"
#include "platform/afx/qt/profile.h"

int BoundaryInternal()
{
    return AfxProfilePath("a", "b").empty();
}
