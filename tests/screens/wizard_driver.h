#pragma once
// Drives the setup wizard's pages the way touches do, for the wizard's tests of both builds: the
// events go to the controller, which routes them to the wizard.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "kestro/codedb/brand_list.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/widgets/scroll_list.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/screens/setup_wizard.h"

namespace kestro::test {

// The press of the page button with this id (false: none is shown).
inline bool PressWizardButton(firmware::CSetupWizard& wizard, firmware::CEventHandler* controller, uint32_t id) {
  for (int i = 0; i < 3; ++i) {
    firmware::CStateButton* button = wizard.GetPageButton(i);
    if (button && button->GetTag() == id) {
      firmware::CFirmwareEvent::Send(new firmware::CButtonEvent(1, button), controller);
      return true;
    }
  }
  return false;
}

// The unselected text of the page button at this index.
inline std::string WizardButtonText(firmware::CSetupWizard& wizard, int index) {
  firmware::CStateButton* button = wizard.GetPageButton(index);
  const firmware::CTextString* text = button ? button->GetText(0) : nullptr;
  const char* chars = text ? text->GetNarrowText() : nullptr;
  return chars ? std::string(chars, static_cast<size_t>(text->GetLength())) : std::string();
}

// A row of the wizard's list (index among the rows shown) pressed and released.
inline void ReleaseWizardRow(firmware::CSetupWizard& wizard, firmware::CEventHandler* controller, int row) {
  firmware::CScrollList* list = wizard.GetList();
  firmware::CWidget* item = list->GetItemWidget(static_cast<uint32_t>(row));
  firmware::CFirmwareEvent::Send(new firmware::CListEvent(list, row, item, firmware::BuildTraits::kKindListPressed),
                                 controller);
  firmware::CFirmwareEvent::Send(new firmware::CListEvent(list, row, item, firmware::BuildTraits::kKindListReleased),
                                 controller);
}

// The list's entry with this text scrolled to the top and released (false: the list has none).
inline bool ReleaseWizardEntry(firmware::CSetupWizard& wizard, firmware::CEventHandler* controller,
                               const std::string& name) {
  for (int i = 0; i < wizard.GetBrandList()->GetCount(); ++i) {
    if (*wizard.GetBrandList()->GetEntry(i) != name) continue;
    wizard.GetList()->ScrollTo(static_cast<uint32_t>(i));
    ReleaseWizardRow(wizard, controller, i - static_cast<int>(wizard.GetList()->GetFirstIndex()));
    return true;
  }
  return false;
}

// The page steps of a wizard test fixture of either build. The fixture (a friend) gives W() (the
// wizard), Ui() (the controller the events go to), EnterBrand(), Choose(record) and its
// configuration `c` with the TV's record.
template <class Fixture>
class WizardSteps {
 public:
  // Presses the wizard's page button with this id.
  void Press(uint32_t id) {
    if (!PressWizardButton(Self().W(), &Self().Ui(), id)) ADD_FAILURE() << "no page button " << id;
  }
  std::string ThirdText() { return WizardButtonText(Self().W(), 2); }
  void ReleaseRow(int row) { ReleaseWizardRow(Self().W(), &Self().Ui(), row); }
  void Brand(const std::string& name) { ASSERT_TRUE(ReleaseWizardEntry(Self().W(), &Self().Ui(), name)) << name; }
  // BRAND mode, TV chosen, step 1 passed: the brand page.
  void ToBrandPage() {
    Self().EnterBrand();
    Self().Choose(Self().c.tv);
    ASSERT_EQ(Self().W().GetOpenStep(), 1);
    Press(21);
    ASSERT_TRUE(Self().W().IsBrandPageShown());
  }

 private:
  Fixture& Self() { return static_cast<Fixture&>(*this); }
};

}  // namespace kestro::test
