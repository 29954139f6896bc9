// The Download program with a driver that works the wizard in place of a person, for the end-to-end
// tests. Self-downloading programs written from this binary behave exactly as ones written from
// Download; the driver only presses buttons, ticks the box and answers message boxes.
//
// KESTRO_WIZARD_SCRIPT holds the steps, separated by blanks:
//   wait:N       wait until page N (1 to 4) is shown and takes input (no download dialog over it, as
//                a person meets it), then log its fields
//   next / back  press the button
//   extract      tick "Extract configuration file..."
//   answer:X     wait for a message box, log its text and answer it (X: yes, no, ok)
//   about        open the About box and close it again
//   close        close the wizard's window
//   cancel       wait for the download dialog and press its Cancel button
//   cancel-sending  the same once the dialog says that the file is going out
//   put:FROM,TO  wait for a message box and, while it is up, put a copy of FROM at TO as another
//                program would (written beside it and renamed over it)
//   fifo:TO      the same with a FIFO that no program writes (whose plain open waits for good)
// Everything is logged to standard output, one line per event; a step that does not come within
// 60 seconds ends the program with status 3.

#include <wx/wx.h>

#include <wx/generic/msgdlgg.h>
#include <wx/timer.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "download_app.h"
#include "download_dialog.h"
#include "wizard.h"

namespace kestro::downloader {
namespace {

void Log(const wxString& line) {
  std::printf("%s\n", line.utf8_str().data());
  std::fflush(stdout);
}

wxString Escape(const wxString& text) {
  wxString s = text;
  s.Replace("\n", "\\n");
  return s;
}

class WizardDriver : public wxTimer {
 public:
  WizardDriver(CWizardApp* wizard, std::vector<std::string> steps) : wizard_(wizard), steps_(std::move(steps)) {
    last_progress_ = std::chrono::steady_clock::now();
    Start(50);
  }

  void Notify() override {
    if (busy_) return;
    if (std::chrono::steady_clock::now() - last_progress_ > std::chrono::seconds(60)) {
      Log(wxString::Format("stuck at step %zu", next_));
      std::fflush(stdout);
      std::_Exit(3);
    }
    wxGenericMessageDialog* box = OpenMessageBox();
    if (next_ >= steps_.size()) {
      if (box) Answer(box, wxID_OK, "unexpected ");
      return;
    }
    const std::string step = steps_[next_];
    if (step.rfind("answer:", 0) == 0) {
      if (!box) return;
      const std::string how = step.substr(7);
      Answer(box, how == "yes" ? wxID_YES : how == "no" ? wxID_NO : wxID_OK, "");
      Advance();
      return;
    }
    if (step.rfind("put:", 0) == 0) {
      if (!box) return;
      const std::string from = step.substr(4, step.find(',') - 4), to = step.substr(step.find(',') + 1);
      std::error_code error;
      std::filesystem::copy_file(from, to + ".other", std::filesystem::copy_options::overwrite_existing, error);
      if (!error) std::filesystem::rename(to + ".other", to, error);
      Log(wxString::Format("put %s", error ? "failed" : "done"));
      Advance();
      return;
    }
    if (step.rfind("fifo:", 0) == 0) {
      if (!box) return;
      const std::string to = step.substr(5);
      std::error_code error;
      std::filesystem::remove(to + ".other", error);
      const bool made = ::mkfifo((to + ".other").c_str(), 0600) == 0;
      if (made) std::filesystem::rename(to + ".other", to, error);
      Log(wxString::Format("fifo %s", made && !error ? "done" : "failed"));
      Advance();
      return;
    }
    if (box) {
      // A message the script did not expect: log it and let it go.
      Answer(box, box->GetMessageDialogStyle() & wxYES_NO ? wxID_NO : wxID_OK, "unexpected ");
      return;
    }
    if (step.rfind("wait:", 0) == 0) {
      const int n = std::atoi(step.c_str() + 5);
      if (PageNumber() != n || ModalDownloadDialog()) return;
      Log(wxString::Format("page %d \"%s\"", n, wizard_->GetTitle()));
      if (n == 1) {
        for (int id : {kIdFileName, kIdSize, kIdDistributor, kIdComments}) {
          auto* field = static_cast<wxTextCtrl*>(wizard_->FindWindow(id));
          Log(wxString::Format("field %d \"%s\"", id, Escape(field->GetValue())));
        }
      }
      Advance();
    } else if (step == "next" || step == "back") {
      Log(step);
      Press(step == "next" ? wxID_FORWARD : wxID_BACKWARD);
      Advance();
    } else if (step == "extract") {
      auto* box_control = static_cast<wxCheckBox*>(wizard_->FindWindow(kIdExtract));
      box_control->SetValue(true);
      Log("extract");
      Advance();
    } else if (step == "about") {
      Log("about");
      Press(kIdAbout);
      Advance();
      // The About box is a plain dialog: close it once it is up.
      steps_.insert(steps_.begin() + static_cast<long>(next_), "close-about");
    } else if (step == "close") {
      Log("close");
      busy_ = true;
      wizard_->CallAfter([this] {
        busy_ = false;
        wizard_->Close();
      });
      Advance();
    } else if (step == "cancel" || step == "cancel-sending") {
      CDownloadDlg* dialog = ModalDownloadDialog();
      if (dialog && (step == "cancel" || dialog->GetTitle().StartsWith("Downloading Configuration"))) {
        Log(wxString::Format("cancel \"%s\"", dialog->GetTitle()));
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        dialog->GetEventHandler()->ProcessEvent(click);
        Advance();
      }
    } else if (step == "close-about") {
      for (wxWindow* w : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<CDownloadAboutDlg*>(w); dialog && dialog->IsModal()) {
          Log(wxString::Format("about \"%s\"", dialog->GetTitle()));
          dialog->EndModal(wxID_OK);
          Advance();
        }
      }
    } else {
      Log("bad step " + step);
      std::_Exit(4);
    }
  }

 private:
  int PageNumber() const {
    wxWizardPage* page = wizard_->GetCurrentPage();
    if (page == wizard_->page1()) return 1;
    if (page == wizard_->page2()) return 2;
    if (page == wizard_->page3()) return 3;
    if (page == wizard_->page4()) return 4;
    return 0;
  }

  // The download dialog while it runs over page 3 (the pages take no input meanwhile), or null.
  static CDownloadDlg* ModalDownloadDialog() {
    for (wxWindow* w : wxTopLevelWindows) {
      if (auto* dialog = dynamic_cast<CDownloadDlg*>(w); dialog && dialog->IsModal()) return dialog;
    }
    return nullptr;
  }

  static wxGenericMessageDialog* OpenMessageBox() {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* box = dynamic_cast<wxGenericMessageDialog*>(w);
      if (box && box->IsShown() && box->IsModal()) return box;
    }
    return nullptr;
  }

  void Answer(wxGenericMessageDialog* box, int id, const char* prefix) {
    // Where the box lies on the screen, frame and all (the screen is the only one).
    const wxRect at = box->GetScreenRect();
    // How far right its text reaches: the box shows each line of its text as a control of its own.
    int text_right = 0;
    for (wxWindow* child : box->GetChildren()) {
      if (auto* line = dynamic_cast<wxStaticText*>(child))
        text_right = std::max(text_right, line->GetPosition().x + line->GetTextExtent(line->GetLabel()).x);
    }
    Log(wxString::Format("%sbox at %d,%d size %dx%d text to %d of %d", prefix, at.x, at.y, at.width, at.height,
                         text_right, box->GetClientSize().x));
    Log(wxString::Format("%smessage \"%s\" \"%s\"", prefix, Escape(box->GetMessage()), box->GetTitle()));
    box->EndModal(id);
  }

  // Pressing a button may run a modal loop (the download dialog): do it from the event loop, not
  // from inside this timer's callback, so that the timer keeps firing meanwhile.
  void Press(int id) {
    wxWindow* button = wizard_->FindWindow(id);
    if (!button || !button->IsEnabled()) {
      Log(wxString::Format("button %d not available", id));
      return;
    }
    busy_ = true;
    wizard_->CallAfter([this, button] {
      busy_ = false;
      wxCommandEvent click(wxEVT_BUTTON, button->GetId());
      click.SetEventObject(button);
      button->GetEventHandler()->ProcessEvent(click);
    });
  }

  void Advance() {
    ++next_;
    last_progress_ = std::chrono::steady_clock::now();
  }

  CWizardApp* wizard_;
  std::vector<std::string> steps_;
  size_t next_ = 0;
  bool busy_ = false;
  std::chrono::steady_clock::time_point last_progress_;
};

}  // namespace

class DrivenDownloadApp : public CDownloadApp {
 protected:
  void OnWizardCreated(CWizardApp* wizard) override {
    std::vector<std::string> steps;
    const char* script = std::getenv("KESTRO_WIZARD_SCRIPT");
    std::istringstream in(script ? script : "");
    for (std::string step; in >> step;) steps.push_back(step);
    Log(payload().present ? "payload present" : "payload absent");
    driver_ = std::make_unique<WizardDriver>(wizard, std::move(steps));
  }

 public:
  int OnExit() override {
    driver_.reset();
    Log("exit");
    return CDownloadApp::OnExit();
  }

 private:
  std::unique_ptr<WizardDriver> driver_;
};

}  // namespace kestro::downloader

wxIMPLEMENT_APP(kestro::downloader::DrivenDownloadApp);
