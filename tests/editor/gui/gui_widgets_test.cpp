// The editor's windows driven through their own operations on a real display (Xvfb in scripts/test):
// the new-configuration dialog, the learn wait dialog and the MDI area with its split bar.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <thread>

#include "kestro/app/gui/dialogs.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/gallery_wnd.h"
#include "support/wx_test_environment.h"
#include "kestro/app/gui/mdi_area.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

namespace kestro::app {
namespace {

CNewConfigDlg* MakeDialog(int selected, bool allowCancel) {
  auto* dlg = new CNewConfigDlg(nullptr);
  dlg->families = {{"Quorin", 0}, {"Velmar", 0}, {"Zandor", 1}, {"Hesket", 2}, {"Teskel", 2}, {"Ombrin", 3}};
  dlg->tabNames = {"USA B&&W", "USA Color", "EUR B&&W", "EUR Color"};
  dlg->caption = "Create New Configuration";
  dlg->allowCancel = allowCancel;
  dlg->selectedFamily = selected;
  return dlg;
}

TEST(NewConfigDialog, OpensOnTheSelectedFamilysTab) {
  NEED_DISPLAY();
  struct Case {
    int family, tab;
    std::vector<int> listed;
  };
  const Case cases[] = {{5, 3, {5}}, {4, 2, {3, 4}}, {0, 0, {0, 1}}};
  for (const Case& c : cases) {
    CNewConfigDlg* dlg = MakeDialog(c.family, true);
    int tab = -1;
    std::vector<int> listed;
    dlg->CallAfter([&]() {
      tab = dlg->CurrentTab();
      listed = dlg->ListedFamilies();
      dlg->EndModal(wxID_OK);
    });
    EXPECT_EQ(dlg->ShowModal(), wxID_OK);
    EXPECT_EQ(tab, c.tab);
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(dlg->selectedFamily, c.family);
    dlg->Destroy();
  }
}

TEST(NewConfigDialog, TabSwitchKeepsTheSelectionAndEscapeAcceptsWithoutCancel) {
  NEED_DISPLAY();
  CNewConfigDlg* dlg = MakeDialog(1, false);
  std::vector<int> listed;
  dlg->CallAfter([&]() {
    dlg->SelectTab(2);
    listed = dlg->ListedFamilies();
    dlg->Cancel();  // Esc, or the close box
  });
  EXPECT_EQ(dlg->ShowModal(), wxID_OK);
  EXPECT_EQ(listed, (std::vector<int>{3, 4}));
  EXPECT_EQ(dlg->selectedFamily, 1);  // Velmar, chosen on the first tab
  dlg->Destroy();

  dlg = MakeDialog(1, true);
  dlg->CallAfter([&]() { dlg->Cancel(); });
  EXPECT_EQ(dlg->ShowModal(), wxID_CANCEL);
  dlg->Destroy();
}

TEST(NewConfigDialog, ShowAtStartupBoxWritesTheDefaultAtOnce) {
  NEED_DISPLAY();
  CNewConfigDlg* dlg = MakeDialog(1, true);
  std::vector<int> written;
  dlg->onDefaultTypeChanged = [&](int family) { written.push_back(family); };
  dlg->CallAfter([&]() {
    dlg->ClickShowAtStartup(false);  // unticked with Velmar selected
    dlg->ClickShowAtStartup(true);
    dlg->Cancel();
  });
  EXPECT_EQ(dlg->ShowModal(), wxID_CANCEL);
  EXPECT_EQ(written, (std::vector<int>{1, -1}));
  dlg->Destroy();
}

TEST(LearnWaitDialog, CancelAndDone) {
  NEED_DISPLAY();
  auto* dlg = new CLearnIRDlg(nullptr);
  dlg->CallAfter([dlg]() { dlg->OnCancel(); });
  EXPECT_EQ(dlg->ShowModal(), wxID_CANCEL);
  EXPECT_TRUE(dlg->IsCancelled());
  dlg->Destroy();

  dlg = new CLearnIRDlg(nullptr);
  std::thread worker;
  dlg->CallAfter([&]() {
    // The learn worker reports from its own thread.
    worker = std::thread([dlg]() {
      if (!dlg->IsCancelled()) dlg->PostLearnDone();
    });
  });
  EXPECT_EQ(dlg->ShowModal(), wxID_OK);
  worker.join();
  EXPECT_FALSE(dlg->IsCancelled());
  dlg->Destroy();
}

TEST(MdiArea, SplitBarMovesTheTreeAndEveryPanelFrame) {
  NEED_DISPLAY();
  auto* top = new wxFrame(nullptr, wxID_ANY, "area", wxPoint(0, 0), wxSize(900, 600));
  auto* area = new CMDIClientWnd(top);
  top->Show();
  area->SetSize(0, 0, 900, 560);
  auto* tree = new CCaptionMDIChildWnd(area, "Untitled", wxRect(0, 0, 200, 560), CCaptionMDIChildWnd::kPinned);
  area->SetTreeFrame(tree);
  ASSERT_NE(area->GetSplitBar(), nullptr);
  const int edge = area->GetSplitBar()->GetRightEdge();
  EXPECT_EQ(area->GetSplitBar()->GetPosition().x, 200);
  EXPECT_EQ(area->GetPanelLeftLimit(), edge);
  auto* p1 = new CCaptionMDIChildWnd(area, "Panel 1", wxRect(edge + 10, 20, 300, 200), CCaptionMDIChildWnd::kMinimiseBox);
  auto* p2 = new CCaptionMDIChildWnd(area, "Panel 2", wxRect(edge + 40, 60, 300, 200), CCaptionMDIChildWnd::kMinimiseBox);
  p2->Minimise();
  EXPECT_TRUE(p2->IsMinimised());
  const wxPoint iconAt = p2->GetPosition();
  EXPECT_EQ(iconAt.x, edge);

  area->ActivateChild(p1);
  EXPECT_EQ(p1->GetActiveState(), 1);
  area->ActivateChild(tree);
  EXPECT_EQ(p1->GetActiveState(), 0);
  EXPECT_EQ(tree->GetActiveState(), 1);
  EXPECT_EQ(area->GetActiveChild(), tree);

  // Dragging moves the bar alone; the release moves everything by the whole distance.
  area->GetSplitBar()->MoveTo(230, false);
  EXPECT_EQ(area->GetSplitBar()->GetPosition().x, 230);
  EXPECT_EQ(tree->GetSize().x, 200);
  area->GetSplitBar()->MoveTo(-3, false);   // refused: stays where last accepted
  area->GetSplitBar()->MoveTo(899, false);  // would not fit
  EXPECT_EQ(area->GetSplitBar()->GetPosition().x, 230);
  area->GetSplitBar()->MoveTo(260, true);
  EXPECT_EQ(area->GetSplitBar()->GetCommittedX(), 260);
  EXPECT_EQ(tree->GetSize().x, 260);
  EXPECT_EQ(p1->GetPosition().x, edge + 10 + 60);
  EXPECT_EQ(p2->GetPosition().x, iconAt.x + 60);
  p2->Restore();
  EXPECT_EQ(p2->GetPosition(), wxPoint(edge + 40 + 60, 60));  // the restored place moved too
  EXPECT_EQ(area->GetActiveChild(), p2);

  // A frame's title and a disabled frame's caption state.
  p1->SetTitle("Renamed");
  EXPECT_EQ(p1->GetTitle(), "Renamed");
  area->ActivateChild(p1);
  p1->Enable(false);
  EXPECT_EQ(p1->GetActiveState(), 0);

  p1->Close(true);
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(area->GetPanelFrames().size(), 1u);
  top->Destroy();
}

// The gallery lives from start-up to exit: its close box only hides it.
TEST(GalleryWindow, CloseOnlyHides) {
  NEED_DISPLAY();
  auto* top = new wxFrame(nullptr, wxID_ANY, "top");
  wxWeakRef<CGalleryWnd> gallery(new CGalleryWnd(top));
  EXPECT_EQ(gallery->GetTitle(), "KestroEdit Button and Frame Gallery");
  EXPECT_FALSE(gallery->IsShown()) << "created hidden";
  gallery->Show();
  EXPECT_FALSE(gallery->Close());  // what the close box sends
  wxTheApp->ProcessPendingEvents();
  ASSERT_TRUE(gallery);
  EXPECT_FALSE(gallery->IsShown());
  EXPECT_EQ(gallery->Shown(), nullptr);
  EXPECT_EQ(gallery->List()->GetCount(), 0u);
  top->Destroy();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
}  // namespace kestro::app
