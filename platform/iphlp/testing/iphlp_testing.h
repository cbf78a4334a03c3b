// The IP Helper layer's seam for tests of the program: the records a back end supplies, the
// back-end interface and its installation (CIpHelperBackend, SetIpHelperBackend,
// CIpHelperBackendGuard). Only the test-support target iphlp_testing exposes it; the program
// itself sees iphlpapi.h alone.
#pragma once

#include "api/backend.h"
