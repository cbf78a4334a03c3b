// Compiles as a program file does: the layer's public headers are enough.
#include "platform/afx/afxwin.h"

int BoundaryPublic()
{
    return IDOK;
}
