/*
 * Builds the emulator's message boxes and its two modal dialogs, which read their texts from one
 * shared layout pointer at the moment they open.
 */
#include "messages.h"

#include <wx/wx.h>

#include "kestro/emushell/layout.h"
#include "kestro/gui/question_box.h"

namespace kestro::emushell {

namespace {
// Not owned: SetMessageLayout keeps only the address, so the layout given must outlive every later
// box.
const ShellLayout* g_layout = nullptr;
}  // namespace

void SetMessageLayout(const ShellLayout& layout) { g_layout = &layout; }
const ShellLayout& MessageLayout() { return g_layout ? *g_layout : ColourLayout(); }

int ShowEmulatorMessage(wxWindow* parent, const wxString& text, long style) {
  return gui::AskQuestion(parent, text, MessageLayout().windowClass, style | wxSTAY_ON_TOP);
}

namespace {

constexpr int kIdBuildDate = 1010;
constexpr int kIdVersion = 1017;

class AboutDialog : public wxDialog {
 public:
  explicit AboutDialog(wxWindow* parent) : wxDialog(parent, 100, "About KestroEmulator") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* version = new wxStaticText(this, kIdVersion, MessageLayout().versionText);
    auto* built = new wxStaticText(this, kIdBuildDate, MessageLayout().buildText);
    sizer->Add(version, 0, wxALL, 10);
    // No top border here: the 10 pixels below the version line already make the gap, which would
    // otherwise be 20.
    sizer->Add(built, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
  }
};

class HelpDialog : public wxDialog {
 public:
  explicit HelpDialog(wxWindow* parent) : wxDialog(parent, 134, "KestroEmulator Help") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, MessageLayout().helpText);
    // Must come before SetSizerAndFit, which takes the dialog's width from the text as it is
    // wrapped by then.
    text->Wrap(360);
    sizer->Add(text, 0, wxALL, 10);
    sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
  }
};

}  // namespace

void ShowAboutDialog(wxWindow* parent) {
  // The dialog can live on the stack because ShowModal returns only once it is closed.
  AboutDialog dialog(parent);
  dialog.ShowModal();
}

void ShowHelpDialog(wxWindow* parent) {
  HelpDialog dialog(parent);
  dialog.ShowModal();
}

}  // namespace kestro::emushell
