#pragma once
// The frame widget of one configuration page: white, with the page's name (owned), the record
// reference the configuration store gives it and a hidden flag. The store builds one per page with
// its frames and buttons as children.

#include <cstdint>

#include "kestro/firmware/widgets/frame_widget.h"

namespace kestro::firmware {

class CPlainPanel : public CFrameWidget {
 public:
  // How a page's texts and widget tree are freed. The configuration store installs its own
  // routines (its texts own their characters, and its frames and buttons own their images and
  // texts); by default the name view is deleted and the children go with the widget base.
  using TextRelease = void (*)(CTextString* text);
  // Frees the images and texts of the frame's children and its own, and the children; the frame
  // itself too when `deleteFrame` is set.
  using TreeRelease = void (*)(CWidget* frame, bool deleteFrame);
  static void SetReleaseRoutines(TextRelease text, TreeRelease tree);

  CPlainPanel(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height);
  ~CPlainPanel() override;

  void SetRecordOffset(uint32_t offset) { recordOffset_ = offset; }
  uint32_t GetRecordOffset() const { return recordOffset_; }
  // Takes the name (the panel frees it); an earlier name is freed.
  void SetName(CTextString* name);
  CTextString* GetName() const { return name_; }
  void SetHidden(bool hidden) { hidden_ = hidden ? 1 : 0; }
  bool IsHidden() const { return hidden_ != 0; }

 private:
  uint32_t recordOffset_ = 0;
  CTextString* name_ = nullptr;
  uint8_t hidden_ = 0;
};

}  // namespace kestro::firmware
