#pragma once
// CMenuScreen: the drop-down list of a section's devices or groups (device menu "DMenu", macro menu
// "MMenu", the home menu only keeps the list and the selection), also a plain pick list (MOVE, the
// RF/IR settings screen). It tells its receiver what happens with CMenuEvents: 0 the list begins
// to drop, 1 the new list frame is in place, 2 the list rolled up, any other value the record
// offset of the chosen device (a pick list also resends its selection after a scroll).
//
// A receiver may delete the menu while it handles the item event: the menu does nothing after
// sending it.

#include <cstdint>

#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/screens/controller_parts.h"
#include "kestro/screens/menu_items.h"

namespace kestro::firmware {

class CBitmap;
class CStateButton;
class CTextString;
class CTimer;

// The frame that holds the visible item buttons; its touches go to its owner. It fills its area
// only while it is marked drawn, so that it can come and go without repainting.
class CMenuList : public CFrameWidget {
 public:
  CMenuList(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height);
  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
  void SetDrawn(bool drawn);
  bool IsDrawn() const { return m_drawn != 0; }

 private:
  uint8_t m_drawn = 0;
};

class CMenuScreen : public CEventHandler, public IMenuScreen {
 public:
  static constexpr int16_t kItemWidth = 98;
  static constexpr int16_t kItemHeight = 32;
  static constexpr int16_t kListX = 143;
  static constexpr int16_t kListY = 59;
  static constexpr uint32_t kStepPauseMs = 50;
  static constexpr uint32_t kScrollPeriodMs = 100;
  static constexpr int kDropSteps = 6;
  static constexpr uint32_t kUpTag = 0;
  static constexpr uint32_t kDownTag = 1;

  // type: 0 home, 1 device, 2 macro.
  CMenuScreen(CUserInterface& ui, CWidget* parent, int type, bool highlight, bool pickList, int rows);
  ~CMenuScreen() override;
  CMenuScreen(const CMenuScreen&) = delete;
  CMenuScreen& operator=(const CMenuScreen&) = delete;

  bool HandleEvent(CFirmwareEvent* event) override;

  // --- IMenuScreen ---
  void SetListener(CEventHandler* listener) override { SetReceiver(listener); }
  void AddDevice(CRtDevice* device) override { AddDevice(device, nullptr); }
  void SelectDevice(CRtDevice* device) override;
  void Open() override;
  void Show() override;
  void Close() override;
  bool IsOpen() override { return m_open != 0; }
  bool IsDropped() override { return m_dropped != 0; }
  void ShowList() override { Show(); }
  bool TakeKey(CFirmwareEvent* event) override;
  // A touch of the striped panel or of the section's tab: a dropped list rolls up, else it drops.
  void Touch() override;
  bool CanMoveUp() override;
  bool CanMoveDown() override;

  // --- The menu's own operations ---
  void SetReceiver(CEventHandler* receiver) { m_receiver = receiver; }
  CEventHandler* GetReceiver() const { return m_receiver; }
  // Before `before` when it is in the menu, else at the end.
  void AddDevice(CRtDevice* device, CRtDevice* before);
  void RemoveDevice(CRtDevice* device) override;
  void UpdateDevice(CRtDevice* device);
  void Collapse();
  void HighlightSelected(bool on);
  void ScrollUp(int n);
  void ScrollDown(int n);
  void MoveUp() override;
  void MoveDown() override;
  void LabelSoftKeys(bool enable);
  void SaveBackground();

  int GetType() const { return m_type; }
  int GetItemCount() const { return m_items.Count(); }
  CRtDevice* GetItem(int index) const;
  CRtDevice* GetSelected() const;
  int GetFirstVisible() const { return m_firstVisible; }
  int GetRowsShown() const { return m_rowsShown; }
  CMenuList* GetListFrame() const { return m_list; }
  CStateButton* GetItemButton(int index) const;
  bool IsPickList() const { return m_pickList != 0; }
  bool IsHighlighting() const { return m_highlight != 0; }
  bool IsScrollingUp() const { return m_scrollingUp != 0; }
  bool IsScrollingDown() const { return m_scrollingDown != 0; }
  int16_t GetX() const { return m_x; }
  int16_t GetY() const { return m_y; }

  // --- IMenuScreen: changes of the list (ADD, DEL, MOVE) ---
  void InsertDevice(CRtDevice* device, CRtDevice* before) override { AddDevice(device, before); }
  std::vector<CRtDevice*> GetDeviceOrder() override {
    std::vector<CRtDevice*> order;
    for (int i = 0; i < m_items.Count(); ++i) order.push_back(m_items.GetDevice(i));
    return order;
  }

 private:
  CStateButton* MakeButton(CRtDevice* device);
  void SetButtonName(CStateButton* button, CRtDevice* device);
  int VisibleRows() const;
  void DetachVisible();
  void AttachVisible(int16_t originX, int16_t originY);
  void DropAnimation(int rows);
  // Moves the visible window by `delta` items (negative: up).
  void MoveWindow(int delta);
  void SwapWithNext(int index);
  void RollUpAnimation();
  void Send(uint32_t value);
  void Reopen();

  CUserInterface& m_ui;
  CWidget* m_parent;
  CMenuList* m_list = nullptr;
  CTextString* m_upText = nullptr;
  CTextString* m_downText = nullptr;
  CTimer* m_timer = nullptr;
  CStateButton* m_highlighted = nullptr;
  uint8_t m_open = 0;
  uint8_t m_dropped = 0;
  int m_type;
  uint8_t m_scrollingUp = 0;
  uint8_t m_scrollingDown = 0;
  int32_t m_alignment;
  int16_t m_offset;
  CMenuItems m_items;
  int m_firstVisible = 0;
  CEventHandler* m_receiver = nullptr;
  uint8_t m_highlight;
  uint8_t m_pickList;
  CBitmap* m_blank = nullptr;
  CBitmap* m_image = nullptr;
  int16_t m_x = 0;
  int16_t m_y = 0;
  int m_rows;
  int m_rowsShown = 0;
};

}  // namespace kestro::firmware
