// The grey controller's own code: the section tabs' hit test and the seam to the grey screens.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "kestro/emugrey/grey_controller_parts.h"
#include "kestro/emugrey/grey_tabs.h"

namespace kestro::firmware {
namespace {

constexpr int H = kGreySectionHome;
constexpr int D = kGreySectionDevice;
constexpr int M = kGreySectionMacro;
constexpr int C = kGreyTabCentre;
constexpr int N = kGreyTabNone;

TEST(GreyTabs, HitTestByCurrentSectionAndTabState) {
  struct Case {
    int section;
    int x, y;
    int expected;
  };
  const uint8_t normal[3] = {0, 0, 0};
  const Case cases[] = {
      // The centre icon, whatever the section, edges included.
      {H, 90, 28, C}, {D, 149, 73, C}, {M, 120, 50, C}, {D, 89, 50, N}, {D, 150, 50, D}, {M, 120, 74, N},
      // Device section: the open device tab reaches the centre, macro and home are closed.
      {D, 150, 37, D}, {D, 239, 67, D}, {D, 200, 68, N}, {D, 200, 36, N},
      {D, 0, 37, M}, {D, 52, 67, M}, {D, 53, 50, N},
      {D, 29, 0, H}, {D, 93, 27, H}, {D, 93, 30, C}, {D, 28, 10, N}, {D, 94, 10, N}, {D, 160, 10, N},
      // Macro section: the open macro tab reaches the centre, the home tab sits on the right.
      {M, 184, 37, D}, {M, 183, 50, N}, {M, 0, 37, M}, {M, 89, 67, M},
      {M, 143, 0, H}, {M, 207, 30, H}, {M, 50, 10, N},
      // Home section: no home tab; device and macro are closed.
      {H, 184, 37, D}, {H, 170, 50, N}, {H, 0, 67, M}, {H, 60, 50, N}, {H, 50, 10, N}, {H, 160, 10, N},
      // Outside the top area, and an unknown section.
      {D, 200, 100, N}, {3, 200, 50, N},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitTestGreyTabs(c.section, normal, c.x, c.y), c.expected)
        << "section " << c.section << " at " << c.x << "," << c.y;
}

TEST(GreyTabs, AGreyedTabHitsNothingButTheCentreStillHits) {
  for (int greyed = 0; greyed < 3; ++greyed) {
    uint8_t states[3] = {0, 0, 0};
    states[greyed] = kGreyTabGreyed;
    // One point inside each tab of the device section (home 60,10; device 200,50; macro 20,50).
    EXPECT_EQ(HitTestGreyTabs(D, states, 60, 10), greyed == H ? N : H) << greyed;
    EXPECT_EQ(HitTestGreyTabs(D, states, 200, 50), greyed == D ? N : D) << greyed;
    EXPECT_EQ(HitTestGreyTabs(D, states, 20, 50), greyed == M ? N : M) << greyed;
    EXPECT_EQ(HitTestGreyTabs(D, states, 120, 50), C) << greyed;
  }
}

class RecordingParts : public IGreyControllerParts {
 public:
  IMenuScreen* CreateMenuScreen(CGreyUserInterface&, CWidget*, int section, bool) override {
    menus.push_back(section);
    return nullptr;
  }
  IGreyModeMenu* CreateModeMenu(CGreyUserInterface&, CWidget*) override { return nullptr; }
  ISetupScreen* CreateSetupScreen(CGreyUserInterface&, CWidget*) override { return nullptr; }
  IGreyWizard* CreateWizard(CGreyUserInterface&, CWidget*) override { return nullptr; }
  std::vector<int> menus;
};

TEST(GreyControllerParts, StandInsServeUntilScreensAreInstalledAndAfterRemoval) {
  // The stand-ins never touch the controller they are made for (no controller object exists yet):
  // they are given a reference to storage that holds none.
  alignas(std::max_align_t) static unsigned char noControllerStorage[64];
  CGreyUserInterface* noController = reinterpret_cast<CGreyUserInterface*>(noControllerStorage);
  IGreyControllerParts& standIn = GreyControllerParts();
  std::unique_ptr<IMenuScreen> menu(standIn.CreateMenuScreen(*noController, nullptr, D, false));
  ASSERT_TRUE(menu);
  EXPECT_FALSE(menu->IsOpen());
  menu->Open();
  EXPECT_TRUE(menu->IsOpen());
  std::unique_ptr<IGreyModeMenu> modes(standIn.CreateModeMenu(*noController, nullptr));
  ASSERT_TRUE(modes);
  EXPECT_FALSE(modes->IsIndicatorOverCentre());
  modes->SelectMode(3);
  EXPECT_EQ(modes->GetMode(), 3);
  std::unique_ptr<ISetupScreen>(standIn.CreateSetupScreen(*noController, nullptr));
  // No wizard: BRAND mode is refused until one is installed.
  EXPECT_EQ(standIn.CreateWizard(*noController, nullptr), nullptr);

  RecordingParts recording;
  SetGreyControllerParts(&recording);
  EXPECT_EQ(&GreyControllerParts(), &recording);
  GreyControllerParts().CreateMenuScreen(*noController, nullptr, M, true);
  EXPECT_EQ(recording.menus, std::vector<int>{M});
  SetGreyControllerParts(nullptr);
  EXPECT_EQ(&GreyControllerParts(), &standIn);
}

}  // namespace
}  // namespace kestro::firmware
