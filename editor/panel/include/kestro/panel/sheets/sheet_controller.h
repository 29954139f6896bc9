#pragma once
// The rules every property sheet follows, without windows: a page is initialised when it is first
// shown; leaving a page validates and saves it, and a failed check keeps it active (also for Apply
// and OK); Apply is enabled while any page reports a change; Cancel reaches only the pages that were
// initialised; a sheet opens on its class's remembered page, or on the first one when the remembered
// index lies beyond its pages.

#include <cstddef>
#include <vector>

namespace kestro::panel {

// One page as the sheet sees it.
class ISheetPage {
 public:
  virtual ~ISheetPage() = default;
  // First show: create the controls and move the members into them.
  virtual void InitialisePage() = 0;
  // Validate the controls and move them into the members; false keeps the page active.
  virtual bool SavePage() = 0;
  // The sheet was cancelled (only for initialised pages).
  virtual void CancelPage() = 0;
  // The page's modified flag.
  virtual bool IsPageModified() const = 0;
  // The page becomes visible (true) or hidden (false); every time, after initialisation.
  virtual void ShowPage(bool shown) { (void)shown; }
};

class SheetController {
 public:
  void AddPage(ISheetPage* page);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  ISheetPage* Page(int index) const { return pages_[static_cast<size_t>(index)].page; }
  int IndexOf(const ISheetPage* page) const;
  int ActiveIndex() const { return active_; }
  ISheetPage* ActivePage() const { return active_ < 0 ? nullptr : Page(active_); }
  bool IsInitialised(int index) const { return pages_[static_cast<size_t>(index)].initialised; }

  // The page a sheet opens on: `remembered` when it names one of `count` pages, else 0.
  static int StartIndex(int remembered, int count) {
    return remembered >= 0 && remembered < count ? remembered : 0;
  }
  // Shows the start page (StartIndex of `remembered`), initialising it.
  void Start(int remembered);
  // Leaves the active page for `index`: the active page is saved first; when its check fails it
  // stays active and the result is false. The new page is initialised on its first show.
  bool SetActive(int index);
  // Saves the active page (Apply and OK); false when its check fails.
  bool SaveActive();
  // Cancel: every initialised page gets CancelPage.
  void Cancel();
  // Apply is enabled: a page reports a change.
  bool AnyPageModified() const;

 private:
  struct Entry {
    ISheetPage* page;
    bool initialised;
  };
  void Show(int index);
  std::vector<Entry> pages_;
  int active_ = -1;
};

}  // namespace kestro::panel
