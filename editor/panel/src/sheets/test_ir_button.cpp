#include "kestro/panel/sheets/test_ir_button.h"

#include "kestro/panel/sheets/action_list_box.h"

namespace kestro::panel {

CTestIRButton::CTestIRButton(wxWindow* parent, int id) : wxButton(parent, id, "Test IR") {}

CDovAction* CTestIRButton::SelectedAction() const {
  const ActionListModel* model = list_ ? list_->Model() : nullptr;
  return model ? model->SelectedAction() : nullptr;
}

}  // namespace kestro::panel
