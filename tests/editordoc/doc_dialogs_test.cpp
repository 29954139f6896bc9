// The logic of the small document dialogs: the name entry's character pages, the delay's limits and
// the jump dialog's targets.

#include <gtest/gtest.h>

#include "editordoc/doc_fixture.h"
#include "kestro/app/doc_dialogs.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro::test {
namespace {

using namespace app;

TEST(NameEntry, PagesHoldTheKeyboardsSymbolsAndAccentedLetters) {
  struct Case {
    int page, button;
    uint8_t byte;
  };
  // The rows probe both ends of each page, buttons 0 and 47, and some places between, so a missing
  // or extra character in a page's table shifts an expected byte.
  const Case cases[] = {
      {0, 0, '1'}, {0, 12, 'q'}, {0, 36, ' '}, {0, 47, '\\'},  // unshifted keyboard
      {1, 0, '!'}, {1, 6, '&'}, {1, 47, '|'},                  // shifted keyboard
      {2, 0, 0x85}, {2, 24, 0x7F}, {2, 47, 0x9D},              // symbols
      {3, 0, 0xC0}, {3, 47, 0xDF},                             // accented letters
  };
  for (const Case& c : cases) EXPECT_EQ(NameEntryCharacter(c.page, c.button), c.byte) << c.page << "/" << c.button;
  // Page 4 and button 48 are each one past the end and give 0, so callers can tell them from a
  // real character.
  EXPECT_EQ(NameEntryCharacter(4, 0), 0);
  EXPECT_EQ(NameEntryCharacter(0, 48), 0);
}

TEST(NameEntry, TheAmpersandIsStoredDoubledAndTypesOnce) {
  // In a button caption a single & marks the shortcut letter and is not shown, so the caption
  // needs two. What is typed into the name must still be one byte.
  EXPECT_EQ(NameEntryButtonText(1, 6), "&&");
  EXPECT_EQ(NameEntryTypedByte(1, 6), '&');
  EXPECT_EQ(NameEntryButtonText(0, 12), "q");
  EXPECT_EQ(NameEntryButtonText(2, 0), "\x85");
  EXPECT_EQ(NameEntryTypedByte(2, 0), 0x85);
  // No other entry is doubled.
  for (int p = 0; p < kNameEntryPageCount; ++p)
    for (int b = 0; b < kNameEntryButtons; ++b)
      if (!(p == 1 && b == 6)) {
        // Size 1 also shows that the accented letters are single bytes and not UTF-8 sequences.
        EXPECT_EQ(NameEntryButtonText(p, b).size(), 1u) << p << "/" << b;
      }
}

TEST(NameEntry, PagesWrapAroundInBothDirections) {
  struct Case {
    int request;
    bool symbols;
    int page;
  };
  const Case cases[] = {
      {-1, false, 2}, {-1, true, 3},  // "< Shift" on page 0
      {3, false, 0},  {4, true, 0},   // "Shift >" on the last page
      {3, true, 3},   {2, false, 2}, {0, false, 0}, {1, true, 1},
  };
  // The flag adds a fourth page, which moves the wrapping point: a request for page 3 goes to 0
  // without it and stays 3 with it, and -1 leads to page 2 or 3.
  for (const Case& c : cases) EXPECT_EQ(NameEntryWrapPage(c.request, c.symbols), c.page) << c.request << c.symbols;
  EXPECT_EQ(NameEntryPageCountFor(false), 3);
  EXPECT_EQ(NameEntryPageCountFor(true), 4);
  // Page 2 exists with three pages as well as with four.
  EXPECT_EQ(kNameEntryStartPage, 2);
}

TEST(NameEntry, SymbolCharactersAreTheBytesOfPagesTwoAndThree) {
  int count = 0;
  for (int b = 0; b < 256; ++b) {
    if (IsDeviceSymbolCharacter(static_cast<uint8_t>(b))) {
      ++count;
      EXPECT_GE(b, 0x7F);
    }
  }
  // Two pages of 48 buttons. The loop counts distinct bytes, so the sum only works out if no byte
  // appears twice on these pages.
  EXPECT_EQ(count, 96);
  EXPECT_FALSE(IsDeviceSymbolCharacter('a'));
}

TEST(NameEntry, AnEmptyNameIsRefusedOnlyWhenRequired) {
  EXPECT_FALSE(NameEntryAccepts(true, ""));
  EXPECT_TRUE(NameEntryAccepts(true, "x"));
  EXPECT_TRUE(NameEntryAccepts(false, ""));
}

TEST(Delay, TypedValuesArePulledIntoTheRangeAtOnce) {
  struct Case {
    const char* text;
    bool number;
    double delay;
    const char* replace;  // nullptr: the edit keeps its text
    int spin;
  };
  const Case cases[] = {
      {"150", true, 99.9, "99.9", 999}, {"0", true, 0.1, "0.1", 1},   {"99.9", true, 99.9, nullptr, 999},
      {"0.1", true, 0.1, nullptr, 1},   {"2.5", true, 2.5, nullptr, 25}, {"-3", true, 0.1, "0.1", 1},
      {"100", true, 99.9, "99.9", 999}, {"", false, 0, nullptr, 0},     {"1.5x", false, 0, nullptr, 0},
      {".", false, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    const DelayEdit e = DelayFromEditText(c.text);
    EXPECT_EQ(e.isNumber, c.number) << c.text;
    // For text that is no number the other fields mean nothing and are not compared.
    if (!c.number) continue;
    EXPECT_DOUBLE_EQ(e.delay, c.delay) << c.text;
    // Replacement text comes only when the value had to be moved: "150" becomes "99.9", while
    // "2.5" is left alone so that typing is not disturbed.
    EXPECT_EQ(e.replaceText.has_value(), c.replace != nullptr) << c.text;
    if (c.replace) {
      EXPECT_EQ(*e.replaceText, c.replace) << c.text;
    }
    EXPECT_EQ(e.spinPosition, c.spin) << c.text;
  }
}

TEST(Delay, SpinRunsInTenthsOfASecond) {
  EXPECT_EQ(kDelaySpinMin, 1);
  EXPECT_EQ(kDelaySpinMax, 999);
  // Hundredths are cut off, not rounded: 25.6 gives 25. The limits 0.1 and 99.9 must still land
  // exactly on 1 and 999.
  EXPECT_EQ(DelaySpinPosition(2.56), 25);
  EXPECT_EQ(DelaySpinPosition(0.1), 1);
  EXPECT_EQ(DelaySpinPosition(99.9), 999);
  EXPECT_EQ(DelaySpinText(25), "2.5");
  EXPECT_EQ(DelaySpinText(999), "99.9");
  EXPECT_DOUBLE_EQ(DelayFromSpin(7), 0.7);
  EXPECT_EQ(DelayInitialText(0.5), "0.5");
  EXPECT_EQ(DelayInitialText(1), "1");
  EXPECT_EQ(DelayInitialText(0.1), "0.1");
  // Spaces around the number are accepted, but a comma is not a decimal point.
  EXPECT_EQ(ParseDelayText(" 2.5 "), 2.5);
  EXPECT_EQ(ParseDelayText("2,5"), std::nullopt);
}

TEST(Jump, TargetsAreTheSpecialValuesThenEveryPanelByItsCaption) {
  DocWorld world(kRowZandor);
  TestDocument* doc = world.New();
  doc->FirstHomeGroup()->SetName("Home");
  auto* h = new CDovPanel(240, 219);
  h->SetName("main");
  doc->FirstHomeGroup()->AddPanel(h, nullptr, false);
  CDovDevice* tv = doc->NewDevice(1);
  tv->SetName("TV");
  auto* t = new CDovPanel(240, 219);
  t->SetName("keys");
  tv->AddPanel(t, nullptr, false);

  const std::vector<JumpEntry> entries = BuildJumpEntries(doc);
  std::vector<std::string> texts;
  for (const auto& e : entries) texts.push_back(e.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"BACKWARD", "FORWARD", "MOUSE MODE", "SCROLL UP", "SCROLL DOWN",
                                             "Home - main", "TV - keys"}));
  EXPECT_EQ(entries[0].target.GetSpecial(), 0xCCCCCCCCu);
  EXPECT_EQ(entries[1].target.GetSpecial(), 0xBBBBBBBBu);
  EXPECT_EQ(entries[2].target.GetSpecial(), 0xFFFFFFFFu);
  EXPECT_EQ(entries[3].target.GetSpecial(), 0xEEEEEEEEu);
  EXPECT_EQ(entries[4].target.GetSpecial(), 0xDDDDDDDDu);
  EXPECT_EQ(entries[6].target.GetPanel(), t);

  struct Case {
    JumpTarget initial;
    int selection;
  };
  // Belongs to no group, so no entry leads to it and the selection is -1. The test holds its own
  // reference until the end.
  auto* gone = new CDovPanel(240, 219);
  gone->AddRef();
  const Case cases[] = {
      {JumpTarget(), 0},
      {JumpTarget(t), 6},
      {JumpTarget::Special(JumpTarget::kScrollDown), 4},
      {JumpTarget(gone), -1},
  };
  // A default target selects entry 0, BACKWARD, which differs from having no selection. Panel
  // targets start at 5, after the five special values, so t is 6.
  for (const Case& c : cases) EXPECT_EQ(InitialJumpSelection(entries, c.initial), c.selection);
  // No selection reads as -1: MOUSE MODE, until an entry is picked.
  EXPECT_EQ(JumpTargetForSelection(entries, -1), JumpTarget::Special(JumpTarget::kMouseMode));
  EXPECT_EQ(JumpTargetForSelection(entries, 5), JumpTarget(h));
  gone->Release();
}

}  // namespace
}  // namespace kestro::test
