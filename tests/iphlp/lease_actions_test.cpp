// Release and renewal of the four clients over recorded bus answers and command lines.
#include <gtest/gtest.h>
