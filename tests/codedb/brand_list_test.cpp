// The wizard's brand list model: case-insensitive ordering and prefix search, rows and the
// selection mark.

#include <gtest/gtest.h>

#include "kestro/codedb/brand_list.h"

namespace kestro::codedb {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareNoCase, UpperCaseOverTheShorterLength) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Arvona", "ARVONA", 0},      {"Arvona", "ARVONATEK", 0},  {"arv", "Arvona", 0},
      {"", "Belmaro", 0},           {"Arvona", "Belmaro", -1},   {"belmaro", "Arvona", 1},
      {"Corvex", "corvid", -1},      {"a_b", "A^B", 1},           {"Zz", "zZ", 0},
      {"\xE9t\xE9", "\xC9T\xC9", 1},  // letters outside ASCII keep their case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(Sign(CompareNoCase(c.a, c.b)), c.sign);
    EXPECT_EQ(Sign(CompareNoCase(c.b, c.a)), -c.sign);
  }
}

TEST(BrandList, SortedInsertionRefusesNamesThatCompareEqual) {
  CBrandList list;
  EXPECT_TRUE(list.AddEntry("Corvex", 4));
  EXPECT_TRUE(list.AddEntry("arvona", 1));
  EXPECT_TRUE(list.AddEntry("Belmaro", 3));
  EXPECT_FALSE(list.AddEntry("ARVONA", 9));     // equal apart from case
  EXPECT_FALSE(list.AddEntry("Arvonatek", 2));  // has an entry as its prefix
  EXPECT_FALSE(list.AddEntry("Bel", 8));        // is a prefix of an entry
  EXPECT_TRUE(list.AddEntry("Belt", 7));        // differs within the shorter length: 'T' > 'M'
  ASSERT_EQ(list.GetCount(), 4);
  const char* order[] = {"arvona", "Belmaro", "Belt", "Corvex"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*list.GetEntry(i), order[i]);
  EXPECT_EQ(list.GetEntry(4), nullptr);
  EXPECT_EQ(list.GetEntry(-1), nullptr);
  EXPECT_EQ(list.GetValue(2), 7u);
  EXPECT_EQ(list.GetValue(9), 0u);
  EXPECT_EQ(list.IndexOfValue(4), 3);
  EXPECT_EQ(list.IndexOfValue(42), 0);

  list.RemoveByName("BELT");
  EXPECT_EQ(list.GetCount(), 3);
  list.RemoveByValue(1);
  EXPECT_EQ(*list.GetEntry(0), "Belmaro");
  list.RemoveByName("Nobody");
  list.RemoveByValue(99);
  EXPECT_EQ(list.GetCount(), 2);
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(BrandList, UnsortedListsKeepTheDatabaseOrder) {
  CBrandList list;
  list.SetSorted(false);
  for (const char* name : {"Corvex", "ARVONATEK", "Arvona", "Arvona"}) EXPECT_TRUE(list.AddEntry(name, 0));
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(*list.GetEntry(1), "ARVONATEK");
  EXPECT_EQ(*list.GetEntry(3), "Arvona");
}

TEST(BrandList, FindPrefix) {
  CBrandList list;
  for (const char* name : {"Arvona", "Belmaro", "Corvex"}) list.AddEntry(name, 0);
  const struct {
    const char* text;
    int index;
    uint8_t flag;
  } cases[] = {
      {"bel", 1, 0},       // a prefix of the second
      {"BELMAROX", 1, 0},  // the entry is a prefix of the text
      {"", 0, 0},          // the empty text matches the first entry
      {"Aa", 0, 1},        // sorts before the first, matches none
      {"Bz", 1, 1},        // between the second and the third
      {"Dunaline", 2, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t flag = 7;
    EXPECT_EQ(list.FindPrefix(c.text, flag), c.index);
    EXPECT_EQ(flag, c.flag);
  }
  uint8_t flag = 0;
  list.SetWrap(true);
  EXPECT_EQ(list.FindPrefix("Aa", flag), 2);
  EXPECT_EQ(flag, 1);
  CBrandList empty;
  EXPECT_EQ(empty.FindPrefix("Arvona", flag), -1);
  EXPECT_EQ(flag, 0xFF);
}

}  // namespace
}  // namespace kestro::codedb
