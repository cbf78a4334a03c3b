// Compiles as a program file does: the layers' public headers are enough.
#include <iphlpapi.h>

#include "platform/afx/afxwin.h"
#include "platform/afx/resources.h"

int BoundaryPublic()
{
    return IDOK + static_cast<int>(sizeof(FIXED_INFO) > 0);
}
