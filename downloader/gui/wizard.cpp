#include <wx/wx.h>

#include "wizard.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/generic/statbmpg.h>
#include <wx/generic/stattextg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <sys/stat.h>

#include <vector>

#include "download_dialog.h"
#include "kestro/common/cp1252.h"
#include "kestro/downloader/download_worker.h"
#include "kestro/downloader/payload_copy.h"
#include "kestro/platform/serial_port.h"
#include "kestro/gui/file_names.h"
#include "messages.h"
#include "static_link.h"

#ifndef KESTRO_DOWNLOAD_VERSION
#define KESTRO_DOWNLOAD_VERSION "1, 0, 4, 0"
#endif

namespace kestro::downloader {
namespace {

// Asked before an extracted copy replaces a file of the same name beside the program.
constexpr char kReplaceQuestion[] = "%s already exists.\nDo you want to replace it?";

wxString Text(unsigned id) { return wxString::FromUTF8(DownloaderMessage(id)); }
wxString WebAddress() { return Text(kTextWebAddress); }

// A text of a page, wrapped to the width of the page's own column.
wxStaticText* Label(wxWindow* parent, const char* text) {
  auto* label = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(text));
  label->Wrap(parent->ConvertDialogToPixels(wxSize(160, 0)).x);
  return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pictures

wxBitmap MakeWizardPicture(const wxSize& size) {
  wxBitmap bmp(size);
  wxMemoryDC dc(bmp);
  dc.GradientFillLinear(wxRect(size), wxColour(0x1F, 0x4E, 0x8C), wxColour(0x9C, 0xC3, 0xE6), wxSOUTH);
  // A remote control with its touch screen and a few keys.
  const int w = size.x * 2 / 5, h = size.y * 4 / 5;
  const wxRect body((size.x - w) / 2, (size.y - h) / 2, w, h);
  dc.SetPen(wxPen(wxColour(0x20, 0x20, 0x20), 2));
  dc.SetBrush(wxBrush(wxColour(0x3A, 0x3A, 0x3A)));
  dc.DrawRoundedRectangle(body, w / 6);
  const wxRect screen(body.x + w / 8, body.y + h / 10, w - w / 4, h / 2);
  dc.SetBrush(wxBrush(wxColour(0xD8, 0xF0, 0xD0)));
  dc.DrawRectangle(screen);
  dc.SetBrush(wxBrush(wxColour(0xC0, 0xC0, 0xC0)));
  const int key = std::max(3, w / 7);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col)
      dc.DrawCircle(body.x + w / 4 + col * w / 4, screen.GetBottom() + h / 8 + row * h / 7, key / 2);
  dc.SetTextForeground(wxColour(0x1F, 0x4E, 0x8C));
  wxFont font = wxFontInfo(std::max(6, h / 14)).Bold();
  dc.SetFont(font);
  const wxString kvf = "KVF";
  const wxSize ext = dc.GetTextExtent(kvf);
  dc.DrawText(kvf, screen.x + (screen.width - ext.x) / 2, screen.y + (screen.height - ext.y) / 2);
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

wxBitmap MakeProgramIcon(int size) { return MakeWizardPicture(wxSize(size, size)); }

// ---------------------------------------------------------------------------------------------
// Pages

CWizardPageBase::CWizardPageBase(wxWizard* parent, const wxString& caption, bool link_text)
    : wxWizardPageSimple(parent), caption_(caption) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* picture = new wxGenericStaticBitmap(this, kIdPicture, MakeWizardPicture(ConvertDialogToPixels(wxSize(129, 108))));
  left->Add(picture, 0);
  // Page 4 leaves the link text empty; its picture is still a link.
  auto* link = new wxGenericStaticText(this, kIdLinkText, link_text ? WebAddress() : wxString());
  left->Add(link, 0, wxTOP, ConvertDialogToPixels(wxSize(0, 4)).y);
  links_.push_back(std::make_unique<CStaticLink>(picture, WebAddress()));
  links_.push_back(std::make_unique<CStaticLink>(link, WebAddress()));
  row->Add(left, 0, wxALL, ConvertDialogToPixels(wxSize(7, 0)).x);
  content_ = new wxBoxSizer(wxVERTICAL);
  row->Add(content_, 1, wxEXPAND | wxALL, ConvertDialogToPixels(wxSize(7, 0)).x);
  SetSizer(row);
}

CWizardPageBase::~CWizardPageBase() = default;

CWizardPage1::CWizardPage1(wxWizard* parent, const CPayloadInfo& payload)
    : CWizardPageBase(parent, "Welcome to the KVF Downloader", true), payload_(payload) {
  content()->Add(Label(this, "This program will download the following configuration file to your device:"), 0,
                 wxBOTTOM, 10);
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  grid->AddGrowableRow(3);
  auto field = [&](const char* label, int id, long style) {
    grid->Add(Label(this, label), 0, wxALIGN_TOP | wxTOP, 3);
    auto* edit = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY | style);
    grid->Add(edit, 1, wxEXPAND);
    return edit;
  };
  file_name_ = field("File name:", kIdFileName, 0);
  size_ = field("Size:", kIdSize, 0);
  distributor_ = field("Distributor:", kIdDistributor, 0);
  comments_ = field("Comments:", kIdComments, wxTE_MULTILINE | wxVSCROLL);
  comments_->SetMinSize(wxSize(-1, 70));
  content()->Add(grid, 1, wxEXPAND);
}

void CWizardPage1::OnSetActive() {
  if (!payload_.present) return;
  file_name_->ChangeValue(wxString::FromUTF8(Cp1252ToUtf8(payload_.file_name)));
  size_->ChangeValue(wxString::Format("%u", payload_.length));
  if (!payload_.distributor.empty()) distributor_->ChangeValue(wxString::FromUTF8(Cp1252ToUtf8(payload_.distributor)));
  if (!payload_.comments.empty()) comments_->ChangeValue(wxString::FromUTF8(Cp1252ToUtf8(payload_.comments)));
}

CWizardPage2::CWizardPage2(wxWizard* parent, DeviceLink& link)
    : CWizardPageBase(parent, "KVF Downloader - Step 2", true), link_(link), timer_(std::make_unique<wxTimer>(this)) {
  content()->Add(Label(this, "Make sure your device is connected !"), 0, wxBOTTOM, 12);
  bar_ = new wxGauge(this, kIdProgress, 100);
  content()->Add(bar_, 0, wxEXPAND | wxBOTTOM, 12);
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this);
  extract_box_ = new wxCheckBox(box->GetStaticBox(), kIdExtract, "Extract configuration file to the current \ndirectory");
  box->Add(extract_box_, 0, wxALL, 4);
  box->Add(Label(box->GetStaticBox(),
                 "If you check this option, a copy of the configuration file will be stored in the current "
                 "directory"),
           0, wxALL, 4);
  content()->Add(box, 0, wxEXPAND);
  Bind(wxEVT_TIMER, &CWizardPage2::OnTimer, this);
}

CWizardPage2::~CWizardPage2() {
  timer_->Stop();
  EndSearch();
}

void CWizardPage2::EndSearch() {
  if (!search_.joinable()) return;
  stop_search_ = true;
  search_.join();
}

void CWizardPage2::OnSetActive() {
  bar_->SetRange(100);
  bar_->SetValue(0);
  bar_->Hide();
  Layout();
}

void CWizardPage2::DetectDeviceThread() {
  probe_answer_ = !link_.FindDevice(stop_search_);
  search_done_ = true;
}

void CWizardPage2::OnWizardNext() {
  if (searching_) return;
  searching_ = true;
  bar_->Show();
  Layout();
  probe_answer_ = true;
  search_done_ = false;
  stop_search_ = false;
  search_ = std::thread(&CWizardPage2::DetectDeviceThread, this);
  // The bar runs from 0 to 100 in steps of 5, one every 200 ms, while the search goes on.
  position_ = 0;
  bar_->SetValue(0);
  GetParent()->FindWindow(wxID_FORWARD)->Disable();
  GetParent()->FindWindow(wxID_BACKWARD)->Disable();
  timer_->Start(200);
}

void CWizardPage2::OnTimer(wxTimerEvent&) {
  if (position_ < 100) {
    position_ += 5;
    bar_->SetValue(position_);
    return;
  }
  // The bar stays full until the search has ended.
  if (!search_done_) return;
  timer_->Stop();
  search_.join();
  searching_ = false;
  extract_ = extract_box_->GetValue();
  auto* wizard = static_cast<CWizardApp*>(GetParent());
  GetParent()->FindWindow(wxID_FORWARD)->Enable();
  GetParent()->FindWindow(wxID_BACKWARD)->Enable();
  if (!probe_answer_) {
    // The port on which the remote answered stays open for the download.
    wizard->ShowDeviceDetected();
    return;
  }
  ShowDownloaderMessage(this, NotConnectedMessage(link_), wxOK | wxICON_WARNING);
  bar_->Hide();
  Layout();
}

CWizardPage3::CWizardPage3(wxWizard* parent, const CPayloadInfo& payload, std::string program_path,
                           DeviceLink& link, const CWizardPage2& page2)
    : CWizardPageBase(parent, "KVF Downloader - Device detected", true),
      payload_(payload),
      program_path_(std::move(program_path)),
      page2_(page2),
      dialog_(new CDownloadDlg(parent, link)) {
  content()->Add(Label(this, "Device detected !"), 0, wxBOTTOM, 12);
  content()->Add(Label(this, "Press Next button to replace its \nconfiguration file"), 0);
}

bool CWizardPage3::OnWizardNext() {
  std::string output;
  if (!payload_.present || !PayloadOutputPath(program_path_, payload_, page2_.extract(), &output)) {
    ShowDownloaderMessage(this, Text(kTextNoPayload), wxOK | wxICON_WARNING);
    return false;
  }
  // Read once and checked: a damaged configuration is neither extracted nor sent, and what is sent
  // is what was checked, whatever another program does to the copy's name meanwhile.
  std::vector<uint8_t> configuration;
  if (const unsigned message = CheckPayload(program_path_, payload_, &configuration); message != 0) {
    ShowDownloaderMessage(this, Text(message), wxOK | wxICON_WARNING);
    return false;
  }
  // The temporary copy, and a stored name nothing is at, are names the program chose: made new, a
  // link there replaced. A stored name the user agreed to replace is the user's file.
  // A file there that the writer would refuse is said at once, with the writer's reason: no question
  // about replacing it comes first.
  struct stat existing {};
  const bool asked = page2_.extract() && ::lstat(output.c_str(), &existing) == 0;
  if (asked) {
    if (const std::string why = WhyNotExtractable(program_path_, output); !why.empty()) {
      ShowDownloaderMessage(this, gui::ToolkitPath(ExtractFailedText(output, why)), wxOK | wxICON_WARNING);
      return false;
    }
    if (ShowDownloaderMessage(this, wxString::Format(kReplaceQuestion, gui::ToolkitPath(output)),
                              wxYES_NO | wxICON_QUESTION) != wxID_YES)
      return false;
  }
  // The temporary copy stays after a failed download, but does not outlive a program ended by a
  // signal, from before it has its name; an extracted copy is the user's.
  if (!page2_.extract()) temporary_ = std::make_unique<platform::RemoveFileOnSignal>();
  std::string why;
  const platform::NameRule rule = asked ? platform::NameRule::kUsersFile : platform::NameRule::kOwnName;
  if (const unsigned message = WritePayloadCopy(program_path_, configuration, output, rule, &why, temporary_.get());
      message != 0) {
    // An extracted copy is the file the user was told about; the temporary copy is the program's.
    const wxString text = page2_.extract() ? gui::ToolkitPath(ExtractFailedText(output, why))
                                           : Text(message) + "\n\n" + gui::ToolkitPath(why);
    ShowDownloaderMessage(this, text, wxOK | wxICON_WARNING);
    return false;
  }
  dialog_->SetConfiguration(std::move(configuration));
  if (dialog_->ShowModal() != wxID_OK) return false;  // the copy stays; Next tries again
  if (!page2_.extract()) temporary_->RemoveNow();
  return true;
}

CWizardPage4::CWizardPage4(wxWizard* parent) : CWizardPageBase(parent, "KVF Downloader - Success", false) {
  content()->Add(Label(this, "Configuration file successfully downloaded \nto the device"), 0, wxBOTTOM, 12);
  content()->Add(Label(this, "Your device is rebooting now !"), 0, wxBOTTOM, 12);
  content()->Add(Label(this, "Enjoy it !"), 0);
}

// ---------------------------------------------------------------------------------------------
// The wizard

CWizardApp::CWizardApp(wxWindow* parent, const CPayloadInfo& payload, const std::string& program_path,
                       DeviceLink& link)
    : wxWizard(parent, wxID_ANY, Text(kTextWizardCaption)) {
  page1_ = new CWizardPage1(this, payload);
  page2_ = new CWizardPage2(this, link);
  page3_ = new CWizardPage3(this, payload, program_path, link, *page2_);
  page4_ = new CWizardPage4(this);
  wxWizardPageSimple::Chain(page1_, page2_);
  wxWizardPageSimple::Chain(page2_, page3_);
  wxWizardPageSimple::Chain(page3_, page4_);
  GetPageAreaSizer()->Add(page1_);
  GetPageAreaSizer()->Add(page2_);
  GetPageAreaSizer()->Add(page3_);
  GetPageAreaSizer()->Add(page4_);

  // No Cancel: an "About..." button takes its place. Closing the window still ends the wizard.
  if (wxWindow* cancel = FindWindow(wxID_CANCEL)) {
    auto* about = new wxButton(cancel->GetParent(), kIdAbout, "About...");
    about->SetFont(cancel->GetFont());
    if (wxSizer* sizer = cancel->GetContainingSizer()) sizer->Replace(cancel, about);
    cancel->Hide();
  }
  wxIcon icon;
  icon.CopyFromBitmap(MakeProgramIcon(32));
  SetIcon(icon);

  Bind(wxEVT_WIZARD_PAGE_CHANGING, &CWizardApp::OnPageChanging, this);
  Bind(wxEVT_WIZARD_PAGE_CHANGED, &CWizardApp::OnPageChanged, this);
  Bind(wxEVT_WIZARD_CANCEL, &CWizardApp::OnCancel, this);
  Bind(wxEVT_BUTTON, &CWizardApp::OnAbout, this, kIdAbout);
}

bool CWizardApp::Run() {
  const bool finished = RunWizard(page1_);
  // A close of the window ends the wizard at any page, during a search too: that search stops here.
  page2_->EndSearch();
  return finished;
}

void CWizardApp::ShowDeviceDetected() {
  advancing_ = true;
  ShowPage(page3_, true);
  advancing_ = false;
}

void CWizardApp::OnPageChanging(wxWizardEvent& event) {
  if (advancing_) return;
  if (page2_->searching()) {
    event.Veto();
    return;
  }
  if (!event.GetDirection()) return;
  if (event.GetPage() == page2_) {
    // Page 3 follows only once a remote answered; the search moves on by itself.
    event.Veto();
    page2_->OnWizardNext();
  } else if (event.GetPage() == page3_) {
    if (!page3_->OnWizardNext()) event.Veto();
  }
}

void CWizardApp::OnPageChanged(wxWizardEvent& event) {
  auto* page = static_cast<CWizardPageBase*>(event.GetPage());
  SetTitle(page->caption());
  if (page == page1_) page1_->OnSetActive();
  if (page == page2_) page2_->OnSetActive();
}

void CWizardApp::OnCancel(wxWizardEvent& event) {
  // The search thread must end before the wizard does.
  if (page2_->searching()) event.Veto();
}

void CWizardApp::OnAbout(wxCommandEvent&) {
  CDownloadAboutDlg about(this);
  about.ShowModal();
}

// ---------------------------------------------------------------------------------------------
// About box

CDownloadAboutDlg::CDownloadAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About KVF Downloader") {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* icon = new wxGenericStaticBitmap(this, 1005, MakeProgramIcon(32));
  icon_link_ = std::make_unique<CStaticLink>(icon, WebAddress());
  row->Add(icon, 0, wxALL, 10);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  texts->Add(new wxStaticText(this, 1026, wxString::Format("Self-Downloader Version %s", KESTRO_DOWNLOAD_VERSION)), 0,
             wxBOTTOM, 6);
  auto* built = new wxBoxSizer(wxHORIZONTAL);
  built->Add(new wxStaticText(this, wxID_ANY, "Build date/time:"), 0, wxRIGHT, 6);
  built->Add(new wxStaticText(this, 1000, wxString::Format("%s/%s", __DATE__, __TIME__)), 0);
  texts->Add(built, 0);
  row->Add(texts, 1, wxALL, 10);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  row->Add(ok, 0, wxALL, 10);
  SetSizerAndFit(row);
  CentreOnParent();
}

CDownloadAboutDlg::~CDownloadAboutDlg() = default;

}  // namespace kestro::downloader
