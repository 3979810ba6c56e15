#include <gtest/gtest.h>

#include "Catalogue/PatternEntry.h"

// The name a line uses for a pattern is the one the PATTERN page shows for it.
TEST(PatternEntry, APatternIsNamedAsThePageShowsIt)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {1, "2"},          {2, "3"},
        {11, "12"},        {13, "2 (Mid)"},
        {23, "12 (Mid)"},  {12, "number 12"},
        {0, "number 0"},   {24, "number 24"},
        {-1, "number -1"}, {1LL << 40, "number 1099511627776"},
    };
    for (const auto& [number, name] : cases)
        EXPECT_EQ(Stompdeck::Patterns::shownName(number), name) << number;
}
