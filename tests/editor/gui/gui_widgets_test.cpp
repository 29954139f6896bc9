// The editor's windows driven through their own operations on a real display (Xvfb in scripts/test):
// the new-configuration dialog, the learn wait dialog and the MDI area with its split bar.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <map>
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

// Last: the X headers define names the toolkit's headers use.
#include "support/x_input.h"

namespace kestro::app {
namespace {

// A key as the X server gives it to the dialog (GTK's own event, handled at once): no time passes
// between it and what came before, as when keys queue up behind one another.
void PressKeyNow(wxWindow* top, guint keyval) {
  GdkWindow* window = gtk_widget_get_window(top->GetHandle());
  GdkDisplay* display = gdk_window_get_display(window);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    if (count > 0) event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_free(keys);
}

// The tab changes while the list holds the keyboard, and keys follow before the dialog is idle
// again: they reach a control that can take them (GTK does not complain of a widget it cannot give
// an event), the keyboard is on the new tab's list, and that list is on the screen with its families.
TEST(NewConfigDialog, KeysAtOnceAfterATabChangeReachTheNewTabsList) {
  NEED_DISPLAY();
  const test::GtkComplaints complaints;
  CNewConfigDlg* dlg = MakeDialog(5, true);  // Ombrin, on the last tab
  const std::vector<int> tabs{0, 3, 2, 3};
  struct Seen {
    std::vector<int> listed;
    bool focusOnList = false, listOnScreen = false;
  };
  std::vector<Seen> seen;
  // The steps in a function of their own: a failed ASSERT leaves it, and the dialog ends all the same.
  const auto steps = [&]() {
    auto* book = dynamic_cast<wxNotebook*>(dlg->FindWindow(1237));
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(test::FocusWindow(dlg));
    for (int tab : tabs) {
      wxWindow* from = book->GetCurrentPage()->FindWindow(1001);
      ASSERT_NE(from, nullptr);
      from->SetFocus();
      ASSERT_TRUE(test::PumpUntil([&]() { return wxWindow::FindFocus() && from->IsDescendant(wxWindow::FindFocus()); },
                                  std::chrono::seconds(10)));
      book->SetSelection(static_cast<size_t>(tab));
      PressKeyNow(dlg, GDK_KEY_Down);
      PressKeyNow(dlg, GDK_KEY_Up);
      Seen now;
      wxWindow* list = book->GetPage(static_cast<size_t>(tab))->FindWindow(1001);
      now.listOnScreen =
          test::PumpUntil([&]() { return list && list->IsShownOnScreen(); }, std::chrono::seconds(10)) &&
          gtk_widget_get_mapped(list->GetHandle());
      now.focusOnList = list && wxWindow::FindFocus() && list->IsDescendant(wxWindow::FindFocus());
      now.listed = dlg->ListedFamilies();
      seen.push_back(now);
    }
  };
  dlg->CallAfter([&]() {
    steps();
    dlg->EndModal(wxID_OK);
  });
  dlg->ShowModal();
  dlg->Destroy();
  const std::map<int, std::vector<int>> families{{0, {0, 1}}, {2, {3, 4}}, {3, {5}}};
  ASSERT_EQ(seen.size(), tabs.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].listed, families.at(tabs[i])) << "tab " << tabs[i];
    EXPECT_TRUE(seen[i].listOnScreen) << "tab " << tabs[i];
    EXPECT_TRUE(seen[i].focusOnList) << "tab " << tabs[i];
  }
  EXPECT_EQ(complaints.Messages(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestro::app
