#pragma once
// CModeMenu: the mode indicator in the navigation screen's mode tab ("ModeActive" at (89, 28) with
// the mode's name) and the strip that unrolls below it with one button per mode the section
// offers. Choosing a mode sends a CModeEvent to the navigation screen, which forwards it to the
// controller; the controller switches the mode and closes the strip.

#include <cstdint>

#include "kestro/screens/controller_parts.h"

namespace kestro::firmware {

class CBitmap;
class CMenuList;
class CStateButton;
class CTextString;

class CModeMenu : public CEventHandler, public IModeMenu {
 public:
  static constexpr int kModes = 10;
  static constexpr int kSlots = 8;
  static constexpr int kSections = 3;
  static constexpr int16_t kStripX = 84;
  static constexpr int16_t kStripWidth = 71;
  static constexpr int16_t kStripHeight = 296;
  static constexpr int16_t kIndicatorX = 89;
  static constexpr int16_t kIndicatorY = 28;
  static constexpr int16_t kButtonWidth = 60;
  static constexpr int16_t kButtonHeight = 25;
  static constexpr int16_t kSlotX = 5;
  // The y of a slot within the strip: 28, 61, 95, 128, 162, 195, 229, 262.
  static int16_t SlotY(int slot) { return static_cast<int16_t>(kIndicatorY + slot * 268 / kSlots); }

  CModeMenu(CUserInterface& ui, CWidget* parent);
  ~CModeMenu() override;
  CModeMenu(const CModeMenu&) = delete;
  CModeMenu& operator=(const CModeMenu&) = delete;

  bool HandleEvent(CFirmwareEvent* event) override;

  // --- IModeMenu ---
  bool IsOpen() override { return m_open != 0; }
  void ShowList(int section) override { Open(section); }
  void CloseList() override { Close(); }
  void HideIndicator() override;
  void SelectMode(int mode) override;
  void SetMode(int mode) override { m_mode = mode; }
  int GetMode() override { return m_mode; }
  // A given text is drawn at once; without one the current mode's name follows the indicator rules.
  void DrawIndicator(const CTextString* text) override { DrawIndicator(text, text != nullptr); }
  // Outside USE the name is drawn forced, so that it replaces a text shown in its place; in USE the
  // tab keeps no indicator.
  void RedrawIndicator() override { DrawIndicator(nullptr, m_mode != 0); }
  void SaveIndicatorArea() override { SaveIndicatorBackground(); }
  void RestoreIndicatorArea() override;
  bool HasModeBar() override { return false; }
  void RedrawModeBar() override {}

  // --- The menu's own operations ---
  void Open(int section);
  void Close();
  void DrawIndicator(const CTextString* text, bool force);
  void SaveIndicatorBackground();
  bool IsIndicatorDrawn() const { return m_drawn != 0; }
  CStateButton* GetModeButton(int mode) const;
  // The slot of the mode in the section, -1 when the section does not offer it.
  int GetSlot(int section, int mode) const;
  CMenuList* GetStrip() const { return m_strip; }
  const CTextString* GetModeName(int mode) const;

 private:
  void DrawName(const CTextString& text, int16_t height, int16_t clipLeft, int16_t clipRight);

  CUserInterface& m_ui;
  CWidget* m_parent;
  CMenuList* m_strip = nullptr;
  CStateButton* m_buttons[kModes] = {};
  CTextString* m_names[kModes] = {};
  CBitmap* m_inactiveImage = nullptr;
  CBitmap* m_activeImage = nullptr;
  int m_mode = 0;
  uint8_t m_drawn = 0;
  uint8_t m_open = 0;
  int m_section = -1;
  CStateButton* m_slotButtons[kSections][kSlots] = {};
  int16_t m_slotOfMode[kSections][kModes] = {};
  CBitmap* m_saveImage = nullptr;
  CBitmap* m_blank = nullptr;
};

}  // namespace kestro::firmware
