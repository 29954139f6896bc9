// The library's answers to the configuration model: IR code names, sizes, key names, decorated
// group names, default colours and .bmp loading of the one grey device it serves.
#include <gtest/gtest.h>

#include <cstring>

#include "kestro/common/bytes.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "library_test_util.h"
#include "support/test_support.h"

namespace kestro::librarytest {
namespace {

using LibraryModel = LibraryTest;

// Packs the words big-endian from offset 0 and leaves the rest zero, so 0x5000, 115 starts the
// buffer with 50 00 00 73. The buffer has the full kCodeBytes whatever the list's length; the
// writes are unchecked, so a list may hold at most kCodeBytes / 2 words.
std::vector<uint8_t> Code(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> code(CDovIRCode::kCodeBytes, 0);
  size_t i = 0;
  for (uint16_t w : words) WriteBE16(code.data() + 2 * i++, w);
  return code;
}

// The first word picks the format and the words from index 4 on supply the numbers in the name.
// RCA shows only the second of them (4660, not the 9), and RC6A shows its values even in the short
// name.
TEST_F(LibraryModel, IRCodeNamesFollowTheFormatWord) {
  struct Case {
    std::vector<uint8_t> code;
    const char* shortName;
    const char* fullName;
  };
  const Case cases[] = {
      {Code({0x5000, 115, 0, 2, 5, 12}), "RC5", "RC5 5 12"},
      {Code({0x5001, 115, 0, 2, 0, 16, 3}), "RC5x", "RC5x 0 16 3"},
      {Code({0x6000, 115, 0, 2, 7, 65535}), "RC6", "RC6 7 65535"},
      {Code({0x6001, 0, 0, 0, 1, 2, 3}), "RC6A 1 2 3", "RC6A 1 2 3"},
      {Code({0x4000, 72, 0, 0, 9, 4660}), "RCA", "RCA 4660"},
      {Code({0x0000, 38, 1, 0, 100, 200}), "Learned", "Learned"},
  };
  for (const Case& c : cases) {
    // The name passed in comes back only for format 0x0000; the other rows get a name built from
    // their words. The true says that the bytes are already big-endian.
    CDovIRCode code(c.code.data(), "Learned", true);
    EXPECT_EQ(code.GetName(false), c.shortName);
    EXPECT_EQ(code.GetName(true), c.fullName);
  }
  // RC6A: the three values become burst pairs of a raw code.
  CDovIRCode rc6a(cases[3].code.data(), "x", true);
  EXPECT_EQ(rc6a.GetFormat(), CDovIRCode::kFormatRaw);
  // Bytes 6 and 7 hold the fourth word, which was 0 in the input, so a positive value here can
  // only come from the conversion.
  EXPECT_GT(ReadBE16(rc6a.GetCode() + 6), 0);
  // Host order is converted first: the names come from the converted words.
  uint16_t native[CDovIRCode::kCodeBytes / 2] = {0x5000, 115, 0, 2, 5, 12};
  CDovIRCode host(reinterpret_cast<const uint8_t*>(native), "y", false);
  EXPECT_EQ(host.GetName(true), "RC5 5 12");
}

// Width is held to 1..240 and height to 1..219, by the constructor and by SetSize alike. 241 and
// 220 are each one past the limit, and zero is raised to 1 instead of being kept.
TEST_F(LibraryModel, SizesAreLimitedToTheScreen) {
  CDovButton big(300, 250);
  EXPECT_EQ(big.GetWidth(), 240);
  EXPECT_EQ(big.GetHeight(), 219);
  CDovFrame none(0, 0);
  EXPECT_EQ(none.GetWidth(), 1);
  EXPECT_EQ(none.GetHeight(), 1);
  none.SetSize(241, 220);
  EXPECT_EQ(none.GetWidth(), 240);
  EXPECT_EQ(none.GetHeight(), 219);
}

// SetUp installed a null string table, so the first labels are the ones given without a host. A
// label set by hand wins even for key 0, which has no name of its own.
TEST_F(LibraryModel, KeyNamesComeFromTheHostsStringTable) {
  CDovDevice device;
  EXPECT_EQ(device.GetKeyLabel(5), "Chan+");
  EXPECT_EQ(device.GetKeyLabel(2), "Vol-");
  EXPECT_EQ(device.GetKeyLabel(7), "Light");
  EXPECT_EQ(device.GetKeyLabel(0), "");
  EXPECT_EQ(device.GetKeyLabel(1), "");
  EXPECT_EQ(device.GetKeyLabel(8), "");
  device.SetKeyLabel(0, "Back");
  EXPECT_EQ(device.GetKeyLabel(0), "Back");

  // A host whose table has only 57367.
  SetHostStringTable([](unsigned id, char* buffer, int size) {
    // Returning 0 means that the id has no text; otherwise the result is the text's length, here 2
    // for "P+".
    if (id != 57367) return 0;
    std::snprintf(buffer, static_cast<size_t>(size), "P+");
    return 2;
  });
  // The same device now answers differently, so labels must be looked up on each call and not
  // cached. An id the table lacks gives an empty label, as key 4 shows.
  EXPECT_EQ(device.GetKeyLabel(5), "P+");
  EXPECT_EQ(device.GetKeyLabel(4), "");
}

// The marks stand in the order star, dash, brackets. A template's round brackets win over a timer
// group's angle brackets, and a timer group that is no template shows no star even when read-only:
// timer, separator and read-only together give "-<n>".
TEST_F(LibraryModel, DecoratedGroupNames) {
  struct Case {
    bool templ, timer, separator, readOnly;
    const char* name;
  };
  const Case cases[] = {
      {true, false, false, false, "(n)"},  {true, true, false, false, "(n)"},  {true, false, false, true, "*(n)"},
      {true, true, true, false, "-(n)"},   {true, false, true, true, "*-(n)"}, {false, true, false, false, "<n>"},
      {false, true, false, true, "<n>"},   {false, true, true, true, "-<n>"},  {false, false, true, false, "-n"},
      {false, false, true, true, "*-n"},   {false, false, false, true, "*n"},  {false, false, false, false, "n"},
  };
  for (const Case& c : cases) {
    CDovDevice device;
    device.SetName("n");
    device.SetTemplate(c.templ);
    device.SetTimerGroup(c.timer);
    device.SetSeparator(c.separator);
    device.SetReadOnly(c.readOnly);
    EXPECT_EQ(device.GetDisplayName(), c.name) << c.templ << c.timer << c.separator << c.readOnly;
  }
}

TEST_F(LibraryModel, DefaultColoursAreGreyLevels) {
  CDovButton button(10, 10);
  const uint32_t expected[2][2][4] = {{{2, 2, 2, 1}, {1, 1, 1, 0}}, {{2, 3, 0, 0}, {2, 0, 3, 3}}};
  for (int a = 0; a < 2; ++a)
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(button.GetColour(a, s, k), expected[a][s][k]);
  CDovFrame frame(10, 10);
  CDovPanel panel(10, 10);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(frame.GetColour(k), (k == 0 ? 1u : k == 3 ? 0u : 2u));
    EXPECT_EQ(panel.GetColour(k), 3u);
  }
}

TEST_F(LibraryModel, CopiesKeepTheJumpTargetAndRemapPerBuild) {
  CDovPanel* old = new CDovPanel(240, 219);
  CDovPanel* copy = new CDovPanel(240, 219);
  // These references keep both panels alive to the end of the test, whatever the lists do with
  // their jump targets.
  RefPtr<CDovPanel> holdOld(old), holdCopy(copy);
  RefPtr<CDovActionList> list(new CDovActionList());
  list->Insert(new CDovDelay(1));
  list->SetJumpTarget(JumpTarget(old));
  RefPtr<CDovActionList> clone(list->Clone());
  EXPECT_EQ(clone->Actions().size(), 1u);  // nothing turns the target into a jump action
  EXPECT_EQ(clone->GetJumpTarget(), JumpTarget(old));
  // The jump lands at index 1, behind the cloned delay; the cast further down relies on that
  // position and on this same build condition.
  if (!kLibraryEarlierBuild) clone->Insert(new CDovJump(JumpTarget(old)));
  // The map leads from old panel to new. The earlier build redirects the list's own jump target;
  // the other build leaves that alone and redirects the jump actions in the list.
  clone->RemapJumps({{old, copy}});
  if (kLibraryEarlierBuild) {
    EXPECT_EQ(clone->GetJumpTarget(), JumpTarget(copy));
  } else {
    EXPECT_EQ(clone->GetJumpTarget(), JumpTarget(old));
    EXPECT_EQ(static_cast<const CDovJump*>(clone->Actions()[1])->GetTarget(), JumpTarget(copy));
  }
}

// An image one column wider than the 240-pixel screen gives 4, a colour image 2 and a missing file
// 1. Each of these failures must leave the size at 0 x 0 and the data empty, so that no
// half-loaded picture remains.
TEST_F(LibraryModel, BitmapsLoadIntoGreyDeviceImages) {
  struct Case {
    std::string path;
    int error, width, height;
  };
  const Case cases[] = {
      {test::Fixture("library/wide241x10.bmp"), 4, 0, 0},
      {test::Fixture("images/colour24.bmp"), 2, 0, 0},
      {test::Fixture("images/bw10x2.bmp"), 0, 10, 2},
      {test::Fixture("images/grey8.bmp"), 0, 64, 8},
      {test::Fixture("library/missing.bmp"), 1, 0, 0},
  };
  for (const Case& c : cases) {
    CDovBitmap bitmap(c.path);
    EXPECT_EQ(bitmap.GetLoadError(), c.error) << c.path;
    EXPECT_EQ(bitmap.GetWidth(), c.width) << c.path;
    EXPECT_EQ(bitmap.GetHeight(), c.height) << c.path;
    EXPECT_EQ(bitmap.GetData().empty(), c.error != 0) << c.path;
  }
  // One bit per pixel for two levels: 8-byte header, two rows of two bytes.
  CDovBitmap bw(test::Fixture("images/bw10x2.bmp"));
  // Ten pixels need ten bits, which round up to two bytes a row, so the total is 12.
  EXPECT_EQ(bw.GetSize(), 8u + 2 * 2);
}

}  // namespace
}  // namespace kestro::librarytest
