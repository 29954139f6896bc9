#pragma once
// CGreyMenuScreen: the grey build's drop-down list of a section's devices or groups. A header at the
// top of the screen names the current device in a black bar; below it a framed box drops down with
// up to six device buttons, which two arrow buttons at the screen's corners slide by six. A tap on a
// device tells the listener with a menu event (kind 10): 0 the list begins to drop, 1 it is attached
// and being painted, 2 it has been pulled up, any other value the chosen device's handle (its
// record offset; also sent after each scroll of a persistent menu for the current device).
//
// A persistent menu (MOVE mode) keeps its list dropped after a choice, shows the current device
// inverted and moves it up and down the list.
//
// A listener may delete the menu while it handles a device value: the menu does nothing after it.

#include <cstdint>
#include <vector>

#include "kestro/emugrey/grey_controller_parts.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/screens/menu_items.h"

namespace kestro::firmware {

class CBitmap;
class CFramedBox;
class CStateButton;
class CTimer;

// The header: a white band, a band of the fill value and, while the list is dropped, the outline
// that joins it to the box.
class CGreyMenuList : public CFrameWidget {
 public:
  explicit CGreyMenuList(bool typed);
  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
  // Repaints the header when the flag changes.
  void SetOutlined(bool outlined);
  bool IsOutlined() const { return m_outlined != 0; }

 private:
  uint8_t m_typed;
  uint8_t m_outlined = 0;
};

class CGreyMenuScreen : public CEventHandler, public IMenuScreen {
 public:
  static constexpr int kRows = 6;
  static constexpr int16_t kWidth = 91;
  static constexpr int16_t kHeaderHeight = 68;
  static constexpr int16_t kBoxHeight = 228;
  static constexpr int16_t kButtonWidth = 86;
  static constexpr int16_t kButtonHeight = 27;
  static constexpr int16_t kRowPitch = 36;
  static constexpr int16_t kSlide = 10;
  static constexpr uint32_t kRepeatMs = 200;
  static constexpr uint32_t kUpId = 0;
  static constexpr uint32_t kDownId = 1;

  // type: 0 home, 1 device, 2 macro.
  CGreyMenuScreen(CWidget* root, int type, bool showCurrent, bool persistent);
  ~CGreyMenuScreen() override;
  CGreyMenuScreen(const CGreyMenuScreen&) = delete;
  CGreyMenuScreen& operator=(const CGreyMenuScreen&) = delete;

  bool HandleEvent(CFirmwareEvent* event) override;

  // --- IMenuScreen ---
  void SetListener(CEventHandler* listener) override { m_listener = listener; }
  void AddDevice(CRtDevice* device) override { AddDevice(device, nullptr); }
  void SelectDevice(CRtDevice* device) override;
  void Open() override;
  void Show() override;
  void Close() override;
  bool IsOpen() override { return m_open != 0; }
  bool IsDropped() override { return m_dropped != 0; }
  void ShowList() override { Show(); }
  // Hard keys 0 and 1 while the list is dropped: pressed highlights the current device, released
  // ends the highlight.
  bool TakeKey(CFirmwareEvent* event) override;
  // A touch of the section's tab: a dropped list is pulled up, else it drops.
  void Touch() override;
  bool CanMoveUp() override;
  bool CanMoveDown() override;

  // --- The menu's own operations ---
  // In front of the following device's button, or at the end.
  void AddDevice(CRtDevice* device, CRtDevice* following);
  void InsertDevice(CRtDevice* device, CRtDevice* before) override { AddDevice(device, before); }
  void RemoveDevice(CRtDevice* device) override;
  void UpdateDeviceName(CRtDevice* device) override;
  void MoveUp() override;
  void MoveDown() override;
  std::vector<CRtDevice*> GetDeviceOrder() override {
    std::vector<CRtDevice*> order;
    for (int i = 0; i < m_items.Count(); ++i) order.push_back(m_items.GetDevice(i));
    return order;
  }
  void HighlightCurrent(bool on);
  void Hide();
  void ScrollUp(int rows);
  void ScrollDown(int rows);
  void UpdateArrows(bool show);
  void SaveBackground();

  CEventHandler* GetListener() const { return m_listener; }
  int GetType() const { return m_type; }
  int16_t GetX() const { return m_x; }
  int GetCount() const { return m_items.Count(); }
  int GetFirstShown() const { return m_first; }
  CRtDevice* GetCurrent() const { return m_items.GetCurrentDevice(); }
  CStateButton* GetButton(int index) const { return m_items.GetButton(index); }
  CRtDevice* GetDevice(int index) const { return m_items.GetDevice(index); }
  CGreyMenuList* GetHeader() const { return m_header; }
  CFramedBox* GetBox() const { return m_box; }
  CStateButton* GetUpArrow() const { return m_up; }
  CStateButton* GetDownArrow() const { return m_down; }
  CTimer* GetRepeatTimer() const { return m_timer; }
  bool IsUpRepeating() const { return m_upRepeat != 0; }
  bool IsDownRepeating() const { return m_downRepeat != 0; }

 private:
  int ShownCount() const { return m_items.Count() < kRows ? m_items.Count() : kRows; }
  CStateButton* MakeButton(CRtDevice* device);
  void SetButtonName(CStateButton* button, CRtDevice* device);
  void DrawNameBar();
  void Reopen();
  void PlaceArrow(CStateButton* arrow, bool show, int16_t y);
  void Exchange(int upper);
  void Send(uint32_t value);

  CWidget* m_root;
  int m_type;
  uint8_t m_showCurrent;
  uint8_t m_persistent;
  uint8_t m_open = 0;
  uint8_t m_dropped = 0;
  uint8_t m_upRepeat = 0;
  uint8_t m_downRepeat = 0;
  int16_t m_x;
  int32_t m_alignment;
  int16_t m_offset;
  CEventHandler* m_listener = nullptr;
  CGreyMenuList* m_header = nullptr;
  CFramedBox* m_box = nullptr;
  CStateButton* m_up = nullptr;
  CStateButton* m_down = nullptr;
  CBitmap* m_arrowImages[4] = {};
  CTimer* m_timer = nullptr;
  CMenuItems m_items;
  int m_first = 0;
  CStateButton* m_highlighted = nullptr;
  CBitmap* m_blank = nullptr;
};

}  // namespace kestro::firmware
