#pragma once
// A button with two states (0 inactive, 1 active), each with two faces, slot 0 unselected and slot 1
// selected: an image or four colours (fill, light edge, dark edge, text), a font per state and a text
// per face (line 0 shows with face 0, line 1 with face 1). A push button is selected while the pen is
// down; a toggle button changes its selection at each press. Every change of the selection reaches
// the owner as a button event while the button is enabled. Images, fonts and texts are not owned.
//
// The setters act on the current state only and repaint when what they changed is on the face shown.

#include <cstdint>

#include "kestro/firmware/widget.h"

namespace kestro::firmware {

class CBitmap;
class CDeviceFont;
class CTextString;

class CStateButton : public CWidget {
 public:
  // State 1 (active), not selected, selection visible.
  CStateButton(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height, bool toggle);

  bool HandleEvent(CFirmwareEvent* event) override;
  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
  bool IsButton() const override { return true; }

  void SelectState(int state);
  int GetState() const { return state_; }

  void SetImage(int slot, CBitmap* image);
  void SetColors(int slot, uint8_t fill, uint8_t light, uint8_t dark, uint8_t text);
  // Stores the text with its alignment and offsets for the line and places it: x by the alignment
  // plus dx, y = dy + centred.
  void SetText(int line, CTextString* text, int32_t alignment, int16_t dx, int16_t dy);
  // The grey build's form: no vertical offset, the text always centred vertically.
  void SetText(int line, CTextString* text, int32_t alignment, int16_t dx) { SetText(line, text, alignment, dx, 0); }
  void SetFont(CDeviceFont* font);

  // When the value changes: stores it; a visible selection shows the matching face; with `notify`
  // an enabled button tells its owner (CButtonEvent).
  void SetSelected(bool selected, bool notify);
  bool IsSelected() const { return selected_ != 0; }
  // Off freezes the face shown; on makes it follow the selection again.
  void SetSelectionVisible(bool visible);
  bool IsSelectionVisible() const { return selectionVisible_ != 0; }
  // The face shown (0 or 1).
  int GetShownSlot() const { return shownSlot_; }
  bool IsToggle() const { return toggle_ != 0; }

  CBitmap* GetImage(int slot) const;
  uint8_t GetColor(int slot, int index) const;
  CDeviceFont* GetFont() const { return font_[state_]; }
  CTextString* GetText(int line) const;
  int16_t GetTextX(int line) const;
  int16_t GetTextY(int line) const;

  // A value for the owner (a configuration button's action list, an arrow's direction).
  void SetTag(uint32_t tag) { tag_ = tag; }
  uint32_t GetTag() const { return tag_; }

 protected:
  static int Index(int v) { return v ? 1 : 0; }
  // The face of (state, shown slot) inside the absolute rectangle: image, or fill and edges.
  void DrawStateFace(int16_t left, int16_t top, int16_t right, int16_t bottom);
  // The text of the shown line in the colour of (state, `colourSlot`), clipped.
  void DrawShownText(int colourSlot, int16_t left, int16_t top, int16_t right, int16_t bottom);

  int16_t textX_[2][2] = {};
  int16_t textY_[2][2] = {};
  int16_t dx_[2][2] = {};
  int16_t dy_[2][2] = {};
  int32_t alignment_[2][2] = {};
  uint8_t colors_[2][2][4];
  uint8_t toggle_;
  uint8_t state_ = 1;
  uint8_t selected_ = 0;
  uint8_t selectionVisible_ = 1;
  uint8_t shownSlot_ = 0;
  CBitmap* image_[2][2] = {};
  CDeviceFont* font_[2] = {};
  CTextString* text_[2][2] = {};
  uint32_t tag_ = 0;
};

}  // namespace kestro::firmware
