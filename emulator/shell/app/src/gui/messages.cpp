#include "messages.h"

#include <wx/wx.h>

#include <wx/generic/msgdlgg.h>

#include "kestro/emushell/layout.h"

namespace kestro::emushell {

int ShowEmulatorMessage(wxWindow* parent, const wxString& text, long style) {
  // wxWidgets' own box rather than the toolkit's: a window of this program, kept on top, which the
  // program's tests can find and answer.
  wxGenericMessageDialog box(parent, text, kWindowClass, style | wxSTAY_ON_TOP | wxCENTRE);
  return box.ShowModal();
}

namespace {

constexpr int kIdBuildDate = 1010;
constexpr int kIdVersion = 1017;

class AboutDialog : public wxDialog {
 public:
  explicit AboutDialog(wxWindow* parent) : wxDialog(parent, 100, "About KestroEmulator") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* version = new wxStaticText(
        this, kIdVersion,
        wxString::Format("%s Version %d.%d.%d.%d", kWindowClass, kVersionMajor, kVersionMinor, kVersionBuild,
                         kVersionRevision));
    auto* built = new wxStaticText(this, kIdBuildDate, wxString::Format("%s/%s", __DATE__, __TIME__));
    sizer->Add(version, 0, wxALL, 10);
    sizer->Add(built, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
  }
};

constexpr const char* kHelpText =
    "The KestroEmulator 'hard keys' can be used by clicking on them or by using one of the following keys "
    "from your keyboard's numeric pad:\n\n"
    "\".\"\tvolume -\n"
    "\"1\"\tleft\n"
    "\"2\"\tright\n"
    "\"3\"\tvolume +\n"
    "\"4\"\tmost left\n"
    "\"5\"\tmost right\n"
    "\"6\"\tchannel -\n"
    "\"7\"\tbacklight\n"
    "\"9\"\tchannel +\n"
    "\"*\"\tmute";

class HelpDialog : public wxDialog {
 public:
  explicit HelpDialog(wxWindow* parent) : wxDialog(parent, 134, "KestroEmulator Help") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, kHelpText);
    text->Wrap(360);
    sizer->Add(text, 0, wxALL, 10);
    sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
  }
};

}  // namespace

void ShowAboutDialog(wxWindow* parent) {
  AboutDialog dialog(parent);
  dialog.ShowModal();
}

void ShowHelpDialog(wxWindow* parent) {
  HelpDialog dialog(parent);
  dialog.ShowModal();
}

}  // namespace kestro::emushell
