// The grey mode menu: the lists of each section, the choice by press and release, the indicator
// and the values without a button.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "emugrey/grey_screens_support.h"
#include "kestro/emugrey/grey_mode_menu.h"
#include "kestro/firmware/widgets/framed_box.h"
#include "kestro/firmware/widgets/state_button.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

struct GreyModes : ::testing::Test {
  void SetUp() override {
    owner.hook = [this](CFirmwareEvent* event) {
      if (event->GetKind() == BuildTraits::kKindMode) modes.push_back(static_cast<CModeEvent*>(event)->GetMode());
    };
    // The indicator's background is saved before anything is drawn over it; the copy in background
    // is what later tests compare the restored area with.
    menu = std::make_unique<CGreyModeMenu>(grey.Root(), &owner);
    menu->SaveIndicatorBackground();
    background = Indicator();
  }
  // The buttons shown in the box, top down, as mode numbers with their state ("3*" selected).
  std::vector<std::string> Shown() const {
    // Buttons are visited by mode number but stored by their place on the screen, so the result
    // shows the real order. A gap between rows stays as an empty string and fails the comparison.
    std::vector<std::string> shown;
    for (int mode = 0; mode < CGreyModeMenu::kButtons; ++mode) {
      CStateButton* button = menu->GetModeButton(mode);
      if (button->GetParent() != menu->GetBox()) continue;
      // Rows start at y 37 and are 36 high: a button with its top at 145 is at place (145 - 37) /
      // 36 = 3.
      const int place = (button->GetTop() - 37) / 36;
      if (shown.size() <= static_cast<size_t>(place)) shown.resize(static_cast<size_t>(place) + 1);
      shown[static_cast<size_t>(place)] = std::to_string(mode) + (button->GetState() == 1 ? "*" : "");
    }
    return shown;
  }
  // The pixels of the indicator's saved area (88,39)-(151,62).
  static std::vector<int> Indicator() {
    // 24 rows of 64 pixels, stored row by row, so pixel (x, y) is at index (y - 39) * 64 + (x -
    // 88).
    std::vector<int> pixels;
    for (int y = 39; y <= 62; ++y) {
      for (int x = 88; x <= 151; ++x) pixels.push_back(GreyAt(x, y));
    }
    return pixels;
  }
  // Counts the pixels of grey value 3 in the inner columns 90 to 149, leaving out the two columns
  // at each side of the saved area.
  static int WhiteInIndicator() {
    int white = 0;
    for (int y = 39; y <= 62; ++y) {
      for (int x = 90; x <= 149; ++x) white += GreyAt(x, y) == 3;
    }
    return white;
  }

  // The menu is declared after grey and owner because it holds pointers to both; being destroyed
  // in reverse order, it goes first.
  GreyScreensRun grey;
  RecordingHandler owner;
  std::vector<uint32_t> modes;
  std::unique_ptr<CGreyModeMenu> menu;
  std::vector<int> background;
};

TEST_F(GreyModes, EachSectionListsItsModesAndSetupIsInNone) {
  struct Case {
    int section;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {kGreySectionHome, {"0*", "1", "3", "5", "7"}},
      {kGreySectionDevice, {"0*", "1", "3", "4", "5", "6", "7"}},
      {kGreySectionMacro, {"0*", "2", "3", "4", "5", "6"}},
  };
  for (const Case& c : cases) {
    // One menu serves all three sections, so each pass closes it before the next opens it with
    // another list.
    menu->Open(c.section);
    EXPECT_EQ(Shown(), c.shown) << c.section;
    EXPECT_EQ(menu->GetBox()->GetLeft(), 78);
    EXPECT_EQ(menu->GetBox()->GetWidth(), 81);
    EXPECT_EQ(menu->GetBox()->GetHeight(), 293);
    EXPECT_EQ(menu->GetModeButton(0)->GetLeft(), 88);
    EXPECT_EQ(menu->GetModeButton(0)->GetTop(), 37);
    menu->Close();
    EXPECT_EQ(menu->GetPlace(c.section, BuildTraits::kModeSetup), -1);
  }
}

TEST_F(GreyModes, ModesTheSectionDoesNotOfferOrWithoutAButtonSelectNothing) {
  // EDIT in the device section, "none" and TRY (9).
  for (int mode : {BuildTraits::kModeEdit, -1, 9}) {
    // The mode is set before the menu opens, so the list is built with a mode it cannot mark: no
    // entry gets the "*".
    menu->SetMode(mode);
    menu->Open(kGreySectionDevice);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"0", "1", "3", "4", "5", "6", "7"})) << mode;
    menu->Close();
    // EDIT keeps its indicator; the values without a button have none.
    const bool named = mode == BuildTraits::kModeEdit;
    EXPECT_EQ(menu->IsIndicatorOverCentre(), named) << mode;
    EXPECT_EQ(Indicator() == background, !named) << mode;
    // The EDIT pass leaves its indicator drawn; hiding it gives the next passes, which expect the
    // plain background, a clean start.
    menu->HideIndicator();
  }
}

TEST_F(GreyModes, PressSelectsAtOnceAndReleaseSendsTheMode) {
  menu->Open(kGreySectionDevice);
  CStateButton* label = menu->GetModeButton(BuildTraits::kModeLabel);
  SendButton(menu.get(), label, true);
  EXPECT_EQ(label->GetState(), 1);
  EXPECT_EQ(menu->GetModeButton(BuildTraits::kModeUse)->GetState(), 0);
  // The press has already moved the selection, yet the owner hears of the mode only on release.
  EXPECT_TRUE(modes.empty());
  SendButton(menu.get(), label, false);
  EXPECT_EQ(modes, (std::vector<uint32_t>{3}));
  // A single event in all, so neither the opening nor the press sent the owner anything of another
  // kind.
  EXPECT_EQ(owner.Kinds(), (std::vector<uint8_t>{11}));
  EXPECT_EQ(menu->GetMode(), 3);
}

TEST_F(GreyModes, LabelShowsItsIndicatorAndErasingRestoresTheArea) {
  menu->Open(kGreySectionDevice);
  SendButton(menu.get(), menu->GetModeButton(BuildTraits::kModeLabel), true);
  SendButton(menu.get(), menu->GetModeButton(BuildTraits::kModeLabel), false);
  menu->Close();
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(menu->GetBox()->GetParent(), nullptr);
  EXPECT_TRUE(menu->IsIndicatorOverCentre());
  // "LABEL" in white on the dark part of "Mode1", inside (90,39)-(149,62) only.
  EXPECT_GT(WhiteInIndicator(), 10);
  // Columns 89 and 150 lie in the saved area but outside the text's 90 to 149. Their indices are
  // 11 * 64 + 1 = 705 and 11 * 64 + 62 = 766.
  EXPECT_EQ(GreyAt(89, 50), background[(50 - 39) * 64 + 1]);
  EXPECT_EQ(GreyAt(150, 50), background[(50 - 39) * 64 + 62]);
  menu->HideIndicator();
  EXPECT_EQ(Indicator(), background);
  EXPECT_FALSE(menu->IsIndicatorOverCentre());
  // SelectMode redraws the indicator with the new name while it is drawn.
  menu->DrawIndicator(nullptr, true);
  EXPECT_NE(Indicator(), background);
  // USE has no indicator, so the redraw for it leaves just the restored background.
  menu->SelectMode(BuildTraits::kModeUse);
  EXPECT_EQ(Indicator(), background);
}

TEST_F(GreyModes, ChoosingUseLeavesNoIndicator) {
  menu->SelectMode(BuildTraits::kModeDelete);
  menu->Open(kGreySectionHome);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"0", "1", "3", "5*", "7"}));
  SendButton(menu.get(), menu->GetModeButton(BuildTraits::kModeUse), true);
  SendButton(menu.get(), menu->GetModeButton(BuildTraits::kModeUse), false);
  menu->Close();
  // Only the tapped USE is reported: the earlier SelectMode with DELETE moved the selection
  // without an event to the owner.
  EXPECT_EQ(modes, (std::vector<uint32_t>{0}));
  EXPECT_FALSE(menu->IsIndicatorOverCentre());
  EXPECT_EQ(Indicator(), background);
}

}  // namespace
}  // namespace kestro::test
