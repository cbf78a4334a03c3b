// The value tables the dialog and quorvelctl share: every row names a string the table has,
// every key is a distinct, stable-looking word, and a value without a row is said as such.
#include "res/resource.h"
#include "res/strings.h"
#include "res/values/value_tables.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace
{

bool InStringTable(UINT id)
{
    for (std::size_t i = 0; i < kStringCount; ++i)
        if (kStringTable[i].nID == id)
            return *kStringTable[i].lpsz != '\0';
    return false;
}

TEST(ValueTables, EveryRowHasItsStringAndADistinctKey)
{
    for (const auto& [what, table] :
         {std::pair{"node types", NodeTypeNames()}, std::pair{"adapter types", AdapterTypeNames()}})
    {
        SCOPED_TRACE(what);
        std::set<std::string> keys;
        std::set<UINT> values;
        for (const SValueName& row : table)
        {
            EXPECT_TRUE(InStringTable(row.StringId)) << row.Key;
            EXPECT_TRUE(std::regex_match(row.Key, std::regex("[a-z][a-z0-9_]*"))) << row.Key;
            EXPECT_TRUE(keys.insert(row.Key).second) << row.Key;
            EXPECT_TRUE(values.insert(row.Value).second) << row.Key;
        }
        EXPECT_EQ(keys.count(UNKNOWN_NODE_TYPE_KEY), 0u);
    }
}

TEST(ValueTables, ValuesWithoutARow)
{
    EXPECT_EQ(FindNodeType(3), nullptr);
    EXPECT_EQ(FindNodeType(HYBRID_NODETYPE)->StringId, static_cast<UINT>(IDS_NODE_HYBRID));
    // Every unnamed adapter type is the table's "Other".
    EXPECT_EQ(std::string(FindAdapterType(71).Key), "other");
    EXPECT_EQ(FindAdapterType(71).StringId, static_cast<UINT>(IDS_TYPE_OTHER));
    EXPECT_EQ(std::string(FindAdapterType(MIB_IF_TYPE_TOKENRING).Key), "token_ring");
}

} // namespace
