// The document's windows driven through their own operations on a real display (Xvfb in
// scripts/test): the worker dialog with a real thread, the transfer dialog without a temporary file,
// the merge and revert dialogs, the name entry, the jump and the delay dialogs.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/generic/filectrlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <fstream>
#include <string>
#include <thread>

#include "kestro/app/gui/bitmap_dialogs.h"
#include "kestro/app/gui/doc_dialogs.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/gui/question_box.h"
#include "support/sim_remote.h"
#include "support/test_support.h"
#include "support/wx_test_environment.h"
#include "kestro/app/gui/transfer_dlg.h"
#include "kestro/app/gui/worker_dialog.h"
// Last: the X headers it brings define names (None, Status, ...) the headers above use.
#include "support/x_input.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

namespace kestro::app {
namespace {

using test::ClickOn;
using test::PumpUntil;
using test::XWindowId;
using test::XWindowSize;

// Calls `fn` from the dialog's modal loop once `ready` holds (checked every 10 ms).
void WhenReady(wxDialog* dlg, std::function<bool()> ready, std::function<void()> fn) {
  dlg->CallAfter([dlg, ready, fn]() {
    if (ready()) fn();
    else {
      wxMilliSleep(10);
      WhenReady(dlg, ready, fn);
    }
  });
}

TEST(WorkerDialog, ACancelReachesTheJobAndEndsWithItsReport) {
  NEED_DISPLAY();
  std::atomic<bool> started{false};
  std::thread::id jobThread;
  // A job that reports progress until it is cancelled, as the codecs do.
  WorkerJob job = [&](const KVFProgress& progress) {
    jobThread = std::this_thread::get_id();
    started = true;
    for (int i = 0; i < 100000; ++i) {
      if (!progress(i % 60)) return static_cast<int>(kKVFCancelled);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return static_cast<int>(kKVFOk);
  };
  CWorkerProgressDlg dlg(nullptr, WorkerRun::Write, "Saving RC device Configuration...", job);
  std::vector<WorkerReport> reports;
  dlg.SetReporter([&](const WorkerReport& r) { reports.push_back(r); });
  int barWhileRunning = -1;
  WhenReady(&dlg, [&]() { return started.load() && dlg.GetBarValue() > 0; }, [&]() {
    barWhileRunning = dlg.GetBarValue();
    dlg.OnCancel();
  });
  EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
  EXPECT_EQ(dlg.GetResult(), kKVFCancelled);
  EXPECT_GT(barWhileRunning, 0);
  EXPECT_NE(jobThread, std::this_thread::get_id()) << "the job runs on a thread of its own";
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text, "Saving of RC device configuration aborted");
}

TEST(WorkerDialog, ResultsEndTheDialog) {
  NEED_DISPLAY();
  struct Case {
    WorkerRun run;
    int result;
    int modal;
    const char* text;
  };
  const Case cases[] = {
      {WorkerRun::Write, kKVFOk, wxID_OK, ""},
      {WorkerRun::Read, kKVFOk, wxID_CANCEL, ""},
      {WorkerRun::Read, kKVFBadRecord, wxID_CANCEL, "File is not a valid RC device configuration"},
      {WorkerRun::Write, kKVFFailed, wxID_CANCEL, "Error saving RC device configuration"},
  };
  // Also as on a busy machine, where the poll timer comes before the job's queued progress values
  // are handled: the bar still shows the last one when the dialog ends.
  for (const bool queueHeld : {false, true}) {
    SCOPED_TRACE(queueHeld ? "queued events held back" : "queued events handled");
    for (const Case& c : cases) {
      CWorkerProgressDlg dlg(nullptr, c.run, "Work", [&](const KVFProgress& progress) {
        progress(50);
        progress(150);  // above 100: the bar stays where it is
        return c.result;
      });
      std::vector<WorkerReport> reports;
      dlg.SetReporter([&](const WorkerReport& r) { reports.push_back(r); });
      if (queueHeld) wxTheApp->SuspendProcessingOfPendingEvents();
      EXPECT_EQ(dlg.ShowModal(), c.modal) << c.result;
      if (queueHeld) wxTheApp->ResumeProcessingOfPendingEvents();
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].text, c.text);
      EXPECT_EQ(dlg.GetBarValue(), 50);
    }
  }
  // A failed write's message carries what its job left once it ended: the file and the reason.
  std::string failure;
  CWorkerProgressDlg dlg(
      nullptr, WorkerRun::Write, "Work",
      [&](const KVFProgress&) {
        failure = "/d/a.kvf\ncannot write /d/a.kvf: No space left on device";
        return static_cast<int>(kKVFFailed);
      },
      &failure);
  std::vector<WorkerReport> reports;
  dlg.SetReporter([&](const WorkerReport& r) { reports.push_back(r); });
  EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text,
            "Error saving RC device configuration\n/d/a.kvf\ncannot write /d/a.kvf: No space left on device");
}

// The transfer dialog when its temporary folder takes no file: a folder removed while this process
// holds it open, named as /proc/self/fd/N (still a folder, yet no file can be made in it, for root
// too). The worker's one warning shows on the screen with the folder and the system's reason, is
// answered with Return, the dialog ends, and the remote on the ports was sent nothing.
TEST(TransferDialog, NoTemporaryFileNamesTheFolderAndWhyAndSendsNothing) {
  NEED_DISPLAY();
  if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "no xdotool";
  test::TempDir dir;
  const std::string gone = dir.File("gone");
  ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
  const int held = ::open(gone.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  const std::string folder = "/proc/self/fd/" + std::to_string(held);
  test::ScopedEnv tmpdir("TMPDIR", folder);
  test::SimRemote remote;
  ASSERT_TRUE(remote.ok());
  test::ScopedEnv ports("KESTRO_PORTS", remote.path());

  std::vector<std::string> seen;
  // A box is told by its X window: a later box may be made at the address of the one before.
  std::string answered;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxGenericMessageDialog* box = test::ShownMessageBox();
    const std::string id = box ? XWindowId(box) : std::string();
    if (id.empty() || id == answered) return;
    answered = id;
    seen.push_back(test::MessageBoxText(box));
    if (test::Xdotool({"windowfocus", "--sync", XWindowId(box)})) test::Xdotool({"key", "Return"});
  });
  watch.Start(50);
  CTransferDlg dlg(nullptr);
  EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
  watch.Stop();
  ::close(held);
  EXPECT_EQ(seen, std::vector<std::string>{"Cannot open " + folder +
                                           "\nNo temporary file can be made there: No such file or directory"});
  EXPECT_EQ(dlg.GetTempPath(), "");
  EXPECT_TRUE(remote.Input().empty()) << "the remote was sent " << remote.Input().size() << " bytes";
}

TEST(MergeAndRevert, ButtonsGiveTheirResults) {
  NEED_DISPLAY();
  struct Case {
    int button;
    int result;
  };
  for (const Case& c : {Case{CMergeDlg::kMerge, 1120}, Case{CMergeDlg::kReplace, 3}, Case{wxID_CANCEL, 2}}) {
    CMergeDlg dlg(nullptr);
    dlg.CallAfter([&]() {
      wxCommandEvent click(wxEVT_BUTTON, c.button);
      dlg.FindWindow(c.button)->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_EQ(dlg.ShowModal(), c.result);
  }
  CMergeDlg closed(nullptr);
  closed.CallAfter([&]() { closed.Close(); });
  EXPECT_EQ(closed.ShowModal(), 2) << "closing the dialog is Cancel";
  // The revert question is the suite's question box: its buttons give their answers, and No stands
  // left of Yes as in every other question.
  for (const int button : {wxID_YES, wxID_NO}) {
    int yes_x = -1, no_x = -1;
    wxTheApp->CallAfter([&]() {
      for (wxWindow* top : wxTopLevelWindows) {
        auto* box = dynamic_cast<wxDialog*>(top);
        if (!box || !box->IsModal()) continue;
        yes_x = box->FindWindow(wxID_YES)->GetScreenPosition().x;
        no_x = box->FindWindow(wxID_NO)->GetScreenPosition().x;
        wxCommandEvent click(wxEVT_BUTTON, button);
        box->FindWindow(button)->GetEventHandler()->ProcessEvent(click);
      }
    });
    EXPECT_EQ(gui::AskQuestion(nullptr, "Do you want to revert to the last saved version ?", "KestroEdit",
                               wxYES_NO | wxICON_QUESTION),
              button);
    EXPECT_LT(no_x, yes_x) << "No stands left of Yes";
  }
}

class RecordingTarget : public INameApplyTarget {
 public:
  void RenameSelected(const std::string& name) override { names.push_back(name); }
  std::vector<std::string> names;
};

TEST(NameEntryDialog, ButtonsTypeTheirCharacterAtTheCaretAndPagesShift) {
  NEED_DISPLAY();
  CNameEntryDlg dlg(nullptr);
  dlg.m_strCaption = "Rename panel";
  dlg.m_strEditName = "A\xE9";  // Windows-1252
  RecordingTarget target;
  dlg.m_pApplyTarget = &target;
  std::string label26, label85;
  bool applyShown = false, applyEnabledAtStart = true, applyEnabledAfterTyping = false;
  int startPage = -1, leftOfZero = -1;
  dlg.CallAfter([&]() {
    startPage = dlg.m_nPage;
    applyShown = dlg.ApplyButton()->IsShown();
    applyEnabledAtStart = dlg.ApplyButton()->IsEnabled();
    label85 = std::string(dlg.CharacterButton(0)->GetLabel().utf8_str());  // page 2: 0x85
    dlg.NameField()->SetSelection(0, 1);      // "A" selected
    dlg.PressCharacter(0);                    // the ellipsis replaces it
    dlg.SetPage(1);
    label26 = std::string(dlg.CharacterButton(6)->GetLabel().utf8_str());
    dlg.NameField()->SetInsertionPointEnd();
    dlg.PressCharacter(6);                    // "&" typed once
    applyEnabledAfterTyping = dlg.ApplyButton()->IsEnabled();
    dlg.PressApply();
    dlg.SetPage(0);
    dlg.SetPage(dlg.m_nPage - 1);
    leftOfZero = dlg.m_nPage;
    dlg.PressOk();
  });
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  EXPECT_EQ(startPage, 2);
  EXPECT_TRUE(applyShown);
  EXPECT_FALSE(applyEnabledAtStart);
  EXPECT_TRUE(applyEnabledAfterTyping);
  EXPECT_EQ(label85, "\xE2\x80\xA6");
  EXPECT_EQ(label26, "&&");
  EXPECT_EQ(dlg.m_strEditName, "\x85\xE9&");
  EXPECT_EQ(target.names, (std::vector<std::string>{"\x85\xE9&"}));
  EXPECT_EQ(leftOfZero, 2) << "three pages without the symbols setting";
}

TEST(NameEntryDialog, ApplyIsHiddenWithoutATargetAndOkTakesTheName) {
  NEED_DISPLAY();
  CNameEntryDlg dlg(nullptr);
  dlg.m_bRequired = true;
  dlg.m_strEditName = "old";
  bool applyShown = true;
  std::string shown;
  dlg.CallAfter([&]() {
    applyShown = dlg.ApplyButton()->IsShown();
    shown = std::string(dlg.NameField()->GetValue().utf8_str());
    dlg.NameField()->ChangeValue("x");
    dlg.PressOk();
  });
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  EXPECT_FALSE(applyShown);
  EXPECT_EQ(shown, "old");
  EXPECT_EQ(dlg.m_strEditName, "x");
}

TEST(DelayDialog, SpinAndEditFollowEachOtherWithinTheLimits) {
  NEED_DISPLAY();
  CDelayDlg dlg(nullptr);
  dlg.m_fDelay = 2.5;
  dlg.m_bDefault = true;
  std::string title, initial, afterSpin, afterHigh, afterLow;
  int spinStart = 0, spinHigh = 0, spinLow = 0, spinMin = 0, spinMax = 0;
  dlg.CallAfter([&]() {
    title = std::string(dlg.GetTitle().utf8_str());
    initial = std::string(dlg.Edit()->GetValue().utf8_str());
    spinStart = dlg.Spin()->GetValue();
    spinMin = dlg.Spin()->GetMin();
    spinMax = dlg.Spin()->GetMax();
    dlg.SpinTo(37);
    afterSpin = std::string(dlg.Edit()->GetValue().utf8_str());
    dlg.Edit()->SetValue("150");  // the change handler pulls it back at once
    afterHigh = std::string(dlg.Edit()->GetValue().utf8_str());
    spinHigh = dlg.Spin()->GetValue();
    dlg.Edit()->SetValue("0");
    afterLow = std::string(dlg.Edit()->GetValue().utf8_str());
    spinLow = dlg.Spin()->GetValue();
    dlg.Edit()->SetValue("12.5");
    dlg.PressOk();
  });
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  EXPECT_EQ(title, "Default delay");
  EXPECT_EQ(initial, "2.5");
  EXPECT_EQ(spinStart, 25);
  EXPECT_EQ(spinMin, 1);
  EXPECT_EQ(spinMax, 999);
  EXPECT_EQ(afterSpin, "3.7");
  EXPECT_EQ(afterHigh, "99.9");
  EXPECT_EQ(spinHigh, 999);
  EXPECT_EQ(afterLow, "0.1");
  EXPECT_EQ(spinLow, 1);
  EXPECT_DOUBLE_EQ(dlg.m_fDelay, 12.5);
}

TEST(JumpDialog, ListsTheTargetsAndPreselects) {
  NEED_DISPLAY();
  struct Case {
    JumpTarget initial;
    int selection;
    uint32_t special;
  };
  const Case cases[] = {
      {JumpTarget(), 0, JumpTarget::kBackward},
      {JumpTarget::Special(JumpTarget::kScrollUp), 3, JumpTarget::kScrollUp},
  };
  for (const Case& c : cases) {
    CJumpDlg dlg(nullptr);
    dlg.m_nInitialTarget = c.initial;
    int selection = -2;
    unsigned count = 0;
    dlg.CallAfter([&]() {
      selection = dlg.Combo()->GetSelection();
      count = dlg.Combo()->GetCount();
      dlg.EndModal(wxID_OK);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(selection, c.selection);
    EXPECT_EQ(count, 5u) << "no configuration: the five special targets";
    EXPECT_EQ(dlg.GetTarget().GetSpecial(), c.special);
  }
}

TEST(ConnectErrorDialog, ListsEveryPortBehindDetails) {
  NEED_DISPLAY();
  const std::vector<int> states = {0, 1, 2, 1, 1, 1, 1, 1, 1, 2};
  const std::vector<std::string> paths = {"/dev/pts/3", "/dev/ttyUSB0"};
  CConnectErrorDlg dlg(nullptr, states, paths);
  auto* list = static_cast<wxListBox*>(dlg.FindWindow(1127));
  auto* details = static_cast<wxButton*>(dlg.FindWindow(1126));
  ASSERT_TRUE(list && details);
  ASSERT_EQ(list->GetCount(), 10u);
  EXPECT_EQ(list->GetString(0), "COM1 (/dev/pts/3): opened but no response from RC device");
  EXPECT_EQ(list->GetString(9), "COM10: does not support 115200 baud");
  // Under the list, where the ports are set: the settings key, the command that sets it, the variable.
  auto* hint = dlg.FindWindow(1128);
  ASSERT_TRUE(hint);
  const wxString key = "'Software\\Valdane Electronics N.V.\\Kestro\\Settings'";
  wxString text = hint->GetLabel();
  text.Replace("\n", " ");
  EXPECT_NE(text.Find("setting \"Ports\" of the key " + key), wxNOT_FOUND) << text;
  // The command names the settings tool where it is installed, beside the running program.
  const std::string tool = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kestro-settings").string();
  EXPECT_NE(text.Find(wxString::FromUTF8(" " + tool + " set ") + key + " Ports sz:/dev/ttyUSB0"), wxNOT_FOUND) << text;
  EXPECT_NE(text.Find("KESTRO_PORTS"), wxNOT_FOUND) << text;
  EXPECT_GT(hint->GetPosition().y, list->GetPosition().y + list->GetSize().y - 1);
  // Collapsed at first; the button toggles.
  EXPECT_FALSE(dlg.DetailsShown());
  EXPECT_EQ(details->GetLabel(), "Details >>");
  dlg.ShowDetails(true);
  EXPECT_TRUE(list->IsShown());
  EXPECT_EQ(details->GetLabel(), "No Details");
  const int full = dlg.GetSize().y;
  dlg.ShowDetails(false);
  EXPECT_FALSE(list->IsShown());
  EXPECT_LT(dlg.GetSize().y, full);
  // Collapsed, the window ends where the list begins.
  EXPECT_LE(dlg.GetClientSize().y, list->GetPosition().y);
}

// Collapsed, the dialog's window on the screen ends where the port list begins; "Details >>",
// clicked with the pointer, gives it back its full height with the whole list, and "No Details"
// takes it back to the collapsed height. Its width stays.
TEST(ConnectErrorDialog, CollapsedWindowEndsWhereTheListBeginsAndTheButtonToggles) {
  NEED_DISPLAY();
  if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "no xdotool";
  const std::vector<int> states = {0, 0};
  const std::vector<std::string> paths = {"/dev/ttyNOPE0", "/dev/ttyNOPE1"};
  CConnectErrorDlg dlg(nullptr, states, paths);
  auto* list = static_cast<wxListBox*>(dlg.FindWindow(1127));
  auto* details = static_cast<wxButton*>(dlg.FindWindow(1126));
  ASSERT_TRUE(list && details);
  dlg.Show();
  std::string id;
  ASSERT_TRUE(PumpUntil([&]() { return !(id = XWindowId(&dlg)).empty() && XWindowSize(id).y > 0; }))
      << "the dialog's window is not on the screen";
  // Where the list lies in the window (the window has no frame without a window manager).
  const int listTop = list->GetPosition().y;
  const int listBottom = listTop + list->GetSize().y;
  ASSERT_GT(listTop, 0);
  const int width = XWindowSize(id).x;
  ASSERT_GT(width, 0);

  EXPECT_TRUE(PumpUntil([&]() { return XWindowSize(id).y == listTop; })) << "collapsed: " << XWindowSize(id).y
                                                                          << " high, the list begins at " << listTop;
  EXPECT_EQ(details->GetLabel(), "Details >>");

  // The pointer presses the button.
  const auto click = [&](const wxString& after) { return ClickOn(details, [&]() { return details->GetLabel() == after; }); };
  ASSERT_TRUE(click("No Details"));
  EXPECT_TRUE(PumpUntil([&]() { return XWindowSize(id).y >= listBottom; }))
      << "expanded: " << XWindowSize(id).y << " high, the list ends at " << listBottom;
  EXPECT_TRUE(list->IsShown());
  EXPECT_EQ(XWindowSize(id).x, width);

  ASSERT_TRUE(click("Details >>"));
  EXPECT_TRUE(PumpUntil([&]() { return XWindowSize(id).y == listTop; })) << "collapsed again: " << XWindowSize(id).y
                                                                          << " high, the list begins at " << listTop;
  EXPECT_EQ(XWindowSize(id).x, width);
}

// With the details shown on the screen, every line of the port list fits the list's width (a long
// device path included), the list lies inside the window, and the hint under it is wrapped within
// the window.
TEST(ConnectErrorDialog, EveryLineAndTheHintFitTheWindow) {
  NEED_DISPLAY();
  const std::vector<int> states = {0, 1};
  const std::vector<std::string> paths = {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                                          "/dev/ttyUSB0"};
  CConnectErrorDlg dlg(nullptr, states, paths);
  auto* list = static_cast<wxListBox*>(dlg.FindWindow(1127));
  ASSERT_TRUE(list);
  dlg.Show();
  std::string id;
  ASSERT_TRUE(PumpUntil([&]() { return !(id = XWindowId(&dlg)).empty() && XWindowSize(id).y > 0; }))
      << "the dialog's window is not on the screen";
  dlg.ShowDetails(true);
  const int listBottom = list->GetPosition().y + list->GetSize().y;
  ASSERT_TRUE(PumpUntil([&]() { return XWindowSize(id).y >= listBottom; })) << "the details do not show";
  const wxSize window = XWindowSize(id);
  // The list inside the window, each of its lines within the list's client area (a row's own padding
  // of a few pixels beside the text).
  EXPECT_LE(list->GetPosition().x + list->GetSize().x, window.x);
  const int room = list->GetClientSize().x;
  ASSERT_GE(list->GetCount(), 2u);
  for (unsigned i = 0; i < list->GetCount(); ++i) {
    const wxString line = list->GetString(i);
    EXPECT_LE(list->GetTextExtent(line).x + 8, room) << line << ": " << list->GetTextExtent(line).x
                                                     << " pixels in a list of " << room;
  }
  EXPECT_EQ(list->GetString(0), "COM1 (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0): opened but "
                                "no response from RC device");
  // The hint: not in the list but under it, shown, wrapped into several lines, every one of them
  // inside the window.
  EXPECT_EQ(list->GetCount(), 2u);
  wxWindow* hint = dlg.FindWindow(1128);
  ASSERT_TRUE(hint);
  EXPECT_TRUE(hint->IsShown());
  EXPECT_NE(hint->GetLabel().Find("\n"), wxNOT_FOUND) << "not wrapped";
  for (const wxString& line : wxSplit(hint->GetLabel(), '\n', '\0'))
    EXPECT_LE(hint->GetPosition().x + hint->GetTextExtent(line).x, window.x) << line;
  EXPECT_LE(hint->GetPosition().y + hint->GetSize().y, window.y);
}

// A port the search could not open says why, as the system says it when the dialog opens: a port
// another program holds is held, by that process, which is no lack of permission.
TEST(ConnectErrorDialog, APortThatCouldNotBeOpenedSaysWhy) {
  NEED_DISPLAY();
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ASSERT_EQ(::flock(slave, LOCK_EX | LOCK_NB), 0);
  CConnectErrorDlg dlg(nullptr, {1}, {name});
  auto* list = static_cast<wxListBox*>(dlg.FindWindow(1127));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->GetCount(), 1u);
  std::string comm;
  std::getline(std::ifstream("/proc/self/comm"), comm);
  EXPECT_EQ(list->GetString(0), std::string("COM1 (") + name +
                                    "): access denied (in use by other application?) - held by another program: "
                                    "process " + std::to_string(::getpid()) + " (" + comm + ")");
  ::close(slave);
  ::close(master);
}

TEST(BitmapFileDialog, BitmapsAreListedWhateverTheCaseOfTheirExtension) {
  EXPECT_EQ(AnyCaseWildcard("Windows Bitmap Files (*.bmp)|*.bmp"),
            "Windows Bitmap Files (*.bmp)|*.bmp;*.Bmp;*.bMp;*.BMp;*.bmP;*.BmP;*.bMP;*.BMP");
  EXPECT_EQ(AnyCaseWildcard("All (*.*)|*.*|Two|*.a;x"), "All (*.*)|*.*|Two|*.a;*.A;x");
  NEED_DISPLAY();
  test::TempDir dir;
  for (const char* name : {"a.bmp", "b.BMP", "c.Bmp", "d.txt"}) test::WriteFileBytes(dir.File(name), {0});
  CBitmapFileDialog dlg(nullptr, "bmp", "", "Windows Bitmap Files (*.bmp)|*.bmp||");
  dlg.FileCtrl()->SetDirectory(dir.path());
  wxListCtrl* list = dlg.FileCtrl()->GetFileList();
  std::set<std::string> shown;
  for (long i = 0; i < list->GetItemCount(); ++i) shown.insert(list->GetItemText(i).ToStdString());
  shown.erase("..");
  EXPECT_EQ(shown, (std::set<std::string>{"a.bmp", "b.BMP", "c.Bmp"}));

  // What the user reaches: the keys walk the list from its first entry to its last, and each file
  // chosen shows in the name field (a folder does not).
  if (!test::HaveProgram("xdotool")) return;
  dlg.Show();
  ASSERT_TRUE(test::FocusWindow(&dlg));
  ASSERT_TRUE(ClickOn(list, [&]() { return list->HasFocus(); }));
  wxTextCtrl* nameField = nullptr;
  for (wxWindow* child : dlg.FileCtrl()->GetChildren())
    if (auto* text = dynamic_cast<wxTextCtrl*>(child)) nameField = text;
  ASSERT_NE(nameField, nullptr);
  const auto selected = [&]() { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); };
  ASSERT_TRUE(test::Xdotool({"key", "Home"}));
  EXPECT_TRUE(PumpUntil([&]() { return selected() == 0; })) << "Home chooses the first entry";
  std::vector<std::string> named;
  for (long at = 1; at < list->GetItemCount(); ++at) {
    ASSERT_TRUE(test::Xdotool({"key", "Down"}));
    ASSERT_TRUE(PumpUntil([&]() { return selected() == at; })) << "Down to entry " << at;
    PumpUntil([&]() { return !nameField->GetValue().empty() && (named.empty() || nameField->GetValue() != named.back()); },
              std::chrono::seconds(10));
    named.push_back(nameField->GetValue().ToStdString());
  }
  EXPECT_EQ(named, (std::vector<std::string>{"a.bmp", "b.BMP", "c.Bmp"}));
  EXPECT_EQ(dlg.GetPath(), dir.File("c.Bmp")) << "the last file reached is the one chosen";
}

}  // namespace
}  // namespace kestro::app
