#include "kestro/app/gui/transfer_dlg.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/kvf_doc.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/app/temp_file.h"
#include "kestro/common/text_wrap.h"
#include "kestro/link/KVFUtil.h"
#include "kestro/platform/serial_port.h"
#include "kestro/platform/settings_store.h"

namespace kestro::app {

namespace {

constexpr int kProgressBarId = 1050;
constexpr int kPortListId = 1127;
constexpr int kDetailsId = 1126;
constexpr int kPortsHintId = 1128;
// What a list line needs beside its text: the row's own padding and the vertical scroll bar.
constexpr int kListTextMargin = 48;

// The link library takes a plain function as its progress callback: the running transfer's
// callback is reached through this one slot (one transfer at a time).
std::mutex g_progressMutex;
const ITransferLink::Progress* g_progress = nullptr;

bool ProgressTrampoline(int phase, unsigned long bytes) {
  return g_progress ? (*g_progress)(phase, bytes) : true;
}

int WithProgress(const ITransferLink::Progress& progress, const std::function<int()>& call) {
  std::lock_guard<std::mutex> lock(g_progressMutex);
  g_progress = &progress;
  const int result = call();
  g_progress = nullptr;
  return result;
}

// Events from the worker to the dialog.
enum WorkerEventKind { kEventCaption = 1, kEventBar = 2 };

// Where the ports are set, its command naming the settings tool where it is installed: beside the
// running program (scripts/run puts both in ./install/bin).
std::string PortsHint() {
  std::string hint = platform::kPortsSettingHint;
  const std::string command = "kestro-settings set ";
  const size_t at = hint.find(command);
  if (at == std::string::npos) return hint;
  const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  hint.replace(at, std::string("kestro-settings").size(), platform::SettingsToolWord(FileSystemPath(exe.GetPath())));
  return hint;
}

}  // namespace

// ---- The link ----

int CKVFUtilLink::GetCapabilities(const char* item, uint32_t* first, uint32_t* second) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s", item ? item : "");
  unsigned long a = *first, b = *second;
  const int result = ::GetCapabilities(buffer, &a, &b);
  *first = static_cast<uint32_t>(a);
  *second = static_cast<uint32_t>(b);
  return result;
}

int CKVFUtilLink::GetKVFInfo(KVFInfo* info) {
  return ::GetKVFInfo(&info->modified, &info->size, &info->year, &info->month, &info->day, &info->hour,
                      &info->minute, &info->second);
}

int CKVFUtilLink::GetCapCapabilities(const char* item, uint32_t* capable) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s", item ? item : "");
  unsigned long c = *capable;
  const int result = ::GetCapCapabilities(buffer, &c);
  *capable = static_cast<uint32_t>(c);
  return result;
}

bool CKVFUtilLink::CompressCapable() { return ::CompressCapable(); }

int CKVFUtilLink::DownloadKVF(const std::string& path, const Progress& progress) {
  return WithProgress(progress, [&]() { return ::DownloadKVF(path.c_str(), &ProgressTrampoline); });
}

int CKVFUtilLink::UploadKVF(const std::string& path, const Progress& progress) {
  return WithProgress(progress, [&]() { return ::UploadKVF(path.c_str(), &ProgressTrampoline); });
}

std::vector<int> CKVFUtilLink::PortStates() {
  TConnect* states = nullptr;
  const int count = ::ConnectError(&states);
  std::vector<int> out;
  for (int i = 0; i < count && states; ++i) out.push_back(states[i]);
  return out;
}

// ---- The worker's host: everything on the GUI thread ----

class CTransferDlg::Host : public ITransferHost {
 public:
  explicit Host(CTransferDlg* dlg) : dlg_(dlg) {}

  void SetCaption(const std::string& caption) override {
    auto* event = new wxThreadEvent(wxEVT_THREAD, kEventCaption);
    event->SetString(WxText(caption));
    wxQueueEvent(dlg_, event);
  }
  void SetBar(int position) override {
    auto* event = new wxThreadEvent(wxEVT_THREAD, kEventBar);
    event->SetInt(position);
    wxQueueEvent(dlg_, event);
  }
  Answer AskYesNoCancel(unsigned, const std::string& text) override {
    return CallOnGuiThread<Answer>([&]() {
      const int r = gui::AskQuestion(dlg_, WxText(text), "KestroEdit", wxYES_NO | wxCANCEL | wxICON_WARNING);
      return r == wxID_YES ? Answer::Yes : r == wxID_NO ? Answer::No : Answer::Cancel;
    });
  }
  void ShowCannotOpen(const std::string& path, const std::string& reason) override {
    CallOnGuiThread([&]() {
      gui::AskQuestion(dlg_, WxText(CannotOpenText(path, reason)), "KestroEdit", wxOK | wxICON_WARNING);
    });
  }
  void SelectModelByFormat(uint32_t formatId, const CapabilityAnswer& answer) override {
    CallOnGuiThread([&]() { wxGetApp().Model().SelectModelByFormat(formatId, &answer); });
  }
  int DetectDeviceModel(const CapabilityAnswer& answer) override {
    return CallOnGuiThread<int>([&]() {
      CurrentModel& model = wxGetApp().Model();
      return model.GetRowModelId(model.DetectDeviceModel(0, &answer));
    });
  }
  std::string ModelName() override {
    return CallOnGuiThread<std::string>([]() { return wxGetApp().Model().GetModelName(); });
  }
  int WriteConfiguration(const std::string& path, uint32_t capability, const KVFProgress& progress) override {
    KVFDocument* doc = CallOnGuiThread<KVFDocument*>([capability]() {
      KVFDocument* current = KVFDocument::GetCurrentDocument();
      if (current) current->m_nCapability = capability;
      return current;
    });
    // The document is written here, on the worker, as the document worker does: nothing else
    // touches it while the modal dialog runs.
    return doc ? doc->WriteConfiguration(path, progress) : static_cast<int>(kKVFFailed);
  }

 private:
  CTransferDlg* dlg_;
};

// ---- CTransferDlg ----

CTransferDlg::CTransferDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "KestroEdit", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU),
      host_(std::make_unique<Host>(this)),
      timer_(this) {
  status_.Reset();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  bar_ = new wxGauge(this, kProgressBarId, 100, wxDefaultPosition, wxSize(300, 18));
  sizer->Add(bar_, 0, wxEXPAND | wxALL, 12);
  sizer->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(sizer);
  // Room for the longest caption.
  SetSize(wxSize(std::max(GetSize().x, 420), GetSize().y));
  CentreOnParent();

  Bind(wxEVT_TIMER, &CTransferDlg::OnTimer, this);
  Bind(wxEVT_THREAD, &CTransferDlg::OnWorkerEvent, this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (event.CanVeto()) event.Veto();
    OnCancel();
  });
}

CTransferDlg::~CTransferDlg() {
  timer_.Stop();
  if (thread_.joinable()) {
    status_.cancelRequested = true;
    thread_.join();
  }
  if (busy_) wxEndBusyCursor();
}

void CTransferDlg::SetUpload(bool upload) {
  status_.upload = upload;
  if (upload) status_.announceSuccess = false;
}

int CTransferDlg::ShowModal() {
  bar_->SetRange(100);
  bar_->SetValue(0);
  status_.done = false;
  status_.cancelRequested = false;
  status_.tempFolder = TempFolder();
  status_.tempPath = wxGetApp().MakeTempFileName(status_.tempFolder, &status_.tempFailure);
  const bool upload = status_.upload.load();
  // The worker's first caption, already there when the dialog shows: its captions arrive as events,
  // which a busy machine may deliver only after the dialog has been on screen for a while.
  SetTitle(upload ? kTextConnecting : kTextGenerating);
  thread_ = std::thread([this, upload]() {
    CKVFUtilLink link;
    if (upload) RunUpload(status_, link, *host_);
    else RunDownload(status_, link, *host_);
  });
  timer_.Start(kWorkerPollMs);
  return wxDialog::ShowModal();
}

void CTransferDlg::OnWorkerEvent(wxThreadEvent& event) {
  if (event.GetId() == kEventCaption) SetTitle(event.GetString());
  else if (event.GetId() == kEventBar && event.GetInt() >= 0 && event.GetInt() <= 100) bar_->SetValue(event.GetInt());
}

void CTransferDlg::OnCancel() {
  if (status_.done.load()) return;
  wxBusyCursor wait;
  status_.cancelRequested = true;
}

void CTransferDlg::OnTimer(wxTimerEvent& event) {
  event.Skip();
  if (!status_.done.load()) return;
  timer_.Stop();
  if (thread_.joinable()) thread_.join();
  // Caption and bar events still queued are of no use now.
  const TransferReport report = DescribeTransfer(status_);
  switch (report.kind) {
    case TransferReport::Kind::None: break;
    case TransferReport::Kind::Success:
      gui::AskQuestion(this, WxText(report.text), "KestroEdit", wxOK | wxICON_INFORMATION);
      break;
    case TransferReport::Kind::Warning:
      gui::AskQuestion(this, WxText(report.text), "KestroEdit", wxOK | wxICON_WARNING);
      break;
    case TransferReport::Kind::PortList: ShowConnectError(this); break;
    case TransferReport::Kind::TooLarge: wxGetApp().ReportTooLarge(); break;
  }
  if (report.ok) bar_->SetValue(100);
  EndModal(report.ok ? wxID_OK : wxID_CANCEL);
}

// ---- CConnectErrorDlg ----

CConnectErrorDlg::CConnectErrorDlg(wxWindow* parent, const std::vector<int>& states,
                                   const std::vector<std::string>& paths)
    : wxDialog(parent, wxID_ANY, "KestroEdit", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticText(this, wxID_ANY, kTextNotConnected), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxEXPAND | wxBOTTOM, 6);
  details_ = new wxButton(this, kDetailsId, "No Details");
  buttons->Add(details_, 0, wxEXPAND);
  top->Add(buttons, 0);
  sizer->Add(top, 0, wxEXPAND | wxALL, 12);
  const std::vector<std::string> port_lines =
      ConnectErrorLines(states, paths, platform::PortOpenErrors(states, paths));
  // The list is as wide as its widest line (a device path may be long), within the screen; a line
  // wider than that goes on in the rows under it, broken as the message boxes break their lines.
  list_ = new wxListBox(this, kPortListId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
  const auto width_of = [this](const std::string& piece) { return list_->GetTextExtent(WxText(piece)).x; };
  int widest = 0;
  for (const std::string& line : port_lines) widest = std::max(widest, width_of(line));
  const int screen = wxGetDisplaySize().x;
  const int width = std::min(std::max(420, widest + kListTextMargin), std::max(420, screen * 4 / 5));
  for (const std::string& line : port_lines)
    for (const std::string& row : WrapText(line, width - kListTextMargin, width_of)) list_->Append(WxText(row));
  list_->SetMinSize(wxSize(width, 150));
  sizer->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 12);
  // Where the ports are set, wrapped to the list's width under it.
  hint_ = new wxStaticText(this, kPortsHintId, "");
  const auto hint_width_of = [this](const std::string& piece) { return hint_->GetTextExtent(WxText(piece)).x; };
  hint_->SetLabel(WxText(WrapTextLines(PortsHint(), width, hint_width_of)));
  sizer->Add(hint_, 0, wxALL, 12);
  SetSizerAndFit(sizer);
  SetEscapeId(wxID_OK);
  // Sizes of the client area (the frame around it is the window manager's and is not known here
  // before the dialog is on the screen). Collapsed, the dialog ends where the list begins.
  full_ = GetClientSize();
  collapsed_ = list_->GetPosition().y;
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowDetails(!shown_); }, kDetailsId);
  wxBell();
  CentreOnParent();
  // Collapsed once the window is on the screen (sizes set before that do not hold on every toolkit).
  ShowDetails(false);
  CallAfter([this]() { ShowDetails(shown_); });
}

void CConnectErrorDlg::ShowDetails(bool show) {
  shown_ = show;
  details_->SetLabel(show ? "No Details" : "Details >>");
  // The dialog keeps its place and width; hidden, it ends where the list begins.
  GetSizer()->Show(list_, show);
  GetSizer()->Show(hint_, show);
  // The limits of the fitted size go first, or they would hold the window at its full height.
  SetMinSize(wxDefaultSize);
  SetMaxSize(wxDefaultSize);
  // Through the client size: for a dialog the user cannot resize, that is the size the toolkit
  // asks of the window (a size set on the window alone cannot take it below its fitted client size).
  SetClientSize(full_.x, show ? full_.y : collapsed_);
  Layout();
}

void ShowConnectError(wxWindow* parent) {
  platform::SystemSerialPorts ports(&wxGetApp().SettingsStore());
  CConnectErrorDlg dlg(parent, CKVFUtilLink::PortStates(), ports.SlotPaths());
  dlg.ShowModal();
}

}  // namespace kestro::app
