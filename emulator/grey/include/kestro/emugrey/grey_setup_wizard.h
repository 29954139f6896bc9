#pragma once
// The setup wizard of the grey build: the colour build's wizard (kestro/screens/setup_wizard.h)
// compiled for the grey build, with the grey controller as its host. CGreySetupWizard is the
// controller's IGreyWizard: it owns the code-database object of BRAND mode (the short-layout
// engine, one list buffer) and the wizard's pages, step machine and automatic search.
//
// The controller routes to it: the wizard's page and step buttons (OnWizardButton, or the box's
// answer to OnWizardAnswer), the list events of kinds 50 and 51, each tick of timer 4
// (AutoSearchStep, only while the search timer exists and the battery is not low), the device or
// component chosen in the open menu while in BRAND mode (OnWizardDeviceChosen), the brand page's
// keyboard text (OnKeyboardText) and the teardown of the brand page when its box closes
// (CloseBrandSearch).
//
// The wizard leaves BRAND mode by itself (Cancel, Install, the last answers): LeaveBrandMode frees
// its pages, ends the search, sets USE mode with CGreyUserInterface::SetMode and drops the code
// database. It may do so from inside any of the calls above, so the controller deletes the wizard
// object only outside them (after its own call returns); a second LeaveBrandMode does nothing.

#include <memory>
#include <string>

#include "kestro/emugrey/grey_controller_parts.h"
#include "kestro/screens/setup_wizard.h"
#include "kestro/screens/wizard_host.h"
#include "kestro/screens/wizard_host_base.h"

namespace kestro::firmware {

class CGreyUserInterface;

class CGreySetupWizard : public IGreyWizard {
 public:
  // Loads the code database (the folder of its default file: `dataFolder`). The host stays the
  // caller's and must outlive the wizard.
  CGreySetupWizard(IWizardHost& host, std::string dataFolder = std::string());
  ~CGreySetupWizard() override;
  CGreySetupWizard(const CGreySetupWizard&) = delete;
  CGreySetupWizard& operator=(const CGreySetupWizard&) = delete;

  // ===== IGreyWizard =====
  IRuntimeCodeDatabase* GetCodeDatabase() override { return m_database.get(); }
  bool CanSendKey(uint8_t key) override;
  void ShowBrandDeviceMenu() override;
  void LeaveBrandMode() override;
  void OnWizardAnswer(uint8_t answer) override { m_wizard.OnWizardAnswer(answer); }
  void OnWizardButton(uint32_t id) override { m_wizard.OnWizardButton(id); }
  void OnWizardListEvent(CListEvent* event) override { m_wizard.OnWizardListEvent(event); }
  void OnWizardDeviceChosen(CRtDevice* device) override { m_wizard.OnWizardDeviceChosen(device); }
  void AutoSearchStep() override { m_wizard.AutoSearchStep(); }
  bool IsWizardBoxOpen() override { return m_wizard.IsWizardBoxOpen(); }
  bool IsWizardStepOpen() override { return m_wizard.IsWizardStepOpen(); }
  bool IsBrandSearchOpen() override { return m_brandSearchOpen; }
  CKeyboard* GetSearchKeyboard() override { return m_wizard.GetSearchKeyboard(); }
  void OnKeyboardText(const CTextString& text) override { m_wizard.OnKeyboardText(text); }
  void CloseBrandSearch(uint8_t answer) override { m_wizard.CloseBrandSearch(answer); }
  bool IsWizardPageShown() override { return m_wizard.IsWizardPageShown(); }
  bool HasWizardList() override { return m_wizard.HasWizardList(); }
  void RunWizardStep(int step) override { m_wizard.RunWizardStep(step); }

  CSetupWizard& Wizard() { return m_wizard; }
  // Set by the wizard through its host (the brand page with its keyboard is open).
  void SetBrandSearchOpen(bool open) { m_brandSearchOpen = open; }
  // The code database goes: the wizard left BRAND mode (HasLeft) and may be deleted once the call
  // that left returns.
  void DropCodeDatabase();
  bool HasLeft() const { return m_left; }

 private:
  std::unique_ptr<IRuntimeCodeDatabase> m_database;
  CSetupWizard m_wizard;
  bool m_brandSearchOpen = false;
  bool m_left = false;
};

// The grey controller as the wizard's host (grey_setup_wizard.cpp).
class CGreyWizardHost : public TControllerWizardHost<CGreyUserInterface> {
 public:
  CGreyWizardHost(CGreyUserInterface& ui, IGreyControllerParts& parts);
  ~CGreyWizardHost() override;
  void SetWizard(CGreySetupWizard* wizard) { m_wizard = wizard; }

  // A device menu of the grey screens (the controller's parts).
  IMenuScreen* CreateComponentMenu() override;
  // The wizard's own code database.
  IRuntimeCodeDatabase* GetCodeDatabase() override;
  void DeleteCodeDatabase() override;
  // The grey controller tells a running wizard by its wizard object.
  void SetWizardActive(bool) override {}
  void SetWizardDeviceMenuOpen(bool) override {}
  void SetBrandSearchOpen(bool open) override;
  uint32_t GetLastOwnButton() override;
  void SetLastOwnButton(uint32_t id) override;
  void ShowPanel(CRtDevice* device, uint32_t panel, bool force) override;
  // The grey bottom bar's two soft-key labels.
  void SaveWizardKeyLabels() override;
  void HidePagingLabels() override;
  // The grey pages make their own frame.
  void CreateStatusFrame() override {}
  void DeleteStatusFrame() override {}
  CFrameWidget* GetStatusFrame() override { return nullptr; }
  void DrawModeTab(int section, int greyed, int flag) override;
  void ShowModeButton(bool show) override;
  // TRY from BRAND only records the mode (the TRY page draws the top area); other modes are the
  // controller's SetMode, and USE from USE (the offer declined) also leaves the wizard there.
  void SetMode(int mode) override;

 private:
  IGreyControllerParts& m_parts;
  CGreySetupWizard* m_wizard = nullptr;
};

// The wizard for CGreyUserInterface (IGreyControllerParts::CreateWizard): the wizard with its host,
// owned by the caller. `parts` make the component menu (GreyControllerParts() by default).
IGreyWizard* CreateGreySetupWizard(CGreyUserInterface& ui, CWidget* root);
IGreyWizard* CreateGreySetupWizard(CGreyUserInterface& ui, CWidget* root, IGreyControllerParts& parts,
                                   std::string dataFolder = std::string());

}  // namespace kestro::firmware
