/*
 * Covers grid positions held as text: formatting and parsing one list, a file of twenty lists, and
 * the removal of duplicates. A position takes two hex digits, or an x and three digits from 256
 * on. Registry mode lays what it can read over the list passed in, while file mode takes the whole
 * text or changes nothing, and a failed ParseGridFile leaves its grids alone in the same way.
 */
#include <gtest/gtest.h>

#include "kestro/app/settings.h"

namespace kestro::app {
namespace {

GridList ListOf(std::initializer_list<int32_t> positions) {
  GridList l = EmptyGridList();
  int i = 0;
  for (int32_t p : positions) l[i++] = p;
  return l;
}

TEST(GridText, FormatsTwoLowerCaseDigitsAndSkipsEmptySlots) {
  EXPECT_EQ(FormatGridText(BuiltInGrids().h[0]), "081a325c86b0c2");
  // Slots 3 and 60 come out side by side: gaps leave no trace in the text, so a list with holes
  // does not parse back into the same slots. Position 0 is a value, not an empty slot.
  GridList gaps = EmptyGridList();
  gaps[3] = 0xab;
  gaps[60] = 0;
  EXPECT_EQ(FormatGridText(gaps), "ab00");
  EXPECT_EQ(FormatGridText(EmptyGridList()), "");
  // Positions of 256 and more (270-pixel panels) take the longer form.
  EXPECT_EQ(FormatGridText(ListOf({255, 256, 269, 1})), "ffx100x10d01");
}

TEST(GridText, EveryPositionOfATallPanelRoundTrips) {
  // Steps of 64 put 192 to 255 in one list and 256 to 269 in the last, so the short and the long
  // form each fill whole lists.
  for (int start = 0; start < 270; start += 64) {
    GridList l = EmptyGridList();
    for (int i = 0; i < kGridSlots && start + i < 270; ++i) l[i] = start + i;
    const std::string text = FormatGridText(l);
    ASSERT_LE(text.size(), kMaxGridSettingText);
    GridList back = EmptyGridList();
    for (GridTextMode mode : {GridTextMode::Registry, GridTextMode::File}) {
      ASSERT_TRUE(ParseGridText(text, 270, mode, &back)) << text;
      EXPECT_EQ(back, l) << text;
    }
  }
}

TEST(GridText, ParsingInBothModes) {
  struct Case {
    const char* text;
    int limit;
    bool registryOk;
    GridList registry;  // starting from the list {1, 2, 3, 4}
    bool fileOk;
  };
  const GridList start = ListOf({1, 2, 3, 4});
  // Registry mode fails on empty text and on an odd length, but returns true even if it stops at
  // the first character. In 0a1g1e it stores 10, stops at 1g and keeps 2, 3 and 4. In dbda, 0xdb
  // is 219 and not below the limit, so that slot becomes -1 and reading goes on to 218.
  const Case cases[] = {
      {"0a14", 219, true, ListOf({10, 20, 3, 4}), true},
      {"", 219, false, start, false},
      {"0a1", 219, false, start, false},
      {"0A14", 219, true, start, false},                 // upper case stops reading / fails the file
      {"0a1g1e", 219, true, ListOf({10, 2, 3, 4}), false},
      {"dbda", 219, true, ListOf({-1, 218, 3, 4}), true},  // 219 is at the limit
      {"x0dbx0da", 220, true, ListOf({219, 218, 3, 4}), true},
      {"0a00x1", 270, true, ListOf({10, 0, 3, 4}), false},  // a cut-off long form
      {"xz0000", 270, true, start, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GridList l = start;
    EXPECT_EQ(ParseGridText(c.text, c.limit, GridTextMode::Registry, &l), c.registryOk);
    EXPECT_EQ(l, c.registry);
    GridList f = start;
    EXPECT_EQ(ParseGridText(c.text, c.limit, GridTextMode::File, &f), c.fileOk);
    if (!c.fileOk) {
      EXPECT_EQ(f, start);  // a failed file text changes nothing
    }
  }
}

TEST(GridText, AtMostSixtyFourPositions) {
  std::string text;
  for (int i = 0; i < 70; ++i) text += "05";
  GridList l = EmptyGridList();
  // 140 characters: more than a setting holds in the short form but within the long-form limit.
  ASSERT_TRUE(ParseGridText(text, 219, GridTextMode::File, &l));
  for (int32_t p : l) EXPECT_EQ(p, 5);
  std::string tooLong(kMaxGridSettingText + 2, '0');
  GridList r = EmptyGridList();
  EXPECT_FALSE(ParseGridText(tooLong, 219, GridTextMode::Registry, &r));
  EXPECT_EQ(r, EmptyGridList());
}

TEST(GridFile, ExportedFileImportsBack) {
  DefaultGrids g = BuiltInGrids();
  g.h[7] = ListOf({1, 262, 100});
  g.v[9] = ListOf({239, 0});
  const std::string file = FormatGridFile(g);
  // Twenty lines, horizontal lists first.
  EXPECT_EQ(file.substr(0, 15), "081a325c86b0c2\n");
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 20);
  DefaultGrids back;
  ASSERT_TRUE(ParseGridFile(file, 270, &back));
  EXPECT_EQ(back, g);
}

TEST(GridFile, HandWrittenFile) {
  // Blank lines and surrounding spaces separate tokens; tokens after the 20th are ignored.
  const std::string text =
      "0a14\n\n  1e  \r\n00\n00\n00\n00\n00\n00\n00\n00\n"
      "05 06 07 08 09 0a 0b 0c 0d 0e extra-token\n";
  DefaultGrids g;
  // The first two tokens and eight of 00 make the ten horizontal lists, so the vertical ones start
  // at 05.
  ASSERT_TRUE(ParseGridFile(text, 219, &g));
  EXPECT_EQ(g.h[0], ListOf({10, 20}));
  EXPECT_EQ(g.h[1], ListOf({30}));
  EXPECT_EQ(g.h[9], ListOf({0}));
  EXPECT_EQ(g.v[0], ListOf({5}));
  EXPECT_EQ(g.v[9], ListOf({14}));
}

TEST(GridFile, FailuresLeaveTheGridsAlone) {
  DefaultGrids twenty = BuiltInGrids();
  const std::string good = FormatGridFile(twenty);
  std::string emptyList = good;
  emptyList.replace(0, 15, "\n");  // grid 0's horizontal list empty: the file runs out of tokens
  std::string upper = good;
  upper[3] = 'A';
  std::string longToken = good;
  longToken.replace(0, 14, std::string(1024, '0'));
  const std::string cases[] = {"", emptyList, upper, longToken, good.substr(0, good.size() / 2)};
  for (const std::string& text : cases) {
    DefaultGrids g;
    g.h[0] = ListOf({42});
    const DefaultGrids before = g;
    EXPECT_FALSE(ParseGridFile(text, 219, &g));
    EXPECT_EQ(g, before);
  }
}

TEST(GridLists, DuplicatesRemovedFirstOccurrenceSurvives) {
  GridList l = ListOf({5, 7, 5, -1, 7, 5, 9});
  // The list is not closed up: slots 2, 4 and 5 turn to -1, and 9 stays in slot 6.
  RemoveDuplicatePositions(&l);
  EXPECT_EQ(l, ListOf({5, 7, -1, -1, -1, -1, 9}));
}

}  // namespace
}  // namespace kestro::app
