// Which back end answers the calls now, for the calls themselves.
#pragma once

#include "platform/iphlp/backend.h"

CIpHelperBackend& CurrentIpHelperBackend();

// Changes whenever a back end is installed, so that nothing read from the old one is kept.
unsigned IpHelperBackendGeneration();
