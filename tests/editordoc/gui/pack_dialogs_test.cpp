// The Pack-and-Go and Make .EXE dialogs on a display of their own (a private Xvfb): the checks of
// the configuration name that keep the dialog open, the path and model they hand on, the disabled
// "Make .EXE" button, a self-downloading program made from a golden configuration, its trailer
// worked out by hand, and the refusals and replace questions of both dialogs. Screenshots go to <build>/screenshots/pack.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/pack_dialogs.h"
#include "kestro/app/gui/save_dialogs.h"
#include "kestro/app/pack_and_go.h"
#include "kestro/app/kvf_document.h"
#include "kestro/panel/sheets/sheet_host.h"
#include "kestro/downloader/payload_trailer.h"
#include "support/test_support.h"
#include "support/wx_screenshot.h"
#include "support/wx_test_environment.h"
// Last: the X headers it brings define names (None, Status, ...) the headers above use.
#include "support/x_input.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

namespace kestro::app {
namespace {

using namespace std::chrono_literals;

const std::string kShots = std::string(KESTRO_BINARY_DIR) + "/screenshots/pack";

void Screenshot(wxWindow* window, const std::string& name) { test::WindowScreenshot(window, kShots, name); }

// Records the dialogs' messages and answers their file dialogs.
class Hooks {
 public:
  Hooks() : saved_(SaveDialogs()) {
    // A failed check of the class library fails the test instead of waiting in its dialog.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
      ADD_FAILURE() << file << ":" << line << " " << cond << " " << msg;
    });
    SaveDialogs().message = [this](wxWindow*, const wxString& text, long) { messages.push_back(StdText(text)); };
    SaveDialogs().chooseFile = [this](wxWindow*, const wxString& title, const wxString& defaultName,
                                      const wxString& wildcard, long, int* index) {
      titles.push_back(StdText(title));
      wildcards.push_back(StdText(wildcard));
      defaults.push_back(StdText(defaultName));
      if (index) *index = answerIndex;
      if (answers.empty()) return wxString(WxText(answer));
      const std::string next = answers.front();
      answers.erase(answers.begin());
      return wxString(WxText(next));
    };
    SaveDialogs().ask = [this](wxWindow*, const wxString& text) {
      questions.push_back(StdText(text));
      if (replies.empty()) {
        ADD_FAILURE() << "an unexpected question: " << StdText(text);
        return false;
      }
      const bool yes = replies.front();
      replies.erase(replies.begin());
      return yes;
    };
  }
  ~Hooks() { SaveDialogs() = saved_; }
  static std::string StdText(const wxString& s) { return std::string(s.utf8_str()); }
  static wxString WxText(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

  std::vector<std::string> messages, titles, wildcards, defaults, questions;
  std::vector<bool> replies;  // the answers to the questions, in turn (true: Yes)
  std::vector<std::string> answers;  // the file dialogs' answers, in turn; then `answer` each time
  std::string answer;
  int answerIndex = 0;

 private:
  SaveDialogHooks saved_;
};

template <typename T>
T* Child(wxWindow* parent, int id) {
  return dynamic_cast<T*>(parent->FindWindow(id));
}

void Press(wxWindow* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

TEST(PackFileDialog, RefusedNamesKeepTheDialogOpenWithTheirValues) {
  NEED_DISPLAY();
  Hooks hooks;
  test::TempDir dir;
  CPackFileDialog dlg("exe", "/home/u/living", "Zandor (*.exe)|*.exe|Velmar (*.exe)|*.exe||", nullptr);
  auto* name = Child<wxTextCtrl>(&dlg, CPackFileDialog::IDC_KVF_NAME);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetValue(), "living") << "the default file name's last component is the configuration name";
  Child<wxTextCtrl>(&dlg, CPackFileDialog::IDC_DISTRIBUTOR)->ChangeValue("Shop");
  Child<wxTextCtrl>(&dlg, CPackFileDialog::IDC_COMMENTS)->ChangeValue("line 1\nline 2");
  Child<wxCheckBox>(&dlg, CPackFileDialog::IDC_SAVE_KVF)->SetValue(true);

  // Browse picks the path and the model's filter entry.
  hooks.answer = dir.File("remote");
  hooks.answerIndex = 1;
  wxButton* browse = dynamic_cast<wxButton*>(dlg.FindWindowByLabel("Browse..."));
  ASSERT_NE(browse, nullptr);
  Press(browse);
  EXPECT_EQ(hooks.titles.back(), kPackAndGoTitle);
  EXPECT_EQ(hooks.wildcards.back(), "Zandor (*.exe)|*.exe|Velmar (*.exe)|*.exe");

  dlg.Show();
  Screenshot(&dlg, "pack-and-go");

  const std::pair<const char*, const char*> refused[] = {
      {"", kPackFillInAll}, {"a.txt", kPackBadExtension}, {"a.KVF", kPackBadExtension}};
  for (const auto& [typed, text] : refused) {
    name->ChangeValue(typed);
    EXPECT_FALSE(dlg.OnFileNameOK()) << typed;
    ASSERT_FALSE(hooks.messages.empty());
    EXPECT_EQ(hooks.messages.back(), text);
    EXPECT_EQ(name->GetValue(), typed) << "the refused name stays";
    long from = -1, to = -1;
    name->GetSelection(&from, &to);
    EXPECT_EQ(to - from, static_cast<long>(std::string(typed).size())) << "the refused name is selected";
  }
  EXPECT_EQ(Child<wxTextCtrl>(&dlg, CPackFileDialog::IDC_DISTRIBUTOR)->GetValue(), "Shop");

  name->ChangeValue("/some/folder/cfg");
  EXPECT_TRUE(dlg.OnFileNameOK());
  EXPECT_EQ(dlg.GetKvfName(), "cfg.kvf");
  EXPECT_EQ(dlg.GetPathName(), dir.File("remote.exe"));
  EXPECT_EQ(dlg.GetFilterIndex(), 1);
  EXPECT_EQ(dlg.GetDistributor(), "Shop");
  EXPECT_EQ(dlg.GetComments(), "line 1\nline 2");
  EXPECT_TRUE(dlg.GetSaveKvf());
}

TEST(PackFileDialog, OkEndsTheModalLoopOnlyForAnAcceptedName) {
  NEED_DISPLAY();
  Hooks hooks;
  test::TempDir dir;
  CPackFileDialog dlg("exe", dir.File("prog"), "Zandor (*.exe)|*.exe||", nullptr);
  auto* name = Child<wxTextCtrl>(&dlg, CPackFileDialog::IDC_KVF_NAME);
  name->ChangeValue("bad.txt");
  bool stayedOpen = false;
  dlg.CallAfter([&] {
    Press(dlg.FindWindow(wxID_OK));
    stayedOpen = dlg.IsModal();
    name->ChangeValue("good");
    Press(dlg.FindWindow(wxID_OK));
  });
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(hooks.messages, std::vector<std::string>{kPackBadExtension});
  EXPECT_EQ(dlg.GetKvfName(), "good.kvf");
}

// A refused configuration name typed by the user and confirmed with Return: the message box shows
// the refusal while the dialog waits under it with the typed name, Return answers the message, and
// the dialog stays until an accepted name, which Return then takes.
TEST(PackFileDialog, TypedRefusedNamesShowTheirMessageAndTheDialogStays) {
  NEED_DISPLAY();
  if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "no xdotool";
  test::TempDir dir;
  CPackFileDialog dlg("exe", dir.File("prog"), "Zandor (*.exe)|*.exe||", nullptr);
  auto* name = Child<wxTextCtrl>(&dlg, CPackFileDialog::IDC_KVF_NAME);
  ASSERT_NE(name, nullptr);

  // What shows while a message box is up, read by a timer that runs in the message box's own loop;
  // it then answers the box with Return.
  struct Seen {
    std::string text, field;
    bool dialogOpen;
  };
  std::vector<Seen> seen;
  // Each box is told by its X window: the next box may be made at the address of the one before.
  std::string answered;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxGenericMessageDialog* box = test::ShownMessageBox();
    const std::string id = box ? test::XWindowId(box) : std::string();
    if (id.empty() || id == answered) return;
    answered = id;
    seen.push_back({test::MessageBoxText(box), Hooks::StdText(name->GetValue()), dlg.IsModal() && dlg.IsShown()});
    if (test::Xdotool({"windowfocus", "--sync", test::XWindowId(box)})) test::Xdotool({"key", "Return"});
  });
  watch.Start(50);

  // Types `text` over the name field's contents and presses Return.
  const auto enter = [&](const std::string& text) {
    if (!test::FocusWindow(&dlg)) return false;
    if (!test::ClickOn(name, [&]() { return name->HasFocus(); })) return false;
    // A fresh display may drop the first keys: the field is typed again until it holds the text.
    for (int attempt = 0; attempt < 3 && Hooks::StdText(name->GetValue()) != text; ++attempt) {
      test::Xdotool({"key", "ctrl+a", "BackSpace"});
      if (!text.empty()) test::Xdotool({"type", "--delay", "20", text});
      test::PumpUntil([&]() { return Hooks::StdText(name->GetValue()) == text; }, 10s);
    }
    if (Hooks::StdText(name->GetValue()) != text) return false;
    return test::Xdotool({"key", "Return"}).has_value();
  };

  const std::pair<std::string, std::string> refused[] = {
      {"", "Please, fill in all fields"},
      {"a.txt", "Please, indicate the correct file extension"},
      {"a.KVF", "Please, indicate the correct file extension"}};
  std::vector<bool> stayed;
  dlg.CallAfter([&]() {
    for (const auto& [typed, text] : refused) {
      const size_t before = seen.size();
      if (!enter(typed)) {
        ADD_FAILURE() << "could not type \"" << typed << "\"";
        break;
      }
      test::PumpUntil([&]() { return seen.size() > before && !test::ShownMessageBox(); });
      stayed.push_back(dlg.IsModal() && dlg.IsShown());
    }
    if (enter("good")) test::PumpUntil([&]() { return !dlg.IsModal(); });
    if (dlg.IsModal()) dlg.EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  watch.Stop();

  ASSERT_EQ(seen.size(), std::size(refused));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].text, refused[i].second) << "typed \"" << refused[i].first << "\"";
    EXPECT_EQ(seen[i].field, refused[i].first) << "the typed name stays";
    EXPECT_TRUE(seen[i].dialogOpen) << refused[i].first;
  }
  EXPECT_EQ(stayed, std::vector<bool>(std::size(refused), true)) << "the dialog stays after the message";
  EXPECT_EQ(dlg.GetKvfName(), "good.kvf");
  EXPECT_EQ(dlg.GetPathName(), dir.File("prog.exe"));
}

TEST(PackFileDialog, ProgramOverTheConfigurationIsRefusedAndTheDialogStays) {
  NEED_DISPLAY();
  Hooks hooks;
  test::TempDir dir;
  const std::string document = dir.File("conf.kvf");
  test::WriteFileBytes(document, {1, 2, 3});
  CPackFileDialog dlg("exe", dir.File("conf"), "Zandor (*.exe)|*.exe||", nullptr);
  dlg.SetDocumentPath(document);
  auto* path = dynamic_cast<wxTextCtrl*>(dlg.FindWindowByLabel("Browse...")->GetPrevSibling());
  ASSERT_NE(path, nullptr);
  auto* keep = Child<wxCheckBox>(&dlg, CPackFileDialog::IDC_SAVE_KVF);
  // (typed path, configuration name, Save KVF-file)
  const std::tuple<std::string, const char*, bool> refused[] = {
      {document, "conf", true}, {document, "other", false}, {dir.File("x.kvf"), "x.kvf", true}};
  for (const auto& [typed, name, save] : refused) {
    path->ChangeValue(typed);
    Child<wxTextCtrl>(&dlg, CPackFileDialog::IDC_KVF_NAME)->ChangeValue(name);
    keep->SetValue(save);
    hooks.messages.clear();
    EXPECT_FALSE(dlg.OnFileNameOK()) << typed << " " << name;
    EXPECT_EQ(hooks.messages, std::vector<std::string>{kPackOverConfiguration}) << typed << " " << name;
    EXPECT_EQ(dlg.GetPathName(), dir.File("conf")) << "nothing handed on";
  }
  path->ChangeValue(dir.File("conf"));
  EXPECT_TRUE(dlg.OnFileNameOK());
  EXPECT_EQ(dlg.GetPathName(), dir.File("conf.exe"));
  EXPECT_EQ(test::ReadFileBytes(document), (std::vector<uint8_t>{1, 2, 3}));
}

// A program path typed without a folder (or below one) lies in the folder the field started in, the
// document's, as a file dialog showing that folder takes it; for an untitled configuration ("Untitled",
// no folder) in the working folder. The working folder is another one meanwhile.
TEST(PackFileDialog, ANameWithoutAFolderGoesBesideTheDocument) {
  NEED_DISPLAY();
  Hooks hooks;
  test::TempDir dir;
  std::filesystem::create_directories(dir.File("remotes/sub"));
  std::filesystem::create_directory(dir.File("pg"));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.File("pg"));
  const std::string working = std::filesystem::current_path().string();
  const struct {
    std::string start, typed, program;
  } rows[] = {
      {dir.File("remotes/living"), "gift3", dir.File("remotes/gift3.exe")},
      {dir.File("remotes/living"), "sub/gift3", dir.File("remotes/sub/gift3.exe")},
      {dir.File("remotes/living"), dir.File("pg/gift3"), dir.File("pg/gift3.exe")},
      {"Untitled", "gift3", working + "/gift3.exe"},
  };
  for (const auto& row : rows) {
    CPackFileDialog dlg("exe", row.start, "Zandor (*.exe)|*.exe||", nullptr);
    dynamic_cast<wxTextCtrl*>(dlg.FindWindowByLabel("Browse...")->GetPrevSibling())->ChangeValue(row.typed);
    Child<wxTextCtrl>(&dlg, CPackFileDialog::IDC_KVF_NAME)->ChangeValue("living");
    Child<wxCheckBox>(&dlg, CPackFileDialog::IDC_SAVE_KVF)->SetValue(true);
    EXPECT_TRUE(dlg.OnFileNameOK()) << row.start << " + " << row.typed;
    EXPECT_EQ(dlg.GetPathName(), row.program) << row.start << " + " << row.typed;
    EXPECT_EQ(PackConfigurationPath(dlg.GetPathName(), dlg.GetKvfName(), true),
              std::filesystem::path(row.program).parent_path().string() + "/living.kvf");
  }
  std::filesystem::current_path(before);
  EXPECT_TRUE(hooks.messages.empty());
}

// An existing program file, or a configuration of the kept name that is not the open document's
// own, is replaced only after Yes; No keeps the dialog (and so every byte of the files). With a
// type that writes another model's format the open document's own file is asked about too, and the
// question names the format.
TEST(PackFileDialog, ReplacingAFileIsAskedAndNoKeepsTheDialog) {
  NEED_DISPLAY();
  Hooks hooks;
  test::TempDir dir;
  const std::string document = dir.File("mine.kvf"), program = dir.File("keep.exe"), conf = dir.File("conf.kvf");
  const std::vector<uint8_t> programBytes = {'M', 'Z', 1}, confBytes = {'K', 'V', 'F'};
  test::WriteFileBytes(document, {1, 2, 3});
  test::WriteFileBytes(program, programBytes);
  test::WriteFileBytes(conf, confBytes);
  const auto question = [](const std::string& path) { return path + " already exists.\nDo you want to replace it?"; };
  const auto velmar = [](const std::string& path) {
    return path + " already exists.\nIt will be written in the Velmar format.\nDo you want to replace it?";
  };
  struct Row {
    std::string typed;  // the program path as typed
    const char* name;
    bool keep;
    std::string documentPath;
    std::vector<bool> replies;
    std::vector<std::string> asked;
    bool accepted;
    int entry = 0;  // the type chosen: 0 the Zandor (the document's own format), 1 the Velmar
  };
  const Row rows[] = {
      {program, "conf", true, document, {false}, {question(program)}, false},
      {dir.File("keep"), "conf", false, document, {false}, {question(program)}, false},  // ".exe" completed
      {dir.File("new.exe"), "conf", true, document, {false}, {question(conf)}, false},
      {program, "conf.kvf", true, document, {true, false}, {question(program), question(conf)}, false},
      {program, "conf", true, document, {true, true}, {question(program), question(conf)}, true},
      {dir.File("new.exe"), "conf", true, conf, {}, {}, true},  // the open document's own configuration
      {dir.File("new.exe"), "conf", false, document, {}, {}, true},  // the configuration is not kept
      // The Velmar type: the open document's own file is converted only after Yes.
      {dir.File("new.exe"), "conf", true, conf, {false}, {velmar(conf)}, false, 1},
      {program, "conf", true, conf, {true, false}, {question(program), velmar(conf)}, false, 1},
      {dir.File("new.exe"), "conf", true, document, {false}, {velmar(conf)}, false, 1},
      {dir.File("new.exe"), "conf", true, conf, {true}, {velmar(conf)}, true, 1},
      {dir.File("new.exe"), "conf", false, conf, {}, {}, true, 1},
  };
  for (const Row& row : rows) {
    CPackFileDialog dlg("exe", dir.File("start"), "Zandor (*.exe)|*.exe|Velmar (*.exe)|*.exe||", nullptr);
    dlg.SetDocumentPath(row.documentPath);
    dlg.SetOtherModels({"", "Velmar"});
    wxChoice* type = nullptr;
    for (wxWindow* child : dlg.GetChildren())
      if (auto* choice = dynamic_cast<wxChoice*>(child)) type = choice;
    ASSERT_NE(type, nullptr);
    type->SetSelection(row.entry);
    auto* path = dynamic_cast<wxTextCtrl*>(dlg.FindWindowByLabel("Browse...")->GetPrevSibling());
    ASSERT_NE(path, nullptr);
    path->ChangeValue(row.typed);
    Child<wxTextCtrl>(&dlg, CPackFileDialog::IDC_KVF_NAME)->ChangeValue(row.name);
    Child<wxCheckBox>(&dlg, CPackFileDialog::IDC_SAVE_KVF)->SetValue(row.keep);
    hooks.questions.clear();
    hooks.messages.clear();
    hooks.replies = row.replies;
    EXPECT_EQ(dlg.OnFileNameOK(), row.accepted) << row.typed << " " << row.name;
    if (row.accepted) {
      EXPECT_EQ(dlg.GetFilterIndex(), row.entry);
    }
    EXPECT_EQ(hooks.questions, row.asked) << row.typed << " " << row.name;
    EXPECT_TRUE(hooks.messages.empty()) << row.typed;
    EXPECT_EQ(dlg.GetPathName(), row.accepted ? (row.typed == program ? program : dir.File("new.exe"))
                                              : dir.File("start"))
        << "only an accepted path is handed on";
    EXPECT_EQ(test::ReadFileBytes(program), programBytes);
    EXPECT_EQ(test::ReadFileBytes(conf), confBytes);
  }
}

// A program or a kept configuration that the writer would refuse (read-only, a FIFO) is said at
// once, with the writer's reason under a headline that names the file: no question about replacing
// it comes first (any question fails the test). The dialog stays; every file stays what it was.
TEST(PackFileDialog, AFileTheWriterRefusesIsSaidBeforeAnyQuestion) {
  NEED_DISPLAY();
  Hooks hooks;
  test::TempDir dir;
  const std::string locked = dir.File("locked.exe"), fifo = dir.File("fifo.exe"), kept = dir.File("kept.kvf");
  test::WriteFileBytes(locked, {'M', 'Z'});
  test::WriteFileBytes(kept, {'K', 'V', 'F'});
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string typed;
    const char* name;
    bool keep;
    std::string message;
  } rows[] = {
      {locked, "conf", false,
       locked + " cannot be saved; nothing was written.\ncannot write " + locked + ": the file is read-only"},
      {dir.File("locked"), "conf", false,  // ".exe" completed
       locked + " cannot be saved; nothing was written.\ncannot write " + locked + ": the file is read-only"},
      {fifo, "conf", true,
       fifo + " cannot be saved; nothing was written.\ncannot write " + fifo + ": it is not a regular file"},
      {dir.File("new.exe"), "kept", true,
       kept + " cannot be saved; nothing was written.\ncannot write " + kept + ": the file is read-only"},
  };
  for (const auto& row : rows) {
    CPackFileDialog dlg("exe", dir.File("start"), "Zandor (*.exe)|*.exe||", nullptr);
    dlg.SetDocumentPath(dir.File("open.kvf"));
    dynamic_cast<wxTextCtrl*>(dlg.FindWindowByLabel("Browse...")->GetPrevSibling())->ChangeValue(row.typed);
    Child<wxTextCtrl>(&dlg, CPackFileDialog::IDC_KVF_NAME)->ChangeValue(row.name);
    Child<wxCheckBox>(&dlg, CPackFileDialog::IDC_SAVE_KVF)->SetValue(row.keep);
    hooks.messages.clear();
    EXPECT_FALSE(dlg.OnFileNameOK()) << row.typed;
    EXPECT_EQ(hooks.messages, std::vector<std::string>{row.message}) << row.typed;
    EXPECT_EQ(dlg.GetPathName(), dir.File("start")) << "nothing handed on";
  }
  EXPECT_TRUE(hooks.questions.empty());
  EXPECT_EQ(test::ReadFileBytes(locked), (std::vector<uint8_t>{'M', 'Z'}));
  EXPECT_EQ(test::ReadFileBytes(kept), (std::vector<uint8_t>{'K', 'V', 'F'}));
  struct stat st {};
  EXPECT_TRUE(::stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// A Download program of five bytes and a golden configuration in a folder of their own.
class MakeExeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    NEED_DISPLAY();
    test::WriteFileBytes(download, std::vector<uint8_t>(5, 0xAA));
    std::filesystem::copy_file(test::Fixture("kvf/rich_60301.kvf"), config);
    golden = test::ReadFileBytes(config);
  }

  Hooks hooks;
  test::TempDir dir;
  const std::string download = dir.File("Download"), config = dir.File("rich_60301.kvf");
  std::vector<uint8_t> golden;
};

TEST_F(MakeExeDialog, MakesAProgramFromAGoldenConfiguration) {
  CMakeExeDlg dlg(nullptr, "Zandor Files (*.kvf)|*.kvf||", download);
  EXPECT_EQ(dlg.GetTitle(), "Make .EXE file");
  auto* make = Child<wxButton>(&dlg, CMakeExeDlg::IDC_MAKE_EXE);
  ASSERT_NE(make, nullptr);
  EXPECT_FALSE(make->IsEnabled()) << "disabled until the path changes";
  for (int id : {CMakeExeDlg::IDC_FILE, CMakeExeDlg::IDC_DISTRIBUTOR, CMakeExeDlg::IDC_COMMENTS}) {
    auto* edit = Child<wxTextCtrl>(&dlg, id);
    edit->SetValue(std::string(255, 'w'));
    edit->SetInsertionPointEnd();
    edit->WriteText("more");
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (edit->GetValue().size() > 255u && std::chrono::steady_clock::now() < end) wxYield();
    EXPECT_EQ(edit->GetValue().size(), 255u) << id;
  }
  EXPECT_TRUE(make->IsEnabled());

  // Browse fills the path from the open dialog with the current model's filter.
  hooks.answer = config;
  Press(Child<wxButton>(&dlg, CMakeExeDlg::IDC_BROWSE));
  EXPECT_EQ(hooks.titles.back(), "Open");
  EXPECT_EQ(hooks.wildcards.back(), "Zandor Files (*.kvf)|*.kvf");
  EXPECT_EQ(Child<wxTextCtrl>(&dlg, CMakeExeDlg::IDC_FILE)->GetValue(), config);
  Child<wxTextCtrl>(&dlg, CMakeExeDlg::IDC_DISTRIBUTOR)->SetValue("Shop");
  Child<wxTextCtrl>(&dlg, CMakeExeDlg::IDC_COMMENTS)->SetValue("x");
  dlg.Show();
  Screenshot(&dlg, "make-exe");

  hooks.answer = dir.File("made");
  Press(make);
  EXPECT_EQ(hooks.titles.back(), kMakeExeTitle);
  EXPECT_EQ(hooks.wildcards.back(), "Executable File|*.exe");
  ASSERT_EQ(hooks.messages, std::vector<std::string>{kMakeExeDone});
  const std::vector<uint8_t> program = test::ReadFileBytes(dir.File("made.exe"));
  const size_t L = golden.size();
  ASSERT_EQ(program.size(), 5 + L + 4 + 4 + 14 + 4 + 4 + 4 + 1 + 4 + 8);
  EXPECT_EQ(std::vector<uint8_t>(program.begin() + 5, program.begin() + 5 + static_cast<long>(L)), golden);
  std::vector<uint8_t> want = {5, 0, 0, 0, static_cast<uint8_t>(L), static_cast<uint8_t>(L >> 8),
                               static_cast<uint8_t>(L >> 16), static_cast<uint8_t>(L >> 24)};
  for (uint8_t b : test::Hex("72 69 63 68 5f 36 30 33 30 31 2e 6b 76 66  0e 00 00 00"  // "rich_60301.kvf" 14
                             "53 68 6f 70  04 00 00 00  78  01 00 00 00"                // "Shop" 4, "x" 1
                             "21 44 57 5f 45 58 45 21"))
    want.push_back(b);
  EXPECT_EQ(std::vector<uint8_t>(program.begin() + 5 + static_cast<long>(L), program.end()), want);
  downloader::CPayloadInfo info;
  ASSERT_EQ(info.ReadTrailer(dir.File("made.exe")), downloader::kTrailerRead);
  EXPECT_EQ(info.file_name, "rich_60301.kvf");
  EXPECT_EQ(info.length, L);

  // A configuration that is gone: the failure text, naming the file and the reason; the dialog stays.
  Child<wxTextCtrl>(&dlg, CMakeExeDlg::IDC_FILE)->SetValue(dir.File("gone.kvf"));
  hooks.answer = dir.File("gone");
  Press(make);
  EXPECT_EQ(hooks.messages.back(),
            std::string(kPackFailed) + "\ncannot open " + dir.File("gone.kvf") + ": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir.File("gone.exe")));
  EXPECT_TRUE(dlg.IsShown());
  // A cancelled save dialog writes nothing and says nothing.
  hooks.answer = "";
  Press(make);
  EXPECT_EQ(hooks.messages.size(), 2u);
}

// Make .EXE never writes the program over the configuration it packs or the open document's file
// (the file dialog's own "Replace?" was answered), and asks again when the ".exe" it adds names an
// existing file. The dialog stays in every case.
TEST_F(MakeExeDialog, RefusesTheConfigurationAndAsksBeforeReplacingACompletedName) {
  const std::string document = dir.File("open.kvf"), program = dir.File("prog.exe");
  const std::vector<uint8_t> mine = {1, 2, 3}, old = {'M', 'Z'};
  test::WriteFileBytes(document, mine);
  test::WriteFileBytes(program, old);
  std::filesystem::create_directory(dir.File("sub"));

  CMakeExeDlg dlg(nullptr, "Zandor Files (*.kvf)|*.kvf||", download);
  dlg.SetDocumentPath(document);
  Child<wxTextCtrl>(&dlg, CMakeExeDlg::IDC_FILE)->SetValue(config);
  auto* make = Child<wxButton>(&dlg, CMakeExeDlg::IDC_MAKE_EXE);
  dlg.Show();
  for (const std::string& chosen : {config, dir.File("sub/../rich_60301.kvf"), document}) {
    hooks.messages.clear();
    hooks.answer = chosen;
    Press(make);
    EXPECT_EQ(hooks.messages, std::vector<std::string>{kPackOverConfiguration}) << chosen;
    EXPECT_TRUE(hooks.questions.empty()) << chosen;
    EXPECT_EQ(test::ReadFileBytes(config), golden) << chosen;
    EXPECT_EQ(test::ReadFileBytes(document), mine) << chosen;
    EXPECT_TRUE(dlg.IsShown());
  }

  // A read-only program, chosen whole or completed: said at once with the writer's reason, not asked
  // about; nothing written.
  const std::string locked = dir.File("locked.exe");
  test::WriteFileBytes(locked, old);
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  for (const std::string& chosen : {locked, dir.File("locked")}) {
    hooks.messages.clear();
    hooks.answer = chosen;
    Press(make);
    EXPECT_EQ(hooks.messages, std::vector<std::string>{locked + " cannot be saved; nothing was written.\ncannot write " +
                                                       locked + ": the file is read-only"})
        << chosen;
    EXPECT_TRUE(hooks.questions.empty()) << chosen;
    EXPECT_EQ(test::ReadFileBytes(locked), old);
  }

  // "prog" is completed to the existing prog.exe: No keeps it, Yes replaces it.
  const std::string question = program + " already exists.\nDo you want to replace it?";
  hooks.messages.clear();
  hooks.answer = dir.File("prog");
  hooks.replies = {false};
  Press(make);
  EXPECT_EQ(hooks.questions, std::vector<std::string>{question});
  EXPECT_TRUE(hooks.messages.empty()) << "No: nothing written, nothing more said";
  EXPECT_EQ(test::ReadFileBytes(program), old);
  EXPECT_TRUE(dlg.IsShown());
  hooks.replies = {true};
  Press(make);
  EXPECT_EQ(hooks.questions, (std::vector<std::string>{question, question}));
  EXPECT_EQ(hooks.messages, std::vector<std::string>{kMakeExeDone});
  const std::vector<uint8_t> written = test::ReadFileBytes(program);
  ASSERT_GT(written.size(), 5 + golden.size());
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 5), std::vector<uint8_t>(5, 0xAA));
  EXPECT_EQ(std::vector<uint8_t>(written.begin() + 5, written.begin() + 5 + static_cast<long>(golden.size())),
            golden);
  // The full name was asked about by the file dialog itself: no second question.
  test::WriteFileBytes(program, old);
  hooks.answer = program;
  Press(make);
  EXPECT_EQ(hooks.questions.size(), 2u);
  EXPECT_EQ(hooks.messages.back(), kMakeExeDone);
  EXPECT_NE(test::ReadFileBytes(program), old);
}


// The configuration open in the editor: a document of the file `path`, current while it lives.
class OpenConfiguration : public KVFDocument {
 public:
  explicit OpenConfiguration(const std::string& path) {
    SetPathNameOnly(path);
    MakeCurrent(this);
  }
  bool IsModifiedFlag() const override { return false; }
  void SetModifiedFlag(bool) override {}
  std::string GetTitleText() const override { return ""; }
  void SetTitleText(const std::string&) override {}
  void UpdateViews(int, void*) override {}
};

// Every save dialog of a file that is not the configuration (the grid definitions, a picture as the
// Icons page saves it, Pack-and-Go's program, Make .EXE's program) refuses the open configuration's
// file by whatever name it is reached: itself, a link, a link the added extension names, a link to
// its folder, "..", a hard link. Each says so and comes back (a file dialog opens again with the
// name as typed; Pack-and-Go's and Make .EXE's dialogs stay), and the file keeps every byte. Another
// name in the same folder is taken.
class SaveDialogTargets : public MakeExeDialog {};

TEST_F(SaveDialogTargets, NoneWritesOverTheOpenConfiguration) {
  const std::string conf = dir.File("conf.kvf");
  const std::vector<uint8_t> bytes = {'K', 'V', 'F', 1};
  test::WriteFileBytes(conf, bytes);
  ASSERT_EQ(::symlink("conf.kvf", dir.File("link.kvf").c_str()), 0);
  for (const char* name : {"same.txt", "same.bmp", "same.exe"}) ASSERT_EQ(::symlink("conf.kvf", dir.File(name).c_str()), 0);
  ASSERT_EQ(::symlink(dir.path().c_str(), dir.File("alias").c_str()), 0);
  std::filesystem::create_directory(dir.File("sub"));
  ASSERT_EQ(::link(conf.c_str(), dir.File("hard.kvf").c_str()), 0);
  const OpenConfiguration open(conf);

  // What a dialog did with the typed path: the path it would write ("" for none), and whether it
  // came back after its refusal.
  struct Outcome {
    std::string written;
    bool cameBack = false;
  };
  // A file dialog answered with `typed`, then left.
  const auto fileDialog = [&](const std::string& typed, const std::function<std::optional<std::string>()>& ask) {
    hooks.answers = {typed, ""};
    hooks.defaults.clear();
    const std::optional<std::string> path = ask();
    return Outcome{path.value_or(""), hooks.defaults.size() == 2 && hooks.defaults[1] == typed};
  };
  struct Dialog {
    const char* name;
    std::string extension, refusal;
    std::function<Outcome(const std::string& typed)> run;
  };
  const Dialog dialogs[] = {
      {"Export Grid Definitions", "txt", NotOverConfigurationText("The grid definitions"),
       [&](const std::string& typed) { return fileDialog(typed, [] { return AskGridsFile(nullptr); }); }},
      {"the Icons page's Save", "bmp", NotOverConfigurationText("The picture"),
       [&](const std::string& typed) {
         return fileDialog(typed, [] { return panel::Sheets().saveBitmapFile(nullptr); });
       }},
      {"Pack-and-Go", "exe", kPackOverConfiguration,
       [&](const std::string& typed) {
         CPackFileDialog dlg("exe", dir.File("conf"), "Zandor (*.exe)|*.exe||", nullptr);
         dlg.SetDocumentPath(conf);
         dynamic_cast<wxTextCtrl*>(dlg.FindWindowByLabel("Browse...")->GetPrevSibling())->ChangeValue(typed);
         Child<wxTextCtrl>(&dlg, CPackFileDialog::IDC_KVF_NAME)->ChangeValue("other");
         const bool ok = dlg.OnFileNameOK();
         return Outcome{ok ? dlg.GetPathName() : "", !ok};
       }},
      {"Make .EXE", "exe", kPackOverConfiguration,
       [&](const std::string& typed) {
         CMakeExeDlg dlg(nullptr, "Zandor Files (*.kvf)|*.kvf||", download);
         dlg.SetDocumentPath(conf);
         Child<wxTextCtrl>(&dlg, CMakeExeDlg::IDC_FILE)->SetValue(config);
         hooks.answers = {typed};
         Press(Child<wxButton>(&dlg, CMakeExeDlg::IDC_MAKE_EXE));
         const std::string made = WithDefaultExtension(typed, "exe");
         const bool written = !hooks.messages.empty() && hooks.messages.back() == kMakeExeDone;
         return Outcome{written ? made : "", !written};
       }},
  };
  for (const Dialog& dialog : dialogs) {
    SCOPED_TRACE(dialog.name);
    for (const std::string& typed : {conf, dir.File("link.kvf"), dir.File("same"), dir.File("alias/conf.kvf"),
                                     dir.File("sub/../conf.kvf"), dir.File("hard.kvf")}) {
      hooks.messages.clear();
      const Outcome outcome = dialog.run(typed);
      EXPECT_EQ(outcome.written, "") << typed;
      EXPECT_EQ(hooks.messages, std::vector<std::string>{dialog.refusal}) << typed;
      EXPECT_TRUE(outcome.cameBack) << typed;
      EXPECT_EQ(test::ReadFileBytes(conf), bytes) << typed;
    }
    hooks.messages.clear();
    const std::string other = dir.File("other." + dialog.extension);
    EXPECT_EQ(dialog.run(dir.File("other")).written, other);
    EXPECT_TRUE(hooks.messages.empty() || hooks.messages == std::vector<std::string>{kMakeExeDone});
  }
  EXPECT_TRUE(hooks.questions.empty());
}

}  // namespace
}  // namespace kestro::app
