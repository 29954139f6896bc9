/*
 * Switches between the pages of a sheet, setting each one up when first shown. Leaving a page
 * saves it first, and a failed save keeps it in front.
 */
#include "kestro/panel/sheets/sheet_controller.h"

namespace kestro::panel {

void SheetController::AddPage(ISheetPage* page) { pages_.push_back({page, false}); }

int SheetController::IndexOf(const ISheetPage* page) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].page == page) return static_cast<int>(i);
  return -1;
}

void SheetController::Show(int index) {
  Entry& e = pages_[static_cast<size_t>(index)];
  active_ = index;
  if (!e.initialised) {
    // Set before the call, so a Show from within InitialisePage does not set the page up twice. No
    // page may be added during that call, as `e` refers into pages_.
    e.initialised = true;
    e.page->InitialisePage();
  }
  e.page->ShowPage(true);
}

void SheetController::Start(int remembered) {
  if (pages_.empty()) return;
  Show(StartIndex(remembered, PageCount()));
}

bool SheetController::SetActive(int index) {
  if (index < 0 || index >= PageCount()) return false;
  if (index == active_) return true;
  if (active_ >= 0) {
    // The old page is hidden only after its save succeeded.
    if (!ActivePage()->SavePage()) return false;
    ActivePage()->ShowPage(false);
  }
  Show(index);
  return true;
}

bool SheetController::SaveActive() { return active_ < 0 || ActivePage()->SavePage(); }

void SheetController::Cancel() {
  // Pages never shown have nothing to undo.
  for (Entry& e : pages_)
    if (e.initialised) e.page->CancelPage();
}

bool SheetController::AnyPageModified() const {
  // Unlike Cancel, this also asks pages not yet set up, so IsPageModified must work before
  // InitialisePage.
  for (const Entry& e : pages_)
    if (e.page->IsPageModified()) return true;
  return false;
}

}  // namespace kestro::panel
