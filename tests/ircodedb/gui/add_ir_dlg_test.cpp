// The IR code dialog on a display of its own: the lists of a packed-file and a Jet model, a
// picked function, the code view, a preset from the Advanced sheet, a learning and a test press
// over a fake link. Each window leaves a screenshot in <build>/screenshots/ircodedb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "codedb_gen.h"
#include "kestro/app/editor_host.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/ircodedb/gui/add_ir_dlg.h"
#include "kestro/ircodedb/gui/advanced_prop.h"
#include "kestro/ircodedb/jet_database.h"
#include "kestro/panel/sheets/image_list_box.h"
#include "kestro/platform/settings_store.h"
#include "rcir_fixture.h"
#include "sample_db.h"
#include "support/wx_test_environment.h"
#include "support/test_support.h"
#include "support/wx_screenshot.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

namespace kestro::ircodedb {
namespace {

using namespace std::chrono_literals;

using test::g_wx;

const std::string kShots = std::string(KESTRO_BINARY_DIR) + "/screenshots/ircodedb";

void Screenshot(wxWindow* window, const std::string& name) { test::WindowScreenshot(window, kShots, name); }

// Real X input into this process's own windows. Runs xdotool (bounded by `timeout`) and then
// handles events until `done` holds or a generous deadline passes.
bool XInput(const std::vector<std::string>& args, const std::function<bool()>& done) {
  std::vector<std::string> argv{"timeout", "20", "xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  if (test::RunProgram(argv, "", &out) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// Types `text` into `field` of the top-level window `top` through the X server's keyboard.
bool TypeInto(wxTopLevelWindow* top, wxTextCtrl* field, const std::string& text) {
  std::string id;
  const std::string title = "^" + app::StdText(top->GetTitle()) + "$";
  for (const auto end = std::chrono::steady_clock::now() + 20s; (id = test::VisibleWindows(title).value_or("")).empty();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  id = id.substr(0, id.find('\n'));
  field->SetValue("");
  field->SetFocus();
  if (!XInput({"windowfocus", "--sync", id}, [&] { return field->HasFocus(); })) return false;
  return XInput({"type", "--delay", "30", text}, [&] { return app::StdText(field->GetValue()) == text; });
}

// Clicks the middle of `control` with the X server's mouse.
bool ClickOn(wxWindow* control, const std::function<bool()>& done) {
  const wxRect r = control->GetScreenRect();
  return XInput({"mousemove", "--sync", std::to_string(r.x + r.width / 2), std::to_string(r.y + r.height / 2),
                 "click", "1"},
                done);
}

class FakeHost : public app::IEditorHost {
 public:
  bool IsDeveloper() const override { return true; }
  bool AllowsAdvancedCodes() const override { return true; }
  const CDeviceModelTable& ModelTable() const override { return table; }
  int CurrentModelRow() const override { return row; }
  std::string GetSettingsKey() const override { return "k"; }
  platform::ISettingsStore& SettingsStore() override { return store; }
  const wxFont* GetDeviceFont(int) const override { return nullptr; }
  std::atomic<bool>& ModelChangedFlag() override { return changed; }
  CDeviceModelTable table;
  int row = 2;  // "UDB Location1"
  platform::MemorySettingsStore store;
  std::atomic<bool> changed{true};
};

class FakeLink : public IIRLink {
 public:
  int LearnIR(void* buffer, int value) override {
    values.push_back(value);
    std::copy(learned.begin(), learned.end(), static_cast<uint8_t*>(buffer));
    return learnResult;
  }
  int SendIRStart(void*) override { ++starts; return 0; }
  int SendIRStop() override { ++stops; return 0; }
  std::vector<uint8_t> learned = {0, 0, 0, 0x73, 0, 0, 0, 1, 0, 10, 0, 20};
  std::vector<int> values;
  int learnResult = 0, starts = 0, stops = 0;
};

class AddIRGui : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_wx) GTEST_SKIP() << "no display";
    app::SetEditorHost(&host_);
    host_.store.CreateKey("k");
    const auto built = codedb::gen::BuildDatabase(codedb::gen::SampleDatabase(),
                                                  codedb::gen::BuildOptions::Short(false));
    const std::string path = dir_.File("codes.hex");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(built.bytes.data()), static_cast<std::streamsize>(built.bytes.size()));
    host_.store.SetString("k", "UDB Location1", path);
    IRDialogHooks hooks;
    hooks.message = [this](wxWindow*, const std::string& text, long) { messages_.push_back(text); };
    hooks.connectError = [this](wxWindow*) { messages_.push_back("ports"); };
    SetIRDialogHooks(hooks);
    SetIRLink(&link_);
  }
  void TearDown() override {
    SetIRDialogHooks({});
    SetIRLink(nullptr);
    app::SetEditorHost(nullptr);
  }

  // Runs the dialog; `steps` act once it shows; a dialog still open afterwards is cancelled.
  int Run(wxDialog& dlg, std::function<void()> steps) {
    dlg.CallAfter([&dlg, steps]() {
      steps();
      if (dlg.IsModal()) dlg.EndModal(wxID_CANCEL);
    });
    return dlg.ShowModal();
  }
  template <class T>
  T* Find(wxWindow& w, int id) { return dynamic_cast<T*>(w.FindWindow(id)); }

  // Makes the current model a Jet one whose database keeps its reader going round for good, made
  // `mib` MiB long with empty pages so that the reader's own deadline lies that many seconds off.
  // Its path.
  std::string UseLoopingJetDatabase(off_t mib) {
    const std::string path = dir_.File("loop.mdb");
    const auto loop = test::jet::RcirMemoLoop();
    EXPECT_FALSE(loop.empty());
    test::WriteFileBytes(path, loop);
    EXPECT_EQ(::truncate(path.c_str(), mib << 20), 0);
    host_.row = 1;  // "IR Location"
    host_.store.SetString("k", "IR Location", path);
    return path;
  }

  FakeHost host_;
  FakeLink link_;
  test::TempDir dir_;
  std::vector<std::string> messages_;
};

TEST_F(AddIRGui, PackedModelPicksAFunctionAndShowsItsCode) {
  CAddIRDlg dlg(nullptr);
  EXPECT_FALSE(host_.changed);
  EXPECT_EQ(Run(dlg, [&] {
              auto* types = Find<wxChoice>(dlg, CAddIRDlg::kDeviceTypes);
              ASSERT_EQ(types->GetCount(), 6u);
              EXPECT_EQ(types->GetStringSelection(), "Non applicable");
              EXPECT_FALSE(Find<wxChoice>(dlg, CAddIRDlg::kCodeSets)->IsEnabled());
              types->SetSelection(0);  // TV
              dlg.OnSelectDeviceType();
              auto* brands = Find<wxChoice>(dlg, CAddIRDlg::kBrands);
              brands->SetSelection(1);  // Arvona: one code set
              dlg.OnSelectBrand();
              auto* functions = Find<panel::CImageListBox>(dlg, CAddIRDlg::kFunctions);
              ASSERT_EQ(functions->GetCount(), 5);
              functions->SetSelection(0);
              dlg.OnFunctionChange();
              EXPECT_EQ(Find<wxButton>(dlg, CAddIRDlg::kLabel)->GetLabelText(), "UDB - TV - POWER");
              EXPECT_TRUE(Find<wxButton>(dlg, CAddIRDlg::kTestIR)->IsEnabled());
              Screenshot(&dlg, "add_ir_packed");
              dlg.OnViewIR();
              EXPECT_EQ(Find<wxTextCtrl>(dlg, CAddIRDlg::kCodeView)->GetValue(),
                        "8000 0000 0002 0000 0001 0101 0001 0000");
              Screenshot(&dlg, "add_ir_packed_code");
              dlg.OnViewIR();
              dlg.EndModal(wxID_OK);
            }),
            wxID_OK);
  auto code = dlg.GetCode();
  ASSERT_TRUE(code);
  EXPECT_EQ(code->GetSize(), 16u);
  EXPECT_EQ(dlg.GetCodeName(), "UDB - TV - POWER");
}

class FakeSource : public IJetSource {
 public:
  bool Open(const std::string&, std::string&) override { return true; }
  bool ReadTable(const std::string& name, const std::vector<std::string>& columns,
                 const std::function<bool(const JetRow&)>& row, std::string&) override {
    using C = std::optional<std::string>;
    std::map<std::string, std::vector<std::map<std::string, C>>> t = {
        {"Devices", {{{"DeviceID", C("10")}, {"DeviceTypeID", C("1")}, {"ManufacturerID", C("5")}, {"Model", C("A-1")}},
                     {{"DeviceID", C("11")}, {"DeviceTypeID", C("1")}, {"ManufacturerID", C("5")}, {"Model", C("A-2")}}}},
        {"Device Types", {{{"DeviceTypeID", C("1")}, {"Name", C("TV")}}}},
        {"Manufacturers", {{{"ID", C("5")}, {"Name", C("Acme")}}}},
        {"IR Codes", {{{"DeviceID", C("10")}, {"FunctionID", C("1")}, {"Label", C("Power")}, {"Details", C("0x5000")},
                       {"Carrier", C("0")}, {"OnceCounter", C("0")}, {"RepeatCounter", C("1")}, {"IRCode", C("12 34")}},
                      {{"DeviceID", C("10")}, {"FunctionID", C("2")}, {"Label", C("Mute")}, {"Details", C("0x5000")},
                       {"Carrier", C("0")}, {"OnceCounter", C("0")}, {"RepeatCounter", C("1")}, {"IRCode", C("12 35")}},
                      {{"DeviceID", C("10")}, {"FunctionID", C("3")}, {"Label", C("Eject")}, {"Details", C("0x5000")},
                       {"Carrier", C("0")}, {"OnceCounter", C("0")}, {"RepeatCounter", C("1")}, {"IRCode", C("12")}}}}};
    for (const auto& r : t[name]) {
      JetRow cells;
      for (const auto& c : columns) cells.push_back(r.count(c) ? r.at(c) : C());
      if (!row(cells)) break;
    }
    return true;
  }
};

TEST_F(AddIRGui, JetModelListsAndEditedCodePreselects) {
  host_.row = 1;  // "IR Location"
  IRDialogHooks hooks;
  hooks.message = [this](wxWindow*, const std::string& text, long) { messages_.push_back(text); };
  hooks.openDatabase = [](IIRCodeNotifier& n) {
    return std::make_unique<CDaoIRCodeDatabase>("rcir.mdb", n, std::make_unique<FakeSource>());
  };
  SetIRDialogHooks(hooks);
  uint16_t w[516] = {0x5000, 0, 0, 1, 12, 34};
  CDovIRCode code(reinterpret_cast<const uint8_t*>(w), "Old", false, 5, 10, 1, 1);
  CAddIRDlg dlg(code, nullptr);
  Run(dlg, [&] {
    EXPECT_EQ(Find<wxChoice>(dlg, CAddIRDlg::kDeviceTypes)->GetStringSelection(), "TV");
    EXPECT_EQ(Find<wxChoice>(dlg, CAddIRDlg::kBrands)->GetStringSelection(), "Acme");
    EXPECT_EQ(Find<wxChoice>(dlg, CAddIRDlg::kCodeSets)->GetStringSelection(), "A-1");
    auto* functions = Find<panel::CImageListBox>(dlg, CAddIRDlg::kFunctions);
    EXPECT_EQ(functions->GetSelection(), 0);
    EXPECT_EQ(Find<wxButton>(dlg, CAddIRDlg::kLabel)->GetLabelText(), "Old");
    // Collapsed: the code view is not shown.
    EXPECT_FALSE(Find<wxWindow>(dlg, CAddIRDlg::kCodeView)->IsShownOnScreen());
    const int collapsed = dlg.GetSize().y;
    Screenshot(&dlg, "add_ir_jet");
    // A typed code that does not parse keeps the dialog open.
    dlg.OnViewIR();
    auto* view = Find<wxTextCtrl>(dlg, CAddIRDlg::kCodeView);
    EXPECT_EQ(view->GetValue(), "5000 0000 0000 0001 000c 0022");
    EXPECT_TRUE(view->IsShownOnScreen());
    EXPECT_GT(dlg.GetSize().y, collapsed);
    view->SetValue("5000 0000 0000 0001 000c");
    EXPECT_FALSE(dlg.TryOK());
    EXPECT_EQ(messages_, std::vector<std::string>{"Data does not define a valid IR code"});
    view->SetValue("5000 0000 0000 0001 0005 000C");
    EXPECT_EQ(view->GetValue(), "5000 0000 0000 0001 0005 000c");
    EXPECT_TRUE(dlg.TryOK());
    EXPECT_EQ(dlg.GetCodeName(), "Old");
    dlg.OnViewIR();
    // A typed code that is hidden again is dropped: OK takes the dialog's code. ("Hide IR" is
    // clicked through the X server where xdotool is there.)
    dlg.OnViewIR();
    view->SetValue("5000 0000 0000 0001");
    auto* viewButton = Find<wxButton>(dlg, CAddIRDlg::kViewIR);
    if (test::HaveProgram("xdotool"))
      EXPECT_TRUE(ClickOn(viewButton, [&] { return !view->IsShownOnScreen(); }));
    else
      dlg.OnViewIR();
    EXPECT_EQ(view->GetValue(), "");
    messages_.clear();
    EXPECT_TRUE(dlg.TryOK());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(dlg.Model().CodeText(), "5000 0000 0000 0001 0005 000c");
    // A code row with too few numbers, picked once the dialog is up, is refused with one message
    // from the database, which keeps the dialog's notifier for the dialog's life.
    functions->SetSelection(2);
    dlg.OnFunctionChange();
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(dlg.Model().CodeText(), "5000 0000 0000 0001 0005 000c");
  });
}

// A Jet database whose reader goes round for good fails the dialog's opening with the one message
// and disabled lists, and the editor's windows answer while the reader runs: a new size that the X
// server gives the dialog's owner reaches it before the opening ends. (The file is made 16 MiB long
// with empty pages, so that the reader's own deadline gives the X request time enough.)
TEST_F(AddIRGui, AStalledJetDatabaseKeepsTheWindowsAnswering) {
  if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "no xdotool";
  const std::string path = UseLoopingJetDatabase(16);

  const std::string title = "Owner of the IR code dialog";
  auto* owner = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(300, 200));
  owner->Show();
  // Its X window, once the X server shows it.
  std::string id;
  const auto shown = std::chrono::steady_clock::now() + 60s;
  while (id.empty() && std::chrono::steady_clock::now() < shown) {
    wxTheApp->Yield(true);
    if (owner->IsShownOnScreen()) id = test::VisibleWindows("^" + title + "$").value_or("");
    std::this_thread::sleep_for(10ms);
  }
  id = id.substr(0, id.find('\n'));
  ASSERT_FALSE(id.empty()) << "the owner was not shown";
  bool opening = true, sizedWhileOpening = false;
  owner->Bind(wxEVT_SIZE, [&](wxSizeEvent& event) {
    if (opening && event.GetSize().x == 420) sizedWhileOpening = true;
    event.Skip();
  });
  // Once the reader runs (a child process of this one, by this program's name), the owner is sized.
  std::string self;
  std::getline(std::ifstream("/proc/self/comm"), self);
  const int me = static_cast<int>(::getpid());
  std::thread resizer([&] {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (test::ChildOf(me, self) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    std::string out;
    test::RunProgram({"timeout", "20", "xdotool", "windowsize", id, "420", "240"}, "", &out);
  });
  // The dialog opens from an event handler of the running program, as a command opens it.
  wxGUIEventLoop running;
  bool listsEnabled = true;
  owner->CallAfter([&] {
    {
      CAddIRDlg dlg(owner);
      opening = false;
      listsEnabled = Find<wxChoice>(dlg, CAddIRDlg::kDeviceTypes)->IsEnabled();
    }
    running.Exit();
  });
  running.Run();
  resizer.join();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("The IR code database " + path +
                                   " cannot be read: it is damaged or is not a database of IR codes\n\n", 0),
            0u)
      << messages_[0];
  EXPECT_FALSE(listsEnabled);
  EXPECT_TRUE(sizedWhileOpening);
  owner->Destroy();
}

// Where the Cancel button of a busy box on screen is, as this program's own events see it (an event
// filter runs on the GUI thread, also while a reading waits), for a thread that clicks it.
class BusyBoxWatch : public wxEventFilter {
 public:
  BusyBoxWatch() { wxEvtHandler::AddFilter(this); }
  ~BusyBoxWatch() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent&) override {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* box = dynamic_cast<wxDialog*>(top);
      wxWindow* cancel = box ? box->FindWindow(wxID_CANCEL) : nullptr;
      if (!cancel || !cancel->IsShownOnScreen() || box->GetTitle() != kBusyBoxTitle) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      if (!shown_) shown_ = std::chrono::steady_clock::now();
      cancel_ = cancel->GetScreenRect();
    }
    return Event_Skip;
  }
  // The Cancel button's place once the box is up, and when it came up.
  std::optional<std::pair<wxRect, std::chrono::steady_clock::time_point>> Box() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_) return std::nullopt;
    return std::make_pair(cancel_, *shown_);
  }

 private:
  std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> shown_;
  wxRect cancel_;
};

// A Jet reading that takes more than a second shows the busy box; its Cancel, clicked through the X
// server, ends the reading long before the reader's deadline (a minute and more for the looping
// database made 64 MiB long): the dialog opens with its lists disabled, no message, no reader left.
TEST_F(AddIRGui, TheBusyBoxCancelsASlowJetReading) {
  if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "no xdotool";
  UseLoopingJetDatabase(64);

  auto* owner = new wxFrame(nullptr, wxID_ANY, "Owner of the IR code dialog", wxDefaultPosition, wxSize(300, 200));
  owner->Show();
  BusyBoxWatch watch;
  std::optional<std::pair<wxRect, std::chrono::steady_clock::time_point>> box;
  std::atomic<bool> opened{false};
  std::thread clicker([&] {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!opened && !(box = watch.Box()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    if (!box) return;
    const wxRect& r = box->first;
    std::string out;
    test::RunProgram({"timeout", "20", "xdotool", "mousemove", "--sync", std::to_string(r.x + r.width / 2),
                      std::to_string(r.y + r.height / 2), "click", "1"},
                     "", &out);
  });
  wxGUIEventLoop running;
  bool listsEnabled = true;
  std::chrono::steady_clock::time_point start, end;
  owner->CallAfter([&] {
    start = std::chrono::steady_clock::now();
    {
      CAddIRDlg dlg(owner);
      end = std::chrono::steady_clock::now();
      opened = true;
      listsEnabled = Find<wxChoice>(dlg, CAddIRDlg::kDeviceTypes)->IsEnabled();
    }
    running.Exit();
  });
  running.Run();
  clicker.join();
  ASSERT_TRUE(box) << "no busy box came up";
  EXPECT_GE(box->second - start, 1s) << "the busy box came up before a second had passed";
  EXPECT_LT(end - start, 30s) << "the reading went on after the Cancel";
  EXPECT_TRUE(messages_.empty()) << messages_[0];
  EXPECT_FALSE(listsEnabled);
  // The reader is a child of this process by this program's name.
  std::string self;
  std::getline(std::ifstream("/proc/self/comm"), self);
  EXPECT_EQ(test::ChildOf(static_cast<int>(::getpid()), self), 0) << "a reader outlived the cancelled reading";
  owner->Destroy();
}

// A reading that fails after its busy box came up (the reader's deadline, four seconds off for the
// looping database made 4 MiB long) tells its failure once the box has gone: a box left up behind
// the message would hold a dead Cancel until the message is answered.
TEST_F(AddIRGui, AFailedReadingsMessageComesAfterItsBusyBoxHasGone) {
  UseLoopingJetDatabase(4);
  auto busyBoxShown = [] {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* box = dynamic_cast<wxDialog*>(top);
      if (box && box->GetTitle() == kBusyBoxTitle && box->IsShown()) return true;
    }
    return false;
  };
  std::vector<bool> boxAtMessage;
  IRDialogHooks hooks;
  hooks.message = [&](wxWindow*, const std::string& text, long) {
    messages_.push_back(text);
    boxAtMessage.push_back(busyBoxShown());
  };
  SetIRDialogHooks(hooks);
  BusyBoxWatch watch;
  { CAddIRDlg dlg(nullptr); }
  ASSERT_TRUE(watch.Box()) << "no busy box came up";
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_FALSE(boxAtMessage[0]) << "the busy box was still up behind: " << messages_[0];
  EXPECT_FALSE(busyBoxShown());
}

TEST_F(AddIRGui, AdvancedSheetMakesAPreset) {
  CAddIRDlg dlg(nullptr);
  Run(dlg, [&] {
    EXPECT_TRUE(Find<wxButton>(dlg, CAddIRDlg::kAdvanced)->IsShown());
    // The sheet runs from OnAdvanced; its steps run once it shows.
    wxTheApp->CallAfter([this] {
      for (wxWindow* w : wxTopLevelWindows) {
        auto* sheet = dynamic_cast<CAdvancedProp*>(w);
        if (!sheet || !sheet->IsModal()) continue;
        CAddRCCode& page = sheet->m_page;
        dynamic_cast<wxTextCtrl*>(page.Control(CAddRCCode::kSystem))->SetValue("5");
        dynamic_cast<wxTextCtrl*>(page.Control(CAddRCCode::kCommand))->SetValue("12");
        page.OnModeChange(2);  // RC5x: Data only
        EXPECT_TRUE(page.Control(CAddRCCode::kData)->IsEnabled());
        EXPECT_FALSE(page.Control(CAddRCCode::kCustomer)->IsEnabled());
        dynamic_cast<wxTextCtrl*>(page.Control(CAddRCCode::kData))->SetValue("64");
        Screenshot(sheet, "advanced_sheet");
        sheet->PressOk();
        EXPECT_TRUE(sheet->IsModal());
        EXPECT_EQ(messages_.back(), "Data value of RC5x code must be from [0, 63]");
        page.OnModeChange(0);
        sheet->PressOk();
      }
    });
    dlg.OnAdvanced();
    EXPECT_EQ(dlg.GetCodeName(), "RC5 5 12");
    EXPECT_EQ(CAddIRModel::s_Brand.id, 0);

    // The RC-MM page; every opening starts with the values 0.
    wxTheApp->CallAfter([] {
      for (wxWindow* w : wxTopLevelWindows) {
        auto* sheet = dynamic_cast<CAdvancedProp*>(w);
        if (!sheet || !sheet->IsModal()) continue;
        EXPECT_EQ(dynamic_cast<wxTextCtrl*>(sheet->m_page.Control(CAddRCCode::kSystem))->GetValue(), "0");
        ASSERT_TRUE(sheet->SetActivePage(1));
        CAddRCMM& page = sheet->m_rcmmPage;
        dynamic_cast<wxTextCtrl*>(page.Control(CAddRCMM::kMode))->SetValue("2");
        dynamic_cast<wxTextCtrl*>(page.Control(CAddRCMM::kAddress))->SetValue("1");
        dynamic_cast<wxTextCtrl*>(page.Control(CAddRCMM::kData))->SetValue("180");
        Screenshot(sheet, "advanced_sheet_rcmm");
        sheet->PressOk();
      }
    });
    dlg.OnAdvanced();
    EXPECT_EQ(dlg.GetCodeName(), "RC-MM 2 1 180");
    ASSERT_NE(dlg.Model().Code(), nullptr);
    EXPECT_EQ(dlg.Model().CodeText(),
              "0000 0073 0008 0000 000f 000a 0006 0016 0006 0010 0006 0016 0006 001c 0006 0010 0006 000a "
              "0006 007a");
  });
}

// The RC5/6 page takes whole numbers only (blanks around them allowed): anything else keeps the
// sheet open with the standard message and the field's text selected for retyping.
TEST_F(AddIRGui, RcPageTakesWholeNumbersOnly) {
  const std::string notANumber = "Please enter an integer.";
  const std::string pastInt = "Please enter an integer between -2147483648 and 2147483647.";
  struct Row {
    int mode, field;
    const char* text;
    std::string message;  // empty: taken
  };
  const Row rows[] = {
      {0, CAddRCCode::kSystem, "4294967301", pastInt},
      {0, CAddRCCode::kCommand, "abc", notANumber},
      {0, CAddRCCode::kCommand, "12x", notANumber},  // typed through the X server
      {0, CAddRCCode::kSystem, "99999999999999999999", notANumber},
      {3, CAddRCCode::kCustomer, "4295000064", pastInt},
      {0, CAddRCCode::kSystem, "", notANumber},
      {0, CAddRCCode::kSystem, "5 ", ""},
      {0, CAddRCCode::kSystem, " 5", ""},
  };
  CAddIRDlg dlg(nullptr);
  Run(dlg, [&] {
    for (const Row& row : rows) {
      messages_.clear();
      bool stayedOpen = false;
      wxString selected;
      wxTheApp->CallAfter([&] {
        for (wxWindow* w : wxTopLevelWindows) {
          auto* sheet = dynamic_cast<CAdvancedProp*>(w);
          if (!sheet || !sheet->IsModal()) continue;
          CAddRCCode& page = sheet->m_page;
          page.OnModeChange(row.mode);
          dynamic_cast<wxTextCtrl*>(page.Control(CAddRCCode::kSystem))->SetValue("5");
          dynamic_cast<wxTextCtrl*>(page.Control(CAddRCCode::kCommand))->SetValue("12");
          auto* field = dynamic_cast<wxTextCtrl*>(page.Control(row.field));
          if (std::string(row.text) == "12x" && test::HaveProgram("xdotool"))
            EXPECT_TRUE(TypeInto(sheet, field, row.text));
          else
            field->SetValue(row.text);
          sheet->PressOk();
          stayedOpen = sheet->IsModal();
          selected = dynamic_cast<wxTextCtrl*>(page.Control(row.field))->GetStringSelection();
          if (stayedOpen) {
            Screenshot(sheet, "advanced_sheet_refused");
            sheet->PressCancel();
          }
          return;
        }
      });
      dlg.OnAdvanced();
      if (row.message.empty()) {
        EXPECT_FALSE(stayedOpen) << row.text;
        EXPECT_TRUE(messages_.empty()) << row.text;
        EXPECT_EQ(dlg.GetCodeName(), "RC5 5 12") << row.text;
      } else {
        EXPECT_TRUE(stayedOpen) << row.text;
        EXPECT_EQ(messages_, std::vector<std::string>{row.message}) << row.text;
        EXPECT_EQ(selected, row.text);
      }
    }
  });
}

TEST_F(AddIRGui, LearningAndTestPress) {
  CAddIRDlg dlg(nullptr);
  Run(dlg, [&] {
    EXPECT_FALSE(Find<wxButton>(dlg, CAddIRDlg::kTestIR)->IsEnabled());
    dlg.OnLearnIR();
    EXPECT_EQ(link_.values, std::vector<int>{5000});
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back(), "Learning completed successfully");
    EXPECT_EQ(dlg.GetCodeName(), "LEARNED");
    auto* test = Find<CCodeTestButton>(dlg, CAddIRDlg::kTestIR);
    ASSERT_TRUE(test->IsEnabled());
    // The send starts on the next turn of the event loop; a release stops it.
    test->PressButton();
    EXPECT_FALSE(test->IsSending());
    wxTheApp->Yield(true);
    EXPECT_TRUE(test->IsSending());
    test->ReleaseButton();
    EXPECT_FALSE(test->IsSending());
    EXPECT_EQ(link_.starts, 1);
    EXPECT_EQ(link_.stops, 1);
    // The action page's test sends only an IR code action.
    CDovDelay delay(100);
    PressActionTest(&dlg, &delay);
    EXPECT_FALSE(IsActionTestSending());
    PressActionTest(&dlg, dlg.Model().Code());
    EXPECT_TRUE(IsActionTestSending());
    ReleaseActionTest();
    EXPECT_FALSE(IsActionTestSending());
    EXPECT_EQ(link_.starts, 2);
    EXPECT_EQ(link_.stops, 2);
    link_.learnResult = 1;
    dlg.OnLearnIR();
    EXPECT_EQ(messages_.back(), "ports");
    link_.learnResult = 2;
    dlg.OnLearnIR();
    EXPECT_EQ(messages_.back(), "Learning failed (timeout)");
    link_.learnResult = 0;
    link_.learned[4] = 1;  // 456 once pairs: over 1032 bytes
    link_.learned[5] = 200;
    dlg.OnLearnIR();
    EXPECT_EQ(messages_.back(), "Invalid IR code data");
    EXPECT_EQ(dlg.GetCodeName(), "LEARNED");
  });
}

}  // namespace
}  // namespace kestro::ircodedb
