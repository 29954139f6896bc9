// Text views, item lists and the text routines.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestro/firmware/item_list.h"
#include "kestro/firmware/text_format.h"
#include "kestro/firmware/text_string.h"

namespace kestro::firmware {
namespace {

TEST(FirmwareTextString, LengthRemoveLastAndRecount) {
  char buffer[8] = "abc";
  CTextString t(buffer);
  EXPECT_EQ(t.GetLength(), 3);
  EXPECT_FALSE(t.IsWide());
  EXPECT_EQ(t.GetNarrowText(), buffer);
  EXPECT_EQ(t.GetWideText(), nullptr);
  // The fourth call finds the view empty already and must leave the length at 0, not take it to
  // -1.
  for (int expected : {2, 1, 0, 0}) {
    t.RemoveLast();
    EXPECT_EQ(t.GetLength(), expected);
  }
  EXPECT_STREQ(buffer, "abc") << "the characters are not touched";
  // RemoveLast shortened only the view's count, so counting up to the terminator again brings back
  // all three characters.
  t.Recount();
  EXPECT_EQ(t.GetLength(), 3);
  CTextString empty;
  EXPECT_EQ(empty.GetLength(), 0);
  // The cast selects the constructor for narrow text; a null pointer counts as an empty text.
  EXPECT_EQ(CTextString(static_cast<const char*>(nullptr)).GetLength(), 0);
}

// The capacity counts units of the whole buffer, terminator included, so a text can grow to
// capacity - 1 characters. What does not fit is cut off, not refused: "abc" + "def" in 6 keeps
// "de".
TEST(FirmwareTextString, AppendStopsOneUnitBeforeTheCapacity) {
  struct Row {
    const char* start;
    const char* add;
    int capacity;
    const char* result;
  };
  const Row rows[] = {
      {"abc", "def", 6, "abcde"},   // five characters and the terminator in the sixth unit
      {"abc", "def", 7, "abcdef"},
      {"abc", "def", 20, "abcdef"},
      {"abc", "def", 4, "abc"},     // full already
      {"", "xyz", 3, "xy"},
      {"abc", "", 6, "abc"},
  };
  for (const Row& r : rows) {
    char buffer[32];
    // The filler exposes a missing terminator: the text read back would run on into # characters.
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, r.start);
    CTextString t(buffer);
    CTextString add(r.add);
    int16_t n = t.Append(add, r.capacity);
    EXPECT_EQ(std::string(buffer), r.result) << r.start << " + " << r.add << " in " << r.capacity;
    // Append returns the new total length, not the number of characters added: 5 for the first
    // row, and 3 for the row that was full from the start.
    EXPECT_EQ(n, static_cast<int16_t>(std::strlen(r.result)));
    EXPECT_EQ(t.GetLength(), n);
  }
  // A view over read-only characters is never written.
  CTextString literal("abc");
  // There is room for the "d" in a capacity of 10, yet the length comes back unchanged as 3.
  EXPECT_EQ(literal.Append(CTextString("d"), 10), 3);
}

// Narrow and wide views do not mix. Appending across widths changes nothing and returns the old
// length, and the comparison fails even though both views spell AB with length 2.
TEST(FirmwareTextString, MixedWidthsNeitherAppendNorCompareEqual) {
  char narrow[8] = "AB";
  uint16_t wide[8] = {'A', 'B', 0};
  CTextString n(narrow);
  CTextString w(wide);
  EXPECT_TRUE(w.IsWide());
  EXPECT_EQ(w.GetLength(), 2);
  EXPECT_EQ(w.GetNarrowText(), nullptr);
  EXPECT_EQ(n.Append(w, 8), 2);
  EXPECT_STREQ(narrow, "AB");
  EXPECT_EQ(w.Append(n, 8), 2);
  EXPECT_FALSE(n.IsEqual(w));
  uint16_t more[4] = {'C', 0};
  // With equal widths the append works, and the capacity of 8 counts 16-bit units, not bytes: C
  // lands in unit 2 and the terminator in unit 3.
  EXPECT_EQ(w.Append(CTextString(more), 8), 3);
  EXPECT_EQ(wide[2], 'C');
  EXPECT_EQ(wide[3], 0);
}

// Equality compares the characters within the current length. "abcd" and "abcX" differ at length
// 4; after one RemoveLast each, both views cover "abc" and are equal, though the buffers still
// differ behind them.
TEST(FirmwareTextString, EqualityLooksAtTheLengthOnly) {
  char a[8] = "abcd";
  char b[8] = "abcX";
  CTextString ta(a), tb(b);
  EXPECT_FALSE(ta.IsEqual(tb));
  ta.RemoveLast();
  tb.RemoveLast();
  EXPECT_TRUE(ta.IsEqual(tb));
  CTextString copy;
  // The copy takes over the shortened length of 3 as well as the pointer, so the buffer must
  // outlive both views.
  copy.CopyFrom(ta);
  EXPECT_TRUE(copy.IsEqual(ta));
  EXPECT_EQ(copy.GetNarrowText(), a) << "a copy shares the characters";
}

TEST(FirmwareItemList, PositionsWalkBothWays) {
  CItemList list;
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  int a = 1, b = 2, c = 3, d = 4;
  list.AddTail(&b);
  list.AddHead(&a);
  list.AddTail(&d);
  // The list holds 1, 2, 4 at this point; inserting before the tail puts 3 in its place.
  ListPosition pos = list.GetTailPosition();
  list.InsertBefore(pos, &c);
  std::vector<int> forward;
  // GetNext returns the item at p and moves p on to the next node, which is why the loop has no
  // step of its own; p becomes null after the tail. GetPrev does the same towards the head.
  for (ListPosition p = list.GetHeadPosition(); p;) forward.push_back(*static_cast<int*>(list.GetNext(p)));
  EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4}));
  std::vector<int> backward;
  for (ListPosition p = list.GetTailPosition(); p;) backward.push_back(*static_cast<int*>(list.GetPrev(p)));
  EXPECT_EQ(backward, (std::vector<int>{4, 3, 2, 1}));
  // GetNext on the last node returns its data and ends the walk.
  ListPosition last = list.GetTailPosition();
  EXPECT_EQ(list.GetNext(last), &d);
  EXPECT_EQ(last, nullptr);
  // InsertAfter and RemoveAt.
  ListPosition first = list.GetHeadPosition();
  int e = 5;
  // Inserting after the head gives 1, 5, 2, 3, 4, and removing the tail then drops the 4. Five
  // nodes less one leave a count of 4.
  list.InsertAfter(first, &e);
  list.RemoveAt(list.GetTailPosition());
  forward.clear();
  for (ListPosition p = list.GetHeadPosition(); p;) forward.push_back(*static_cast<int*>(list.GetNext(p)));
  EXPECT_EQ(forward, (std::vector<int>{1, 5, 2, 3}));
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(d, 4) << "the data is not the list's";
}

TEST(FirmwareItemList, RemoveAllLeavesAUsableEmptyList) {
  CItemList list;
  int items[3] = {1, 2, 3};
  for (int& i : items) list.AddTail(&i);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(items[1], 2);
  // Adding again shows that RemoveAll reset both ends: the new node has to be head and tail at
  // once, so a single GetNext ends the walk.
  list.AddTail(&items[2]);
  ListPosition p = list.GetHeadPosition();
  EXPECT_EQ(list.GetNext(p), &items[2]);
  EXPECT_EQ(p, nullptr);
}

TEST(FirmwareTextFormat, Numbers) {
  char b[kFormatBufferSize];
  struct Row {
    int16_t value;
    bool tenths;
    const char* text;
  };
  // With tenths set, the value counts tenths: 125 reads 12.5, and 5 gets a leading zero. The
  // smallest int16_t is included because its positive counterpart does not fit the type.
  for (Row r : {Row{125, true, "12.5"}, Row{125, false, "125"}, Row{5, true, "0.5"},
                Row{-32768, false, "-32768"}}) {
    FormatNumber(b, r.value, r.tenths);
    EXPECT_STREQ(b, r.text);
  }
  FormatFraction(b, 3, 12, true);
  EXPECT_STREQ(b, "[3/12]");
  // Two values of six characters and the slash make 13, so the buffer needs at least 14 bytes with
  // the terminator.
  FormatFraction(b, -32768, -32768, false);
  EXPECT_STREQ(b, "-32768/-32768");
}

TEST(FirmwareTextFormat, Clock) {
  char b[kFormatBufferSize];
  struct Row {
    int16_t minutes;
    int format;
    const char* text;
  };
  // Minutes count from midnight: 1265 = 21 x 60 + 5. Format 0 is the 12-hour clock, where hours 0
  // and 12 both show as 12 and small hours are padded with a zero; format 2 is the 24-hour clock,
  // padded with a space. The single rows for formats 1 and 3 read like 0 and 2 at 545 minutes.
  const Row rows[] = {
      {0, 0, "12:00am"},   {0, 2, " 0:00"},     {750, 0, "12:30pm"}, {719, 0, "11:59am"},
      {720, 0, "12:00pm"}, {1265, 2, "21:05"},  {545, 2, " 9:05"},   {1265, 0, "09:05pm"},
      {545, 1, "09:05am"}, {545, 3, " 9:05"},
  };
  for (const Row& r : rows) {
    FormatClock(b, r.minutes, r.format);
    EXPECT_STREQ(b, r.text) << r.minutes << " format " << r.format;
  }
}

TEST(FirmwareTextFormat, WeekdaysChannelsAndExtenders) {
  char b[kFormatBufferSize];
  // Day 0 is Monday here, whereas the test host's weekday counts from Sunday = 0. A day past the
  // end gives an empty text.
  const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  for (int d = 0; d < 7; ++d) {
    FormatWeekday(b, d);
    EXPECT_STREQ(b, days[d]);
  }
  FormatWeekday(b, 7);
  EXPECT_STREQ(b, "");

  // The short names keep the number they are given, 4 as RF4 and 16 as ID16, with 0 for no radio
  // channel or extender. One step outside the range gives an error text, not null.
  EXPECT_STREQ(RfChannelName(0), "IR");
  EXPECT_STREQ(RfChannelName(4), "RF4");
  EXPECT_STREQ(RfChannelName(5), "Error: channel unknown");
  EXPECT_STREQ(RfChannelName(-1), "Error: channel unknown");
  EXPECT_STREQ(ExtenderIdName(0), "None");
  EXPECT_STREQ(ExtenderIdName(16), "ID16");
  EXPECT_STREQ(ExtenderIdName(17), "Error: extender unknown");

  EXPECT_STREQ(ChannelText(0), "No Channel => IR");
  // The long texts show one less than the number passed in: channel 1 ends in 0 and channel 4 in
  // 3.
  for (int c = 1; c <= 4; ++c) {
    FormatChannelText(b, c);
    EXPECT_EQ(std::string(b), "Channel" + std::string(15, ' ') + std::to_string(c - 1));
  }
  EXPECT_STREQ(ChannelText(5), "Error: channel unknown");
  EXPECT_STREQ(ExtenderIdText(0), "No Extender => IR");
  const char hex[] = "0123456789ABCDEF";
  // Extender numbers 1 to 16 shrink to one hexadecimal digit in the same way, so 1 shows 0 and 16
  // shows F.
  for (int id = 1; id <= 16; ++id) {
    FormatExtenderIdText(b, id);
    EXPECT_EQ(std::string(b), "Extender ID" + std::string(10, ' ') + hex[id - 1]);
  }
  EXPECT_STREQ(ExtenderIdText(17), "Error: extender unknown");
  FormatRfChannel(b, 2);
  EXPECT_STREQ(b, "RF2");
  FormatExtenderIdName(b, 3);
  EXPECT_STREQ(b, "ID3");
}

TEST(FirmwareTextFormat, KeyboardKeys) {
  EXPECT_STREQ(KeyboardKeyText(0, 3, 0), " ");
  EXPECT_STREQ(KeyboardKeyText(0, 0, 0), "1");
  EXPECT_STREQ(KeyboardKeyText(0, 2, 0), "`");
  EXPECT_STREQ(KeyboardKeyText(1, 2, 11), "\"");
  EXPECT_STREQ(KeyboardKeyText(1, 3, 11), "|");
  // Keys outside ASCII are single bytes, not UTF-8 sequences, which the length check at the end
  // relies on.
  EXPECT_STREQ(KeyboardKeyText(2, 0, 0), "\x85");
  EXPECT_STREQ(KeyboardKeyText(3, 3, 11), "\xDF");
  // Each index is checked by itself: the first two run from 0 to 3, the third from 0 to 11, and
  // anything outside gives null.
  EXPECT_EQ(KeyboardKeyText(0, 4, 0), nullptr);
  EXPECT_EQ(KeyboardKeyText(4, 0, 0), nullptr);
  EXPECT_EQ(KeyboardKeyText(0, 0, 12), nullptr);
  EXPECT_EQ(KeyboardKeyText(-1, 0, 0), nullptr);
  // All 4 x 4 x 12 = 192 positions must hold a one-byte text. A null among them would crash strlen
  // instead of failing the expectation.
  for (int l = 0; l < 4; ++l)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 12; ++c) EXPECT_EQ(std::strlen(KeyboardKeyText(l, r, c)), 1u);
}

}  // namespace
}  // namespace kestro::firmware
