/*
 * Answers questions that depend on both the model and other parts of the editor, such as the
 * palette, by asking the current model each time instead of keeping copies.
 */
#include "kestro/app/editor_core.h"

#include <algorithm>

namespace kestro::app {

EditorCore::EditorCore(app::CurrentModel::Services services) : model_(std::move(services)) {}

int EditorCore::HorizontalGridLimit() const {
  // Until a known model is chosen, the tallest screen in the table sets the limit.
  if (model_.modelRow() > 0) return model_.GetScreenHeight();
  int tallest = 0;
  for (int r = 0; r < model_.table().GetModelCount(); ++r)
    tallest = std::max(tallest, static_cast<int>(model_.table().GetModels()[r].screenHeight));
  return tallest;
}

int EditorCore::ColorToIndex(uint32_t colour) const {
  return palette_.ColorToIndex(colour, !model_.UsesColourMapping());
}

CDovPanel* EditorCore::MacroTemplatePanel() const {
  const ITemplatePanel* t = model_.macroTemplateToWrite();
  return t ? t->panel() : nullptr;
}

}  // namespace kestro::app
