#include "kestro/emugrey/grey_controller_parts.h"

#include "kestro/screens/standin_parts.h"

namespace kestro::firmware {
namespace {

// The mode menu until the grey one is installed: it keeps the list state and the mode, and draws
// no indicator (so the open tab keeps the whole centre icon).
class CGreyStandInModeMenu : public IGreyModeMenu {
 public:
  bool IsOpen() override { return m_open; }
  void ShowList(int) override { m_open = true; }
  void CloseList() override { m_open = false; }
  void HideIndicator() override {}
  void SelectMode(int mode) override { m_mode = mode; }
  void SetMode(int mode) override { m_mode = mode; }
  int GetMode() override { return m_mode; }
  void DrawIndicator(const CTextString*) override {}
  void SaveIndicatorArea() override {}
  void RestoreIndicatorArea() override {}
  bool HasModeBar() override { return false; }
  void RedrawModeBar() override {}
  bool IsIndicatorOverCentre() override { return false; }

 private:
  bool m_open = false;
  int m_mode = 0;
};

// The stand-ins: section menus and the setup screen that keep only their state, and no wizard
// (BRAND mode is refused).
class CGreyStandInParts : public IGreyControllerParts {
 public:
  IMenuScreen* CreateMenuScreen(CGreyUserInterface&, CWidget*, int, bool) override { return new CStandInMenu(); }
  IGreyModeMenu* CreateModeMenu(CGreyUserInterface&, CWidget*) override { return new CGreyStandInModeMenu(); }
  ISetupScreen* CreateSetupScreen(CGreyUserInterface&, CWidget*) override { return new CStandInSetupScreen(); }
  IGreyWizard* CreateWizard(CGreyUserInterface&, CWidget*) override { return nullptr; }
};

IGreyControllerParts* g_parts = nullptr;

}  // namespace

void SetGreyControllerParts(IGreyControllerParts* parts) { g_parts = parts; }

IGreyControllerParts& GreyControllerParts() {
  static CGreyStandInParts standIn;
  return g_parts ? *g_parts : standIn;
}

}  // namespace kestro::firmware
