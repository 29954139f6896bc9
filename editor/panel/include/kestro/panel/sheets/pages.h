#pragma once
// The property pages. Each keeps its values in public members that the sheet's opener fills before
// the sheet runs and reads on Apply and OK; the pages never touch the model.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestro/gui/mouse_hold.h"
#include "kestro/panel/sheets/action_list_model.h"
#include "kestro/panel/sheets/dial_model.h"
#include "kestro/panel/sheets/hard_key_model.h"
#include "kestro/panel/sheets/select_target_model.h"
#include "kestro/panel/sheets/page_rules.h"
#include "kestro/panel/sheets/property_sheet.h"

class wxCommandEvent;

namespace kestro {
class CDovActionList;
class CDovAlias;
class CDovBeep;
class CDovBitmap;
class CDovButton;
class CDovDevice;
class CDovJump;
class CDovPanel;
class CDovTimerAction;
namespace app {
class CDelayDlg;
class CJumpDlg;
}  // namespace app
}  // namespace kestro

namespace kestro::panel {

class CActionListBox;
class CBeepDlg;
class CColorStatic;
class CDialControl;
class CSelectTargetDlg;
class CStateBitmapButton;
class CTestIRButton;
class CTimerDlg;

// "Colors" (274): the background and text colours of a button's four states, or of one frame.
class CColorProp : public CPropertyPage {
 public:
  CColorProp();
  // Swatches 1007, 1006, 1005, 1004, bound when the page is first shown.
  std::array<CColorStatic*, 4> m_swatches{};
  // [active][selected] palette indices.
  int m_nBackIndex[2][2] = {{0, 0}, {0, 0}};
  int m_nTextIndex[2][2] = {{0, 0}, {0, 0}};
  bool m_bFrameMode = false;
  int m_nFrameBackIndex = 0;
  int m_nFrameTextIndex = 0;

  // CPM_CHOSEN from swatch `id`.
  void OnColourChosen(int id);
  CColorStatic* Swatch(int id) const;

 protected:
  wxWindow* CreatePageWindow(wxWindow* parent) override;
  void OnInitDialog() override;
};

// "Properties" (275): name, label font, position, size and button ID.
class CGeneralProp : public CPropertyPage {
 public:
  CGeneralProp();
  std::string m_strName;  // Windows-1252
  std::string m_strId;
  int m_nHeight = 0, m_nWidth = 0, m_nX = 0, m_nY = 0;
  int m_nFont = -1;
  FontMaps m_fonts;
  bool m_bSizeEnabled = true;
  bool m_bHideId = false;
  // The opener's check of a new width and height: "" when the element may take them, else why not
  // (the page then stays open on the width field).
  std::function<std::string(int width, int height)> m_checkSize;

  void OnName();
  // Enables or disables the width and height fields after m_bSizeEnabled.
  void EnableSize();

 protected:
  void DoDataExchange() override;
  void OnInitDialog() override;
  void OnShowWindow(bool shown) override;
  bool OnKillActive() override;
};

// The older pages the frame and panel sheet keeps but never shows.
class CSizeProp : public CPropertyPage {
 public:
  CSizeProp() : CPropertyPage("IDD_174") {}
  int m_nHeight = 0, m_nWidth = 0, m_nX = 0, m_nY = 0;
  bool m_bSizeEnabled = true;
};

class CNamesProp : public CPropertyPage {
 public:
  CNamesProp() : CPropertyPage("IDD_177") {}
  std::string m_strId;
};

class CLabelsProp : public CPropertyPage {
 public:
  CLabelsProp() : CPropertyPage("IDD_146") {}
  std::string m_strName;
  int m_nFont = -1;
  FontMaps m_fonts;
};

// The configuration page (175): the configuration-wide flags and the version string.
class CSysProp : public CPropertyPage {
 public:
  CSysProp();
  int m_bFactoryDefault = 0;
  int m_bWriteProtected = 0;
  int m_bHomeWriteProtected = 0;
  std::string m_strVersion;

 protected:
  void DoDataExchange() override;
  void OnInitDialog() override;
};

// "Icons" (144): up to four device bitmaps of an object. Modes: 0 a frame's background, 1 the home
// icon, 2 the scroll-arrow icons, 3 the four state bitmaps of a button or the icons of a device.
class CIconsProp : public CPropertyPage {
 public:
  explicit CIconsProp(int mode);
  ~CIconsProp() override;

  // Slot k = 2 x active + selected. The opener puts bitmaps here without handing over references.
  std::array<CDovBitmap*, 4> m_pBitmap{};
  int m_nRequiredWidth = -1;
  int m_nRequiredHeight = -1;
  // The opener's check of a loaded picture's width and height: "" when it may be taken, else why not
  // (the slot then stays as it was).
  std::function<std::string(int width, int height)> m_checkBitmapSize;
  int m_nMode;

  void LoadSlot(int slot);
  void SaveSlot(int slot);
  void ClearSlot(int slot);
  void ShowFullSize(int slot);
  // Loads `path` into `slot` as LoadSlot does after its file dialog (tests drive it directly).
  bool LoadSlotFrom(int slot, const std::string& path);
  // Writes the slot's bitmap to `path`; false when nothing was written.
  bool SaveSlotTo(int slot, const std::string& path);
  bool HoldsReferences() const { return holdsReferences_; }
  bool IsReduced(int slot) const { return reduced_[static_cast<size_t>(slot)]; }
  bool HasPreview() const { return preview_ != nullptr; }
  // The full-size view while the button is held on a reduced icon, or null.
  wxWindow* Preview() const { return preview_; }
  wxWindow* SlotWindow(int slot) const { return slots_[static_cast<size_t>(slot)]; }
  int SlotCount() const { return IconSlotCount(m_nMode); }

 protected:
  void OnInitDialog() override;
  void OnCancel() override;

 private:
  void PaintSlot(int slot);
  // Whether the slot is drawn reduced (its label shows then), and a repaint.
  void UpdateSlot(int slot);
  void ContextMenu(int slot, wxPoint at);
  void ReleaseAll();
  // Ends the full-size view.
  void EndPreview();
  std::array<wxWindow*, 4> slots_{};
  // The mouse held on a slot while its full-size view shows.
  std::array<std::unique_ptr<gui::MouseHold>, 4> holds_;
  std::array<bool, 4> reduced_{};
  bool holdsReferences_ = false;
  int lastSlot_ = -1;
  wxWindow* preview_ = nullptr;
};

// The last beep values a page class opens its next beep dialog with.
struct BeepValues {
  unsigned frequency = 500;
  unsigned duration = 1000;
  int volume = 50;
};

// What the action page and the hard keys page share: one action list edited in place with a button
// per action kind (Alias, Delay, Set IR, Beep, Timer, Jump, Delete), edits on double-click, Delete,
// Ctrl+Up, Ctrl+Down and dragging, and on models without jump actions the list's trailing jump
// target in the "Jump:" list.
class CActionListPage : public CPropertyPage {
 public:
  // The controls' ids: the seven buttons in the order above, the list, the jump list and its label.
  struct Ids {
    std::array<int, 7> buttons;
    int list;
    int combo;
    int comboLabel;
  };
  CActionListPage(std::string resource, const Ids& ids, BeepValues* beep);

  int m_nSourceKind = 0;
  CDovDevice* m_pDevice = nullptr;
  CDovPanel* m_pPanel = nullptr;
  CDovButton* m_pElement = nullptr;

  std::array<CStateBitmapButton*, 7> m_buttons{};
  CActionListBox* m_list = nullptr;
  int m_nMaxTextWidth = 0;

  void OnAlias();
  void OnDelay();
  void OnSetIR();
  void OnBeep() { EditBeep(nullptr, -1); }
  void OnTimer() { EditTimer(nullptr, -1); }
  void OnJump() { EditJump(nullptr, -1); }
  void OnDelete();
  void OnListSelChange();
  void OnListDblClk();
  void OnJumpTargetChange();
  void UpdateButtons();
  // With a text: widens the extent to it; without: recomputes it over all entries.
  void UpdateExtent(const std::string* text = nullptr);
  // A key pressed on the page: true when it was taken (Ctrl+Up, Ctrl+Down, any Ctrl key, Del).
  bool HandleKey(int keyCode, bool ctrl);
  // The IR code dialog over `edited` (nullptr: a new code); a test held on the page ends first.
  CDovIRCode* EditIRCode(CDovIRCode* edited);
  // Ends a held "Test IR" of the page (the action page has one).
  virtual void LetGoOfTest() {}
  void EditBeep(CDovBeep* beep, int index);
  void EditTimer(CDovTimerAction* timer, int index);
  void EditJump(CDovJump* jump, int index);

  const ActionListModel& Model() const { return model_; }
  TargetSource Source() const { return TargetSource{m_nSourceKind, m_pDevice, SourceKey(), m_pElement}; }
  // The dialogs the buttons open, for tests: each gets the dialog ready to run and returns its result.
  std::function<CDovAlias*(CSelectTargetDlg& dlg)> runSelectTarget;
  std::function<int(CBeepDlg& dlg)> runBeep;
  std::function<int(CTimerDlg& dlg)> runTimer;
  std::function<int(app::CJumpDlg& dlg)> runJump;
  std::function<int(app::CDelayDlg& dlg)> runDelay;

 protected:
  // The list being edited and the key named in the source.
  virtual CDovActionList* EditedList() const = 0;
  virtual int SourceKey() const = 0;
  // Puts the buttons and the list into the page's layout.
  void AttachListControls(wxWindow* page);
  // The buttons' icons, the jump list or the Jump button, and the handlers.
  void InitListControls();
  // Refills the jump list and the list box from the edited list.
  void ShowList();
  bool m_bDeleteRecomputesExtent = true;

 private:
  void Changed(bool modified = true);
  int TextWidth(const std::string& text) const;
  Ids ids_;
  BeepValues* beep_;
  ActionListModel model_;
  std::vector<JumpComboEntry> jumps_;
};

// "Action" (157): the action list of a button, or the own list of a device or macro group. The
// opener gives a copy and applies it on OK and Apply.
class CActionProp : public CActionListPage {
 public:
  CActionProp();
  // The owner of the list: kind 2 a button, 6 a device or macro group.
  int m_nKey = 0;
  bool m_bShowKeyName = false;
  bool m_bMacroGroup = false;
  std::string m_strKeyName;
  CDovActionList* m_pActionList = nullptr;
  // Tests the selected entry's IR code (1235).
  CTestIRButton* m_testButton = nullptr;

  static BeepValues s_beep;

 protected:
  wxWindow* CreatePageWindow(wxWindow* parent) override;
  void OnInitDialog() override;
  CDovActionList* EditedList() const override { return m_pActionList; }
  int SourceKey() const override { return m_nKey; }
  void LetGoOfTest() override;
};

// "Hard Keys" (319): the action lists of a group's hard keys, picked on the remote's picture; the
// current key's list is edited as on the action page. The opener gives copies of the key lists.
class CHardkeysProp : public CActionListPage {
 public:
  CHardkeysProp();
  bool m_bMacroGroup = false;
  // The stored label of each key (empty: the model's key name applies) and each key's list.
  std::array<std::string, 16> m_strKeyLabels{};
  std::array<CDovActionList*, 16> m_pKeyLists{};
  int m_nContext = 0;
  int m_nModelId = 0;
  int m_nLayout = 0;
  int m_nCurrentKey = 2;
  // The key buttons (1334..1349): bitmap buttons over the picture, or plain buttons with the key
  // names where the layout has no picture.
  std::array<wxWindow*, 16> m_keyButtons{};

  // The layout of the model id; false (layout 0) when none has it.
  bool SelectLayout(int modelId);
  void SelectKey(int key);
  void OnRenameKey();
  // The pointer moved over the page: after a paint, the current key takes the focus.
  void PointerMoved();
  const HardKeyLayout& Layout() const;

  static BeepValues s_beep;

 protected:
  wxWindow* CreatePageWindow(wxWindow* parent) override;
  void OnInitDialog() override;
  CDovActionList* EditedList() const override;
  int SourceKey() const override { return m_nCurrentKey; }

 private:
  void ShowKey();
  void PlaceKeys();
  wxWindow* keyArea_ = nullptr;
  bool focusPending_ = false;
};

// "RF" (316): IR or the RF extender, and for RF the channel (1..4, one for the configuration) and
// the group's ID (1..16) on two dials. IR leaves both 0.
class CRFProp : public CPropertyPage {
 public:
  CRFProp();
  CDialControl* m_channelDial = nullptr;  // 1245
  CDialControl* m_idDial = nullptr;       // 1246
  int m_nChannel = 0;
  int m_nId = 0;
  // A click on "IR enabled" (1243) or "RF enabled" (1244).
  void OnModeChange();
  // A dial was turned.
  void OnHScroll();

 protected:
  wxWindow* CreatePageWindow(wxWindow* parent) override;
  void OnInitDialog() override;

 private:
  void ShowState();
  RfPageState state_;
};


}  // namespace kestro::panel
