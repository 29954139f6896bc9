#pragma once
// The editor's application state that does not depend on windows: settings, palette, current model.
// It answers the configuration model's questions (IModelContext); the application object owns one
// and installs it as the model's host.

#include <functional>
#include <string>

#include "kestro/app/current_model.h"
#include "kestro/app/palette.h"
#include "kestro/app/settings.h"
#include "kestro/model/model_context.h"

namespace kestro::app {

class EditorCore : public IModelContext {
 public:
  explicit EditorCore(app::CurrentModel::Services services);

  EditorSettings& settings() { return settings_; }
  const EditorSettings& settings() const { return settings_; }
  EditorPalette& palette() { return palette_; }
  const EditorPalette& palette() const { return palette_; }
  app::CurrentModel& model() { return model_; }
  const app::CurrentModel& model() const { return model_; }

  // Palette answers for the current model (CEditorApp::ColorToIndex and its siblings).
  int GetPaletteSize() const { return EditorPalette::GetPaletteSize(model_.IsColorModel()); }
  uint32_t GetPaletteColor(int index) const { return palette_.GetPaletteColor(index, model_.IsColorModel()); }

  // The horizontal grid limit: the current model's panel height, or the tallest panel of the table
  // while no real model is current (at start-up the model is not known yet).
  int HorizontalGridLimit() const;

  // Shown by OfferGreyConversion: the colour-conversion dialog, set by the program.
  std::function<void()> greyConversionDialog;

  // ---- IModelContext ----
  const CDeviceModelTable& ModelTable() const override { return model_.table(); }
  int CurrentModelRow() const override { return model_.modelRow() < 0 ? 0 : model_.modelRow(); }
  int ReadingModelRow() const override { return model_.IsLoadModelKnown() ? model_.loadModelRow() : -1; }
  int ColorToIndex(uint32_t colour) const override;
  int PaletteIndexToGrey(int index) const override { return palette_.PaletteIndexToGrey(index); }
  int GreyLevelColour(int level) const override { return palette_.GreyLevelColour(level); }
  bool IsDeveloper() const override { return settings_.developer; }
  uint32_t MemoryLimit() const override { return model_.memoryLimit(); }
  int TargetModelRow() const override { return model_.targetModelRow(); }
  int FontCount() const override { return static_cast<int>(settings_.fonts.size()); }
  CDovPanel* MacroTemplatePanel() const override;
  bool MatchModelToFile(uint32_t formatId) override { return model_.MatchModelToFile(formatId); }
  void SetLoadModel(int32_t modelId) override { model_.SetLoadModel(modelId); }
  bool OffersConversion() const override { return model_.offerConversion(); }
  void OfferGreyConversion() override {
    if (greyConversionDialog) greyConversionDialog();
  }
  void ClearGreyPreview() override { palette_.greyPreview = false; }
  bool ShowsGreyPreview() const override { return palette_.greyPreview; }

 private:
  EditorSettings settings_;
  EditorPalette palette_;
  app::CurrentModel model_;
};

}  // namespace kestro::app
