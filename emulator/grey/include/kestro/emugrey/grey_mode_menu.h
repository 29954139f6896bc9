#pragma once
// CGreyModeMenu: the grey build's mode menu. A framed column (78,0) 81 x 293 drops down over the
// middle of the screen with a button per mode the section offers, the current mode's button sliding
// to its place, and rolls up after a choice; while a mode other than USE is current its name stands
// in the indicator (90,39)-(149,62) of the top area. Choosing sends the owner a mode event.
//
// The mode may hold values without a button ("none", -1, and 9, TRY): they select no button and
// draw no indicator of their own.

#include <cstdint>

#include "kestro/emugrey/grey_controller_parts.h"

namespace kestro::firmware {

class CBitmap;
class CFramedBox;
class CStateButton;
class CTextString;

class CGreyModeMenu : public CEventHandler, public IGreyModeMenu {
 public:
  static constexpr int kButtons = 9;  // modes 0..8
  static constexpr int kPlaces = 7;
  static constexpr int kSections = 3;
  static constexpr int16_t kBoxX = 78;
  static constexpr int16_t kBoxWidth = 81;
  static constexpr int16_t kBoxHeight = 293;
  static constexpr int16_t kButtonX = 10;
  static constexpr int16_t kButtonWidth = 64;
  static constexpr int16_t kButtonHeight = 28;
  static constexpr int16_t kIndicatorX = 90;
  static constexpr int16_t kIndicatorY = 39;
  static constexpr int16_t kSaveX = 88;
  static constexpr int16_t kSaveWidth = 64;
  static constexpr int16_t kSaveHeight = 24;
  // The offer table: the modes of each section, top down (-1 an empty place).
  static const int kOffer[kSections][kPlaces];
  static int16_t PlaceY(int place) { return static_cast<int16_t>(37 + 36 * place); }

  // `owner` receives the mode events (the controller).
  CGreyModeMenu(CWidget* parent, CEventHandler* owner);
  ~CGreyModeMenu() override;
  CGreyModeMenu(const CGreyModeMenu&) = delete;
  CGreyModeMenu& operator=(const CGreyModeMenu&) = delete;

  bool HandleEvent(CFirmwareEvent* event) override;

  // --- IGreyModeMenu ---
  bool IsOpen() override { return m_open != 0; }
  void ShowList(int section) override { Open(section); }
  void CloseList() override { Close(); }
  void HideIndicator() override { EraseIndicator(); }
  void SelectMode(int mode) override;
  void SetMode(int mode) override { m_mode = mode; }
  int GetMode() override { return m_mode; }
  void DrawIndicator(const CTextString* text) override { DrawIndicator(text, text != nullptr); }
  void SaveIndicatorArea() override { SaveIndicatorBackground(); }
  void RestoreIndicatorArea() override;
  bool HasModeBar() override { return false; }
  void RedrawModeBar() override {}
  bool IsIndicatorOverCentre() override { return m_indicatorShown != 0; }
  void IndicatorCovered() override;

  // --- The menu's own operations ---
  void Open(int section);
  void Close();
  void DrawIndicator(const CTextString* text, bool force);
  void EraseIndicator();
  void SaveIndicatorBackground();
  bool IsIndicatorDrawn() const { return m_drawn != 0; }
  // The button of a mode 0..8 (null for any other value).
  CStateButton* GetModeButton(int mode) const;
  const CTextString* GetModeText(int mode) const;
  // The place of the mode in the section's list, -1 when the section does not offer it.
  int GetPlace(int section, int mode) const;
  // The section's buttons top down (null past the last).
  CStateButton* GetListButton(int section, int place) const;
  CFramedBox* GetBox() const { return m_box; }

 private:
  void DrawName(const CTextString& text);

  CWidget* m_parent;
  CEventHandler* m_owner;
  CFramedBox* m_box = nullptr;
  CStateButton* m_buttons[kButtons] = {};
  CTextString* m_texts[kButtons] = {};
  CBitmap* m_image0 = nullptr;
  CBitmap* m_image1 = nullptr;
  int m_mode = 0;
  uint8_t m_drawn = 0;
  uint8_t m_indicatorShown = 0;
  uint8_t m_open = 0;
  int m_section = -1;
  CStateButton* m_lists[kSections][kPlaces] = {};
  int8_t m_reverse[kSections][kButtons] = {};
  CBitmap* m_saveImage = nullptr;
  CBitmap* m_blank = nullptr;
};

}  // namespace kestro::firmware
