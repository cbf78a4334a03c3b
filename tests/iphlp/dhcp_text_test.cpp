// Dotted addresses as the records and the clients' files write them, in network order.
#include "system/text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

TEST(DhcpText, DottedAddressesBothWays)
{
    for (const char* text : {"0.0.0.0", "255.255.255.255", "10.0.0.1", "192.168.100.7",
                             "1.22.133.4", "255.255.255.0", "100.10.1.200"})
    {
        in_addr expected{};
        ASSERT_EQ(inet_pton(AF_INET, text, &expected), 1) << text;
        EXPECT_EQ(FormatIPv4(expected.s_addr), text);
        EXPECT_EQ(ParseIPv4(text), expected.s_addr) << text;
    }
    for (const char* text : {"", "1.2.3", "1.2.3.256", "1.2.3.4.5", "a.b.c.d", "1.2.3.4 "})
        EXPECT_FALSE(ParseIPv4(text)) << text;
}
