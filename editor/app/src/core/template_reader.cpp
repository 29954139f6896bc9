/*
 * Reads a configuration file and returns the first panel of the first group in section 0, or null
 * when the file cannot be read or has no such panel.
 */
#include "kestro/app/template_reader.h"

#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"

namespace kestro::app {

namespace {

class HeldPanel : public ITemplatePanel {
 public:
  // The reference taken here is released once in the destructor; a copy would release it twice, so
  // copying is forbidden.
  explicit HeldPanel(CDovPanel* panel) : panel_(panel) { panel_->AddRef(); }
  ~HeldPanel() override { panel_->Release(); }
  HeldPanel(const HeldPanel&) = delete;
  HeldPanel& operator=(const HeldPanel&) = delete;
  CDovPanel* panel() const override { return panel_; }

 private:
  CDovPanel* panel_;
};

}  // namespace

std::unique_ptr<ITemplatePanel> KVFTemplateReader::ReadTemplatePanel(const std::string& path) {
  CKVFData data;
  if (data.ReadFile(path) != kKVFOk) {
    // A failed read may have left some groups behind, so they are deleted on this path too.
    data.DeleteGroups();
    return nullptr;
  }
  std::unique_ptr<ITemplatePanel> held;
  data.ResetSection(0);
  if (CDovDevice* home = data.GetNextGroup(0)) {
    if (!home->Panels().empty()) held = std::make_unique<HeldPanel>(home->Panels().front());
  }
  // Every group goes; the template panel lives on through its reference.
  data.DeleteGroups();
  return held;
}

}  // namespace kestro::app
