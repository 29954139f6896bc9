#pragma once
// The dialogs the action pages make actions with: the select-target tree (a new alias that closes
// no cycle), the beep's frequency, volume and duration with a preview, and the timer's start and
// stop halves.

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kestro/panel/sheets/select_target_model.h"

class wxButton;
class wxCheckBox;
class wxSlider;
class wxSpinButton;
class wxTextCtrl;

namespace kestro {
class CDovAction;
class CDovAlias;
}  // namespace kestro

namespace kestro::panel {

class CStateBitmapButton;

// The target tree: texts in device font 1; a click counts on an item only as far as its text
// reaches (the text edge the configuration tree uses).
class CSelectTreeCtrl : public wxTreeCtrl {
 public:
  CSelectTreeCtrl(wxWindow* parent, int id);
  // The item under `at` when `at` lies on its image or text; an invalid item otherwise.
  wxTreeItemId ItemAtText(wxPoint at) const;
};

// "Select a Button, Hard Key or Device..."
class CSelectTargetDlg : public wxDialog {
 public:
  static constexpr int kTreeId = 1058;
  static constexpr int kClearId = 3;
  explicit CSelectTargetDlg(wxWindow* parent);

  void ShowClear(bool show = true) { showClear_ = show; }
  void EnableClear(bool enable = true) { enableClear_ = enable; }
  // Runs the dialog for `source`: a new alias (the caller owns it) or nullptr; `cleared` is set when
  // the dialog was closed with Clear.
  CDovAlias* SelectTarget(const TargetSource& source, bool* cleared = nullptr);

  // What the dialog's controls do, for the handlers and for tests (while it runs).
  CSelectTreeCtrl* Tree() const { return tree_; }
  // Selects the item showing `text` under the root items' path (empty: none).
  bool SelectPath(const std::vector<std::string>& path);
  void PressOk();
  void PressClear();
  wxButton* ClearButton() const { return clear_; }
  // The items' nodes, as the tree shows them.
  const std::vector<TargetNode>& Nodes() const { return nodes_; }

  // The last chosen button and device (program's life; only compared, never dereferenced).
  static const CDovButton* s_lastButton;
  static const CDovDevice* s_lastDevice;

 private:
  const TargetNode* SelectedNode() const;
  bool TakeSelection();
  void Fill();

  TargetSource source_;
  bool showClear_ = false, enableClear_ = false, cleared_ = false;
  const TargetNode* chosen_ = nullptr;
  std::vector<TargetNode> nodes_;
  CSelectTreeCtrl* tree_ = nullptr;
  wxButton* clear_ = nullptr;
};

// The beep: frequency 200..10000 Hz, volume 0..100 %, duration 0..2550 ms.
class CBeepDlg : public wxDialog {
 public:
  static constexpr int kFrequencyFieldId = 1141;
  static constexpr int kDurationFieldId = 1142;
  explicit CBeepDlg(wxWindow* parent);

  wxString m_strTitle;
  unsigned m_nFrequency = 500;
  unsigned m_nDuration = 1000;
  int m_nVolume = 50;

  int DoModal();
  // What the controls do, for the handlers and for tests.
  void OnFrequencyChange();
  void OnDurationChange();
  void OnPreview();
  bool PressOk();
  wxTextCtrl* FrequencyField() const { return frequency_; }
  wxTextCtrl* DurationField() const { return duration_; }
  wxSlider* FrequencySlider() const { return frequencySlider_; }
  wxSlider* VolumeSlider() const { return volumeSlider_; }

 private:
  wxTextCtrl* frequency_ = nullptr;
  wxTextCtrl* duration_ = nullptr;
  wxSlider* frequencySlider_ = nullptr;
  wxSlider* volumeSlider_ = nullptr;
  wxSpinButton* spin_ = nullptr;
  CStateBitmapButton* preview_ = nullptr;
  bool filling_ = false;
};

// The timer: for its start and stop halves (0 start, 1 stop) an action, a time and days.
class CTimerDlg : public wxDialog {
 public:
  explicit CTimerDlg(wxWindow* parent);
  ~CTimerDlg() override;

  wxString m_strTitle;
  TargetSource m_source;
  // The timer's own actions (owned by the timer) and those chosen here (owned by the dialog until
  // the caller takes them with TakeNewAction).
  std::array<CDovAction*, 2> m_pCurAction{};
  std::array<CDovAction*, 2> m_pNewAction{};
  std::array<bool, 2> m_bCleared{};
  std::array<int, 2> m_nHour{};
  std::array<int, 2> m_nMinute{};
  std::array<std::array<bool, 8>, 2> m_bDays{};

  int DoModal();
  CDovAction* TakeNewAction(int slot);
  // The action buttons (1166, 1167): the select-target dialog with Clear.
  void OnAction(int slot);
  // Hooks the select-target dialog for tests: returns the alias, sets `cleared`.
  std::function<CDovAlias*(CSelectTargetDlg& dlg, bool* cleared)> selectTarget;
  bool PressOk();
  wxTextCtrl* HourField(int slot) const { return hour_[static_cast<size_t>(slot)]; }
  wxTextCtrl* MinuteField(int slot) const { return minute_[static_cast<size_t>(slot)]; }
  wxCheckBox* DayBox(int slot, int day) const { return days_[static_cast<size_t>(slot)][static_cast<size_t>(day)]; }
  wxButton* ActionButton(int slot) const { return action_[static_cast<size_t>(slot)]; }

 private:
  void ShowAction(int slot);
  std::array<wxButton*, 2> action_{};
  std::array<wxTextCtrl*, 2> hour_{};
  std::array<wxTextCtrl*, 2> minute_{};
  std::array<std::array<wxCheckBox*, 8>, 2> days_{};
};

}  // namespace kestro::panel
