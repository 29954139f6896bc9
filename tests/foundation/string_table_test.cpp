#include <gtest/gtest.h>

#include <string>

#include "kestro/resources/string_table.h"

namespace kestro {
namespace {

TEST(StringTable, DefaultKeyNamesAndMissingIds) {
  EXPECT_STREQ(LoadString(57362), "Left");
  EXPECT_STREQ(LoadString(57369), "Light");
  EXPECT_STREQ(LoadString(57429), "Back");
  EXPECT_STREQ(LoadString(57444), "Light");
  EXPECT_EQ(LoadString(1), nullptr);
  // Ids are unique and sorted: every id from 57429 to 57444 is present.
  for (unsigned id = 57429; id <= 57444; ++id) EXPECT_NE(LoadString(id), nullptr) << id;
}

}  // namespace
}  // namespace kestro
