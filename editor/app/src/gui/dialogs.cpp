/*
 * Builds four windows: the dialog that picks a family for a new configuration, the splash screen,
 * the about box and the box shown while an IR code is learned. The family dialog reads its member
 * fields when ShowModal first runs, so the caller fills them in beforehand and afterwards reads
 * selectedFamily along with the modal result. Its lists, tabs and handlers all work on that one
 * index into families. The splash runs without a modal loop and ends itself by timer, click or
 * close request, then wakes the idle pass that brings up the main window. The IR box ends either
 * through PostLearnDone or through a cancel, whichever comes first.
 */
#include "kestro/app/gui/dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

#include "kestro/app/gui/art.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/app/version.h"
#include "kestro/platform/held_clock.h"

namespace kestro::app {

namespace {
// How often the splash screen looks at a clock held by a test.
constexpr int kHeldClockPollMs = 10;
}  // namespace

// ---- CNewConfigDlg ----

CNewConfigDlg::CNewConfigDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Create a new configuration file...", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {}

int CNewConfigDlg::ShowModal() {
  Init();
  return wxDialog::ShowModal();
}

// Runs its body once per dialog object. Tab names, image list and allowCancel are read here, so
// changing them after the first ShowModal has no effect on the controls.
void CNewConfigDlg::Init() {
  if (initialised_) return;
  initialised_ = true;
  SetTitle(caption);

  auto* top = new wxBoxSizer(wxVERTICAL);
  tabs_ = new wxNotebook(this, 1237);
  for (const std::string& name : tabNames) {
    auto* page = new wxPanel(tabs_);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    // Tab labels are label texts: a doubled ampersand shows as one.
    tabs_->AddPage(page, WxText(name));
  }
  top->Add(tabs_, 1, wxEXPAND | wxALL, 8);

  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  check_ = new wxCheckBox(this, 1238, "Show this dialog at startup");
  // A defaultType of -1 means no family is remembered and the dialog is to appear at startup,
  // hence the tick.
  check_->SetValue(defaultType == -1);
  bottom->Add(check_, 1, wxALIGN_CENTER_VERTICAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  cancelButton_ = cancel;
  bottom->Add(ok, 0, wxLEFT, 8);
  bottom->Add(cancel, 0, wxLEFT, 8);
  // Hidden rather than left out, so cancelButton_ points to a real button in both cases.
  if (!allowCancel) cancel->Hide();
  ok->SetDefault();
  top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizer(top);

  // An index out of range falls back to 0, also when families is empty, so a selectedFamily of 0
  // does not prove that a family exists.
  if (selectedFamily < 0 || selectedFamily >= static_cast<int>(families.size())) selectedFamily = 0;
  const int tab = families.empty() ? 0 : families[selectedFamily].tab;
  // This must come before the page-changed handler is bound further down: SetSelection sends that
  // event, and OnTabChanged would index lists_ while it is still empty.
  if (tab >= 0 && tab < static_cast<int>(tabs_->GetPageCount())) tabs_->SetSelection(tab);

  // Each tab's page holds a list of its own: one list moved between pages would be hidden and
  // unrealised until the next idle time, and keys pressed in that time would go to a widget that
  // cannot take them.
  std::vector<wxWindow*> pages;
  for (size_t i = 0; i < tabs_->GetPageCount(); ++i) pages.push_back(tabs_->GetPage(i));
  // With no tab names the dialog itself is the parent of a single list, so lists_ has at least one
  // entry and list_ can be set below.
  if (pages.empty()) pages.push_back(this);
  for (wxWindow* page : pages) {
    auto* list = new wxListCtrl(page, 1001, wxDefaultPosition, wxSize(460, 200),
                                wxLC_ICON | wxLC_SINGLE_SEL | wxLC_ALIGN_TOP | wxBORDER_SUNKEN);
    if (imageList) list->SetImageList(imageList, wxIMAGE_LIST_NORMAL);
    if (page != this) page->GetSizer()->Add(list, 1, wxEXPAND);
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &CNewConfigDlg::OnItemSelected, this);
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CNewConfigDlg::OnItemActivated, this);
    lists_.push_back(list);
  }
  // Lists are stored in page order, so the page number is also the index into lists_. OnTabChanged
  // relies on this.
  list_ = lists_[tab >= 0 && tab < static_cast<int>(lists_.size()) ? tab : 0];
  FillTab(tab);

  tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CNewConfigDlg::OnTabChanged, this);
  check_->Bind(wxEVT_CHECKBOX, &CNewConfigDlg::OnCheck, this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); }, wxID_CANCEL);
  // The event is not skipped, so the close box goes through Cancel and follows allowCancel instead
  // of the toolkit's own close handling.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
  Bind(wxEVT_CHAR_HOOK, &CNewConfigDlg::OnCharHook, this);

  Fit();
  // The fitted size becomes the lower limit, so a later layout cannot squeeze the controls below
  // it.
  SetMinSize(GetSize());
  CentreOnScreen();

  // Highlight the selected family's item and give the list the focus.
  list_->SetFocus();
  // Items are sorted by name, so a row number is not a family index; the row is found through its
  // item data.
  for (long i = 0; i < list_->GetItemCount(); ++i) {
    if (static_cast<int>(list_->GetItemData(i)) == selectedFamily) {
      list_->SetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      list_->EnsureVisible(i);
    }
  }
}

// Refills the current list with the families of one tab. With families Z (tab 0), A (tab 0) and B
// (tab 1), tab 0 gives the order 1, 0: A is shown first and carries item data 1. The caller must
// have pointed list_ at that tab's list.
void CNewConfigDlg::FillTab(int tab) {
  list_->DeleteAllItems();
  // Items sorted by name; the item data is the family.
  std::vector<int> order;
  for (int f = 0; f < static_cast<int>(families.size()); ++f)
    if (families[f].tab == tab) order.push_back(f);
  // Names compare byte by byte, so capitals sort before small letters; equal names keep their
  // order from families.
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return families[a].name < families[b].name; });
  long index = 0;
  for (int f : order) {
    // The family index is passed as the image index too, so imageList has to hold its pictures in
    // the same order as families.
    const long item = list_->InsertItem(index++, WxText(families[f].name), f);
    list_->SetItemData(item, f);
  }
}

// Gives the family indices in the order the rows are shown, or an empty vector before Init has
// made a list.
std::vector<int> CNewConfigDlg::ListedFamilies() const {
  std::vector<int> out;
  if (!list_) return out;
  for (long i = 0; i < list_->GetItemCount(); ++i) out.push_back(static_cast<int>(list_->GetItemData(i)));
  return out;
}

int CNewConfigDlg::CurrentTab() const { return tabs_ ? tabs_->GetSelection() : -1; }

void CNewConfigDlg::SelectTab(int tab) {
  // ChangeSelection sends no event, unlike SetSelection, so the handler is called by hand below,
  // exactly once.
  if (tabs_ && tab >= 0 && tab < static_cast<int>(tabs_->GetPageCount())) tabs_->ChangeSelection(tab);
  wxBookCtrlEvent e;
  e.SetSelection(tab);
  OnTabChanged(e);
}

void CNewConfigDlg::OnTabChanged(wxBookCtrlEvent& event) {
  const int tab = event.GetSelection();
  // Also catches the calls SelectTab makes with a bad number or before the controls exist.
  if (tab < 0 || !tabs_ || tab >= static_cast<int>(tabs_->GetPageCount())) return;
  list_ = lists_[tab];
  // The selected family does not change with the tab.
  FillTab(tab);
}

// Asks the list that sent the event, since row numbers mean something only within their own list
// and list_ may already point to another tab's.
int CNewConfigDlg::FamilyOf(const wxListEvent& event) const {
  auto* list = dynamic_cast<wxListCtrl*>(event.GetEventObject());
  return static_cast<int>((list ? list : list_)->GetItemData(event.GetIndex()));
}

void CNewConfigDlg::OnItemSelected(wxListEvent& event) {
  selectedFamily = FamilyOf(event);
}

void CNewConfigDlg::OnItemActivated(wxListEvent& event) {
  selectedFamily = FamilyOf(event);
  EndModal(wxID_OK);
}

// Ticked stores -1; unticked stores the family selected at this moment, so with family 3
// highlighted the callback gets 3. SetValue sends no checkbox event, so this does not come back
// through OnCheck.
void CNewConfigDlg::ClickShowAtStartup(bool ticked) {
  if (check_) check_->SetValue(ticked);
  defaultType = ticked ? -1 : selectedFamily;
  if (onDefaultTypeChanged) onDefaultTypeChanged(defaultType);
}

void CNewConfigDlg::OnCheck(wxCommandEvent&) { ClickShowAtStartup(check_->GetValue()); }

void CNewConfigDlg::Cancel() {
  // Without a Cancel button, Esc and the close box accept the highlighted family.
  if (!IsModal()) return;
  EndModal(allowCancel ? wxID_CANCEL : wxID_OK);
}

void CNewConfigDlg::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) {
    Cancel();
    return;
  }
  // Without the skip, arrows, Tab and Enter would stop here and never reach the controls.
  event.Skip();
}

// ---- CSplashDlg ----

CSplashDlg::CSplashDlg(const wxRect& centreOn, int displayMs, const std::string& version)
    : wxFrame(nullptr, wxID_ANY, "KestroEdit", wxDefaultPosition, wxDefaultSize,
              wxFRAME_NO_TASKBAR | wxBORDER_NONE | wxSTAY_ON_TOP, "splash"),
      bitmap_(SplashBitmap(version)),
      timer_(this, 0) {
  SetClientSize(bitmap_.GetSize());
  const wxSize size = GetSize();
  // Halves the space left over on each axis: a 400 pixel wide splash on an area starting at 0 and
  // 1920 wide lands at x = 760. The area's own origin is added so that it works on a second
  // monitor as well.
  SetPosition(wxPoint(centreOn.x + (centreOn.width - size.x) / 2, centreOn.y + (centreOn.height - size.y) / 2));
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CSplashDlg::OnPaint, this);
  Bind(wxEVT_TIMER, &CSplashDlg::OnTimer, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN}) Bind(type, &CSplashDlg::OnMouse, this);
  // A window manager's close ends the splash as its time does: the main window follows.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Close(); });
  Show();
  // Paints at once, because startup work may keep the event loop from running for a while.
  Update();
  heldClock_ = kestro::platform::HeldClock::FromEnvironment();
  if (heldClock_) {
    // The display time passes on the test's clock: the window timer only looks at it.
    heldClock_->Arm(0, static_cast<uint32_t>(displayMs));
    timer_.Start(kHeldClockPollMs);
  } else {
    timer_.StartOnce(displayMs);
  }
}

CSplashDlg::~CSplashDlg() { timer_.Stop(); }

// Timer, click and close request may each arrive here. Destroy on a frame only queues the
// deletion, so further events can still come in, and closing_ makes them do nothing.
void CSplashDlg::Close() {
  if (closing_) return;
  closing_ = true;
  timer_.Stop();
  Destroy();
  // The application shows its main window at the next idle pass: make sure there is one.
  wxWakeUpIdle();
}

void CSplashDlg::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.DrawBitmap(bitmap_, 0, 0);
}

void CSplashDlg::OnTimer(wxTimerEvent&) {
  if (!heldClock_) {
    Close();
    return;
  }
  bool due = false;
  // The callback only records that the time is up; closing waits until Poll has returned, so the
  // clock is not in the middle of its work when the splash goes.
  heldClock_->Poll([&due](uint32_t) { due = true; });
  if (due) Close();
}

void CSplashDlg::OnMouse(wxMouseEvent&) { Close(); }

// ---- CEditorAboutDlg ----

CEditorAboutDlg::CEditorAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About KestroEdit") {
  CFileVersionReader reader;
  ProgramVersion version;
  if (reader.Read(nullptr)) version = reader.Version();  // 0.0.0 when it cannot be read
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticBitmap(this, wxID_ANY, ProgramIconBitmap(32)), 0, wxALL, 12);
  auto* lines = new wxBoxSizer(wxVERTICAL);
  lines->Add(new wxStaticText(this, 1099, WxText("KestroEdit Version " + version.Text())), 0, wxBOTTOM, 6);
  auto* built = new wxBoxSizer(wxHORIZONTAL);
  built->Add(new wxStaticText(this, wxID_ANY, "Build date/time:"), 0, wxRIGHT, 6);
  built->Add(new wxStaticText(this, 1000, WxText(BuildDateTime())));
  lines->Add(built);
  top->Add(lines, 1, wxTOP | wxBOTTOM | wxRIGHT, 12);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  top->Add(ok, 0, wxALL, 12);
  SetSizerAndFit(top);
  CentreOnParent();
}

// ---- CLearnIRDlg ----

CLearnIRDlg::CLearnIRDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Learn IR Code") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, "Waiting for RC device to learn IR code..."), 0, wxALL, 16);
  auto* cancel = new wxButton(this, kLearnCancelButtonId, "Cancel");
  top->Add(cancel, 0, wxALIGN_CENTER | wxBOTTOM, 12);
  SetSizerAndFit(top);
  SetEscapeId(kLearnCancelButtonId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, kLearnCancelButtonId);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) OnCancel();
    else e.Skip();
  });
  CentreOnParent();
}

// CallAfter queues the call for the event loop, so EndModal runs on the GUI thread whichever
// thread reports the result.
void CLearnIRDlg::PostLearnDone() { CallAfter(&CLearnIRDlg::OnLearnDone); }

void CLearnIRDlg::OnLearnDone() {
  // A cancel may have ended the dialog before the queued call arrives; the earlier result then
  // stands.
  if (IsModal()) EndModal(wxID_OK);
}

void CLearnIRDlg::OnCancel() {
  // Set ahead of the modal check, so the cancel is recorded even when there is no modal loop to
  // end.
  cancelled_ = true;
  if (IsModal()) EndModal(wxID_CANCEL);
}

}  // namespace kestro::app
