#include "kestro/app/gui/editor_app.h"

#include "kestro/app/gui/link_probe.h"

#include <wx/busyinfo.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/process.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>

#include "kestro/app/gui/art.h"
#include "kestro/app/gui/bitmap_dialogs.h"
#include "kestro/app/gui/gallery_wnd.h"
#include "kestro/app/gui/kvf_doc.h"
#include "kestro/app/gui/main_frame.h"
#include "kestro/app/gui/pack_dialogs.h"
#include "kestro/app/gui/save_dialogs.h"
#include "kestro/app/gui/transfer_dlg.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/common/program_arguments.h"
#include "kestro/platform/profile_file.h"
#include "kestro/app/temp_file.h"
#include "kestro/app/update_files.h"
#include "kestro/app/template_reader.h"
#include "kestro/app/text_format.h"
#include "kestro/downloader/program_writer.h"
#include "kestro/gui/assertion_output.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

namespace {

// A recent file's label in the File menu: its number as the mnemonic, then the file's name, or its
// whole path when its folder is not the first entry's. A "&" shows as itself, and a control
// character (a TAB would start an accelerator) by its escape.
wxString RecentFileLabel(size_t index, const wxString& path, const wxString& firstFolder) {
  const wxFileName name(path);
  const wxString shown = name.GetPath() == firstFolder ? name.GetFullName() : path;
  wxString label = wxString::Format("&%zu ", index + 1);
  for (const wxUniChar c : shown) {
    if (c == '&') label += "&&";
    else if (c == '\t') label += "\\t";
    else if (c == '\n') label += "\\n";
    else if (c < 0x20 || c == 0x7f) label += wxString::Format("\\x%02X", static_cast<unsigned>(c.GetValue()));
    else label += c;
  }
  return label;
}

// The recent-file list: four entries under the editor's own command ids, labelled by the editor.
class CRecentFileHistory : public wxFileHistory {
 public:
  CRecentFileHistory() : wxFileHistory(kRecentFileCount, kCmdRecentFirst) {}
  void AddFileToHistory(const wxString& file) override {
    const int at = m_fileHistory.Index(file);
    if (at != wxNOT_FOUND) m_fileHistory.RemoveAt(static_cast<size_t>(at));
    m_fileHistory.Insert(file, 0);
    while (m_fileHistory.size() > m_fileMaxFiles) m_fileHistory.RemoveAt(m_fileHistory.size() - 1);
    AddFilesToMenu();
  }
  void RemoveFileFromHistory(size_t i) override {
    if (i >= m_fileHistory.size()) return;
    m_fileHistory.RemoveAt(i);
    AddFilesToMenu();
  }
  void UseMenu(wxMenu* menu) override {
    wxFileHistory::UseMenu(menu);
    AddFilesToMenu(menu);
  }
  void AddFilesToMenu() override {
    for (wxObjectList::compatibility_iterator node = m_fileMenus.GetFirst(); node; node = node->GetNext())
      AddFilesToMenu(static_cast<wxMenu*>(node->GetData()));
  }
  // The menu's entries are made anew, each with the label of its path.
  void AddFilesToMenu(wxMenu* menu) override {
    for (int id = GetBaseId(); id < GetBaseId() + static_cast<int>(m_fileMaxFiles); ++id)
      if (menu->FindItem(id)) menu->Destroy(id);
    const wxString firstFolder = m_fileHistory.empty() ? wxString() : wxFileName(m_fileHistory[0]).GetPath();
    for (size_t i = 0; i < m_fileHistory.size(); ++i)
      menu->Append(GetBaseId() + static_cast<int>(i), RecentFileLabel(i, m_fileHistory[i], firstFolder));
  }
};

// The document manager: the editor's recent-file list, and every path opened through the
// configuration template.
class CEditorDocManager : public wxDocManager {
 public:
  // The class library's constructor makes its file history before this class's own way of making
  // it is in place: it is made here. Its entries are this program's command: the class library's
  // own open of a recent file goes around the one open that asks the document's questions.
  CEditorDocManager() : wxDocManager(0, false) {
    Initialize();
    Bind(
        wxEVT_MENU, [](wxCommandEvent& event) { wxGetApp().OnRecentFile(event.GetId() - kCmdRecentFirst); },
        kCmdRecentFirst, kCmdRecentFirst + kRecentFileCount - 1);
  }
  wxFileHistory* OnCreateFileHistory() override { return new CRecentFileHistory; }
  wxDocTemplate* FindTemplateForPath(const wxString&) override { return kvfTemplate; }
  wxString MakeNewDocumentName() override { return "Untitled"; }
  wxDocTemplate* kvfTemplate = nullptr;
};

long IconStyle(IModelHost::Icon icon) {
  switch (icon) {
    case IModelHost::Icon::Information: return wxICON_INFORMATION;
    case IModelHost::Icon::Warning: return wxICON_WARNING;
    case IModelHost::Icon::Error: return wxICON_ERROR;
  }
  return wxICON_INFORMATION;
}

}  // namespace

// ---- AppModelContext ----

bool AppModelContext::MatchModelToFile(uint32_t formatId) {
  return CallOnGuiThread<bool>([this, formatId]() { return EditorCore::MatchModelToFile(formatId); });
}

void AppModelContext::OfferGreyConversion() {
  CallOnGuiThread([this]() { EditorCore::OfferGreyConversion(); });
}

// ---- CEditorApp ----

CEditorApp::TemplateFactory CEditorApp::s_panelTemplateFactory;

void CEditorApp::SetPanelTemplateFactory(TemplateFactory factory) { s_panelTemplateFactory = std::move(factory); }

CEditorApp::CoreInstaller CEditorApp::s_coreInstaller;
std::optional<int> CEditorApp::s_downloadExitStatus;

void CEditorApp::SetCoreInstaller(CoreInstaller installer) { s_coreInstaller = std::move(installer); }

namespace {
std::vector<std::string> g_rawArguments;
}  // namespace

void CEditorApp::KeepArguments(int argc, char** argv) {
  g_rawArguments.clear();
  for (int i = 0; i < argc; ++i) g_rawArguments.emplace_back(argv[i] ? argv[i] : "");
}

CEditorApp::CEditorApp()
    : store_(std::make_unique<platform::FileSettingsStore>()), templates_(std::make_unique<KVFTemplateReader>()) {
  SetAppName("KestroEdit");
  SetAppDisplayName("KestroEdit");
  undo_.SetClipboard(&undoClipboard_);
}

CEditorApp::~CEditorApp() {
  KVFDocument::SetHost(nullptr);
  SetEditorHost(nullptr);
  SetModelHost(nullptr, nullptr);
}

std::string CEditorApp::DataDir() const { return installDir_ + "../share/kestro"; }

bool CEditorApp::OnInit() {
  ::kestro::gui::WriteAssertionsAndGoOn("KestroEdit");
  // wxApp::OnInit is not called: the editor parses its own command line.
  return InitInstance();
}

int CEditorApp::OnExit() {
  ExitInstance();
  return wxApp::OnExit();
}

bool CEditorApp::FailStartUp(bool showMessage) {
  if (showMessage) gui::AskQuestion(nullptr, WxText(StringText(32799)), "KestroEdit", wxOK | wxICON_ERROR);
  ExitInstance();
  return false;
}

bool CEditorApp::InitInstance() {
  Bind(wxEVT_IDLE, &CEditorApp::OnIdle, this);

  // The program file's folder, from the running program's path (no length limit).
  wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  installDir_ = FileSystemPath(exe.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR));

  // 1. The command-line record; a new configuration still needs its model.
  cmdInfo_ = CEditorCommandLineInfo();
  newPending_ = true;

  // The application state, with the services model switching needs.
  version_ = ReadProgramVersion().Text();
  programKey_ = ProgramKey(version_);
  settingsKey_ = SettingsKey(version_);
  CurrentModel::Services services;
  services.store = store_.get();
  services.settingsKey = settingsKey_;
  services.host = this;
  services.templates = templates_.get();
  probe_ = std::make_unique<CLinkCapabilityProbe>();
  services.probe = probe_.get();
  services.templateRoot = DataDir() + "/templates";
  core_ = std::make_unique<AppModelContext>(services);
  if (s_coreInstaller) s_coreInstaller(*core_);
  SetModelHost(core_.get(), this);
  SetEditorHost(this);
  docHost_ = std::make_unique<CDocumentHost>(*this);
  KVFDocument::SetHost(docHost_.get());

  // 2. Row 0 ("unknown") is current until a model is chosen.
  Model().SelectModel(0);

  // 3-7. Version, key, settings. A missing key ends the program.
  const int families = Model().table().GetFamilyCount();
  if (!Settings().Load(*store_, settingsKey_, families, core_->HorizontalGridLimit())) {
    // The box keeps its one line; the output says which key and how to make it.
    const std::string root = platform::FileSettingsStore::DefaultRoot();
    std::fputs(platform::MissingSettingsKeyText("KestroEdit", settingsKey_, root, installDir_).c_str(), stderr);
    return FailStartUp(true);
  }
  Model().setDefaultType(Settings().defaultType);

  // 8. Modes, clamps.
  Settings().ReadModes(*store_, settingsKey_);
  RemoveDuplicatePositions(&Settings().grids);
  Settings().ClampDelay();

  // 10. The firmware update programs in the folder "Update" beside the program. A pair with an
  // empty name or path is left out whole, so that names and paths stay in step.
  updateFiles_ = false;
  updateNames_.clear();
  updatePaths_.clear();
  {
    const CUpdateFileFinder finder(installDir_);
    if (finder.HasUpdates()) {
      updateFiles_ = true;
      for (int i = 0; i < finder.GetCount(); ++i) {
        std::string name, path;
        if (!finder.GetName(i, name) || !finder.GetPath(i, path) || name.empty() || path.empty()) continue;
        updateNames_.push_back(name);
        updatePaths_.push_back(path);
      }
    }
  }

  // 11-12. A true-colour display never needs a palette; the brushes of the palette colours.
  paletteDevice_ = false;
  CreateBrushes();

  // 14. The font definitions; none at all ends the program.
  // The box keeps its one line; the output says which value could not be used and how to repair it.
  // A missing value comes back by the install step alone; one that is there is removed first.
  std::string fontFault;
  if (!Settings().ReadFonts(*store_, settingsKey_, &fontFault)) {
    const std::string root = platform::FileSettingsStore::DefaultRoot();
    const std::optional<platform::SettingValues> values = store_->ReadKey(settingsKey_);
    const bool missing = values && values->count("Font0") == 0;
    std::fputs((missing ? platform::MissingSettingValueText("KestroEdit", settingsKey_, "Font0", root, installDir_)
                        : platform::UnusableSettingValueText("KestroEdit", settingsKey_, "Font0", fontFault, root,
                                                             installDir_))
                   .c_str(),
               stderr);
    return FailStartUp(true);
  }

  // 15. The two document templates.
  auto* manager = new CEditorDocManager;
  docManager_ = manager;
  kvfTemplate_ = new wxDocTemplate(docManager_, "KestroEdit Configuration", "*.kvf", "", "kvf", "CKVFDoc",
                                   "CKVFView", wxCLASSINFO(CKVFDoc), wxCLASSINFO(CKVFView));
  manager->kvfTemplate = kvfTemplate_;
  tgxTemplate_ = s_panelTemplateFactory ? s_panelTemplateFactory(docManager_) : nullptr;

  // 16. The main frame.
  mainFrame_ = new CMainFrame(docManager_, "KestroEdit", Settings().developer);
  SetTopWindow(mainFrame_);
  if (wxFileHistory* history = docManager_->GetFileHistory()) {
    const std::vector<std::string> recent = LoadRecentFiles(*store_, programKey_);
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) history->AddFileToHistory(ToolkitPath(*it));
  }
  mainFrame_->OnUpdateFrameTitle();

  // 17. The command line.
  // From the arguments as the system gave them: the toolkit's copy has lost every name that is not
  // text in the locale.
  cmdInfo_.Parse(ProgramFileArguments(g_rawArguments));
  downloadMode_ = cmdInfo_.downloadMode;
  for (int i = 0; i < cmdInfo_.unsupportedFlags; ++i) gui::AskQuestion(nullptr, kUnsupportedOptionText, "KestroEdit", wxOK);

  // 18. The splash screen, unless downloading or started minimised.
  if (!downloadMode_ && !mainFrame_->IsIconized()) splash_ = new CSplashDlg(mainFrame_->GetRect(), 4000, version_);

  // 19. The fonts of every definition.
  screenFonts_.assign(Settings().fonts.size(), wxFont());
  deviceFonts_.assign(Settings().fonts.size(), wxFont());
  for (size_t i = 0; i < Settings().fonts.size(); ++i)
    CreateFonts(static_cast<int>(i + 1), Settings().fonts[i].faceName, Settings().fonts[i].points);

  // 20. The gallery window, hidden; reading may offer conversions from now on.
  Model().setGalleryLoaded(false);
  gallery_ = new CGalleryWnd(mainFrame_);
  Model().setOfferConversion(true);

  // 21. Cursors.
  LoadCursors();

  // 22.
  EmptyBitmapPool();

  // 23. An empty configuration, or the file named on the command line.
  if (cmdInfo_.fileName.empty()) {
    NewConfiguration();
  } else {
    // A file to open: no new configuration is settled, also not from a dialog or progress window
    // that the load shows (their event loops run the idle handler).
    newPending_ = false;
    wxMilliSleep(500);
    if (splash_) splash_->Close();
    openingStartFile_ = true;
    bool cancelled = false;
    OpenConfiguration(cmdInfo_.fileName, nullptr, &cancelled);
    openingStartFile_ = false;
    // A load the user cancelled (its progress window closed) leaves the editor with a new, empty
    // configuration rather than ending it: the message has said that the load was aborted.
    if (cancelled && !downloadMode_ && !GetConfiguration()) {
      std::fprintf(stderr, "KestroEdit: the loading of %s was cancelled: a new configuration is opened instead\n",
                   cmdInfo_.fileName.c_str());
      newPending_ = true;
      NewConfiguration();
    }
  }

  // 25. Download mode runs the transfer and ends without showing the main window.
  if (downloadMode_) {
    s_downloadExitStatus = 1;
    if (GetConfiguration()) {
      CTransferDlg dlg(nullptr);
      dlg.SetUpload(false);
      // A declined question also ends the dialog with OK, but without the success message: only a
      // configuration that reached the remote counts.
      if (dlg.ShowModal() == wxID_OK && dlg.Status().announceSuccess.load()) s_downloadExitStatus = 0;
    }
    return FailStartUp(false);
  }

  // 26.
  if (newPending_ || GetConfiguration()) return true;
  return FailStartUp(false);
}

int CEditorApp::ExitInstance() {
  if (exited_) return 0;
  exited_ = true;
  if (core_ && Settings().settingsOk) {
    Settings().Save(*store_, settingsKey_);
    if (docManager_ && docManager_->GetFileHistory()) {
      std::vector<std::string> files;
      wxFileHistory* h = docManager_->GetFileHistory();
      for (size_t i = 0; i < h->GetCount(); ++i) files.push_back(FileSystemPath(h->GetHistoryFile(i)));
      SaveRecentFiles(*store_, programKey_, files);
    }
  }
  EmptyBitmapPool();
  if (core_) Model().ReleaseTemplates();
  clipboard_.Clear();
  // Documents still open go without asking.
  delete docManager_;
  docManager_ = nullptr;
  KVFDocument::SetHost(nullptr);
  return 0;
}

void CEditorApp::OnIdle(wxIdleEvent& event) {
  event.Skip();
  // Download mode never shows the main window (its transfer dialog runs idle passes too).
  if (!mainFrame_ || downloadMode_) return;
  if (!mainShown_ && !openingStartFile_ && (!splash_ || splash_->IsClosed())) {
    if (splash_) {
      event.RequestMore();  // shown once the splash window is really gone
      return;
    }
    mainShown_ = true;
    mainFrame_->Show();
    mainFrame_->Raise();
    mainFrame_->Update();
    if (newPending_) CallAfter(&CEditorApp::SettleNewConfiguration);
  }
  if (wxWindow* frame = activateFrame_.get()) {
    activateFrame_ = nullptr;
    if (auto* child = dynamic_cast<CCaptionMDIChildWnd*>(frame)) {
      if (child->GetArea()) child->GetArea()->ActivateChild(child);
    }
    frame->SetFocus();
  }
}

void CEditorApp::SettleNewConfiguration() {
  if (!newPending_) return;
  const int family = Model().defaultType();
  if (family != -1) Model().SelectModel(Model().table().GetFamilies()[family].modelId);
  else Model().ChooseModel(StringText(61450), false, false);
  newPending_ = false;
}

void CEditorApp::CreateBrushes() {
  greyBrushes_.clear();
  colourBrushes_.clear();
  for (uint32_t c : core_->palette().greys()) greyBrushes_.emplace_back(ToWx(c));
  for (uint32_t c : core_->palette().colours()) colourBrushes_.emplace_back(ToWx(c));
}

const wxBrush& CEditorApp::GetPaletteBrush(int index) const {
  if (core_->model().IsColorModel()) return colourBrushes_[((index % kColourCount) + kColourCount) % kColourCount];
  return greyBrushes_[((index % kGreyCount) + kGreyCount) % kGreyCount];
}

int DrawingPpi() {
  static const int ppi = [] {
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    return dc.GetPPI().y > 0 ? dc.GetPPI().y : 96;
  }();
  return ppi;
}

wxFont CreateDefinitionFont(const std::string& face, int pixelHeight, int ppi) {
  // The installed families, asked once: the fonts are made at start-up.
  static const std::vector<std::string> families = [] {
    std::vector<std::string> names;
    for (const wxString& name : wxFontEnumerator::GetFacenames()) names.push_back(StdText(name));
    return names;
  }();
  const FontFace resolved = ResolveFontFace(face, families);
  // The character (em) height is the pixel height, as the remote's renderer sizes its fonts. The
  // toolkit's own pixel sizes choose the largest whole point size whose line fits the height (a
  // font about a quarter smaller), so the size is given in points at the rendering resolution.
  const double points = std::max(1, pixelHeight) * 72.0 / (ppi > 0 ? ppi : 96);
  return wxFont(wxFontInfo(points).FaceName(WxText(resolved.family)).Bold(resolved.bold).Italic(resolved.italic));
}

void CEditorApp::CreateFonts(int number, const std::string& face, int points) {
  if (number < 1 || number > static_cast<int>(screenFonts_.size())) return;
  const int screenPpi = wxScreenDC().GetPPI().y;
  const int screen = FontPixelHeight(points, screenPpi > 0 ? screenPpi : 96);
  const int device = FontPixelHeight(points, Settings().deviceDpi);
  screenFonts_[number - 1] = CreateDefinitionFont(face, screen, screenPpi);
  deviceFonts_[number - 1] = CreateDefinitionFont(face, device, DrawingPpi());
}

const wxFont* CEditorApp::GetScreenFont(int number) const {
  if (number < 1 || number > static_cast<int>(screenFonts_.size())) return nullptr;
  return &screenFonts_[number - 1];
}

const wxFont* CEditorApp::GetDeviceFont(int number) const {
  if (number < 1 || number > static_cast<int>(deviceFonts_.size())) return nullptr;
  return &deviceFonts_[number - 1];
}

void CEditorApp::LoadCursors() {
  cursors_ = {wxCursor(wxCURSOR_ARROW),   wxCursor(wxCURSOR_SIZENWSE), wxCursor(wxCURSOR_SIZENESW),
              wxCursor(wxCURSOR_SIZEWE),  wxCursor(wxCURSOR_SIZENS),   wxCursor(wxCURSOR_SIZING),
              ColumnSplitCursor(),        wxCursor(wxCURSOR_NO_ENTRY), wxCursor(wxCURSOR_ARROW),
              wxCursor(wxCURSOR_CROSS),   DragLooksCursor(),           DragActionsCursor()};
}

CKVFDoc* CEditorApp::GetConfiguration() const { return dynamic_cast<CKVFDoc*>(KVFDocument::GetCurrentDocument()); }

std::string CEditorApp::MakeTempFileName(const std::string& folder, std::string* reason) const {
  return app::MakeTempFileName(folder, reason);
}

// ---- Commands ----

void CEditorApp::OnNewConfiguration() { Model().ChooseModel(StringText(61450), true, false); }

void CEditorApp::OnQuickNew() {
  const int family = Model().defaultType();
  if (family == -1 && Model().modelRow() <= 0) {
    Model().ChooseModel(StringText(61450), true, false);
    return;
  }
  if (IsConfigurationOpen() && IsConfigurationModified() && !SaveModifiedConfiguration()) return;
  CloseConfiguration();
  const int32_t id = family != -1 ? Model().table().GetFamilies()[family].modelId : Model().GetModelId();
  Model().SelectModel(id);
  NewConfiguration();
}

void CEditorApp::OnOpenConfiguration() {
  wxFileDialog dlg(mainFrame_, WxText(StringText(32822)), "", "", WxText(ToDialogWildcard(Model().GetOpenFilter())),
                   wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return;
  OpenConfiguration(FileSystemPath(dlg.GetPath()));
}

bool CEditorApp::OpenConfiguration(const std::string& path, bool* readFailed, bool* readCancelled) {
  if (readFailed) *readFailed = false;
  if (readCancelled) *readCancelled = false;
  if (!docManager_ || !kvfTemplate_) return false;
  // The document reads the file before it gets a window: the merge, replace and revert questions
  // and a failed read leave the open configuration and its tree as they were.
  auto* doc = new CKVFDoc;
  doc->SetDocumentTemplate(kvfTemplate_);
  doc->SetDocumentName(kvfTemplate_->GetDocumentName());
  if (!doc->OnOpenDocument(ToolkitPath(path))) {
    if (readFailed) *readFailed = doc->ReadFailed();
    if (readCancelled) *readCancelled = doc->ReadCancelled();
    delete doc;
    RefreshTitle();
    return false;
  }
  docManager_->AddDocument(doc);
  if (!kvfTemplate_->CreateView(doc)) {
    docManager_->CloseDocument(doc, true);
    RefreshTitle();
    return false;
  }
  // The list keeps the file by the name the document took for it, which no later working folder changes.
  docManager_->AddFileToHistory(ToolkitPath(doc->GetPathName()));
  RefreshTitle();
  return true;
}

void CEditorApp::OnRecentFile(int entry) {
  wxFileHistory* history = docManager_->GetFileHistory();
  if (!history || entry < 0 || entry >= static_cast<int>(history->GetCount())) return;
  const wxString chosen = history->GetHistoryFile(entry);
  bool readFailed = false;
  const bool opened = OpenConfiguration(FileSystemPath(chosen), &readFailed);
  // An entry whose file could not be read leaves the list (a declined question keeps it); one the
  // open now names otherwise (a folder resolved) is kept under that name alone.
  if (!readFailed && !opened) return;
  for (size_t i = opened ? 1 : 0; i < history->GetCount(); ++i) {
    if (history->GetHistoryFile(i) == chosen) {
      history->RemoveFileFromHistory(i);
      break;
    }
  }
}

void CEditorApp::OnMakeExe() {
  CMakeExeDlg dlg(mainFrame_, Model().GetOpenFilter(), downloader::DefaultDownloadProgramPath());
  if (const CKVFDoc* doc = GetConfiguration()) dlg.SetDocumentPath(doc->GetPathName());
  dlg.ShowModal();
}

void CEditorApp::OnSelectGallery() {
  wxFileDialog dlg(mainFrame_, WxText(StringText(129)), "", "", WxText(ToDialogWildcard(Model().GetOpenFilter())),
                   wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return;
  const bool visible = IsGalleryVisible();
  if (visible) ShowGallery(false);
  Model().setGalleryLoaded(LoadGallery(FileSystemPath(dlg.GetPath())));
  if (visible) ShowGallery(true);
}

namespace {

// The desktop's viewer for the help file, run without waiting for it; `ended` gets its exit status.
class CHelpViewerProcess : public wxProcess {
 public:
  explicit CHelpViewerProcess(std::function<void(int)> ended) : ended_(std::move(ended)) {}
  void OnTerminate(int, int status) override {
    ended_(status);
    delete this;
  }

 private:
  std::function<void(int)> ended_;
};

}  // namespace

void CEditorApp::OnHelp() {
  std::string path = DataDir() + "/help/KestroEdit.html";
  if (auto location = store_->GetString(settingsKey_, "HelpLocation")) path = *location;
  // The help is shown by the viewer the desktop opens such files with (xdg-open). Where there is
  // none, or it cannot show the file, the user is told so once in a run; later presses stay quiet.
  const auto tell = [this, path](const std::string& why) {
    if (helpShortfallTold_ || exited_) return;
    helpShortfallTold_ = true;
    gui::AskQuestion(mainFrame_,
                     WxText("KestroEdit Help cannot be shown: " + why + ".\nThe help is the file " + path +
                            "; open it in a web browser."),
                     "KestroEdit", wxOK | wxICON_INFORMATION);
  };
  wxString opener;
  wxString searchPath;
  if (!wxGetEnv("PATH", &searchPath) || !wxFindFileInPath(&opener, searchPath, "xdg-open")) {
    tell("no help viewer is installed (there is no xdg-open)");
    return;
  }
  auto* process = new CHelpViewerProcess([tell](int status) {
    if (status == 0) return;
    tell(status == 2 ? "the file does not exist" : "no help viewer could open it");
  });
  const wxCharBuffer program = opener.fn_str();
  const char* argv[] = {program.data(), path.c_str(), nullptr};
  if (wxExecute(argv, wxEXEC_ASYNC, process) <= 0) {
    delete process;
    tell("the help viewer could not be started");
  }
}

void CEditorApp::OnAbout() {
  CEditorAboutDlg dlg(mainFrame_);
  dlg.ShowModal();
}

void CEditorApp::ExportGrids() {
  const std::optional<std::string> path = AskGridsFile(mainFrame_);
  if (!path) return;
  bool ok;
  std::string message;
  {
    wxBusyCursor wait;
    RemoveDuplicatePositions(&Settings().grids);
    ok = ExportGridFile(*path, Settings().grids, &message);
  }
  gui::AskQuestion(mainFrame_, WxText(message), "KestroEdit", wxOK | (ok ? wxICON_INFORMATION : wxICON_WARNING));
}

void CEditorApp::ImportGrids() {
  wxFileDialog dlg(mainFrame_, WxText(StringText(32828)), "", "", WxText(ToDialogWildcard(StringText(32825))),
                   wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return;
  bool ok = false;
  {
    wxBusyCursor wait;
    std::vector<uint8_t> bytes;
    // A grid file is a few hundred bytes; anything far larger, or anything but a regular file (a
    // FIFO would keep the editor waiting), is not one.
    if (platform::ReadRegularFile(FileSystemPath(dlg.GetPath()), 1024 * 1024, &bytes)) {
      DefaultGrids grids;
      if (ParseGridFile(std::string(bytes.begin(), bytes.end()), Model().GetScreenHeight(), &grids)) {
        Settings().grids = grids;
        RemoveDuplicatePositions(&Settings().grids);
        ok = true;
      }
    }
  }
  if (ok) gui::AskQuestion(mainFrame_, WxText(StringText(32861)), "KestroEdit", wxOK | wxICON_INFORMATION);
  else gui::AskQuestion(mainFrame_, WxText(StringText(32858)), "KestroEdit", wxOK | wxICON_WARNING);
}

void CEditorApp::ReportTooLarge() {
  ShowMessage(57385, Model().TooLargeText(), IModelHost::Icon::Warning);
}

// ---- IModelHost ----

bool CEditorApp::IsConfigurationOpen() const { return GetConfiguration() != nullptr; }

bool CEditorApp::IsConfigurationModified() const {
  CKVFDoc* doc = GetConfiguration();
  // Changes a Replace or Revert has already given up are not asked about again.
  return doc && doc->IsModified() && !doc->IsCloseApproved();
}

bool CEditorApp::SaveModifiedConfiguration() {
  CKVFDoc* doc = GetConfiguration();
  // The flag stays as it is: a model choice cancelled after this keeps the changes marked.
  return !doc || doc->SaveModified();
}

void CEditorApp::CloseConfiguration() {
  // The save question has been asked by the caller.
  if (CKVFDoc* doc = GetConfiguration()) {
    doc->Modify(false);
    docManager_->CloseDocument(doc, true);
  }
  RefreshTitle();
}

void CEditorApp::NewConfiguration() {
  if (!docManager_) return;
  docManager_->CreateDocument(wxEmptyString, wxDOC_NEW);
  RefreshTitle();
}

void CEditorApp::SetConfigurationFormat(uint32_t formatId, uint32_t capabilities) {
  // Every open configuration document takes it. A document whose file is being read takes the
  // model its read settles on once the read is through (KVFDocument::OnOpenDocument).
  if (CKVFDoc* doc = GetConfiguration()) doc->SetFormat(formatId, capabilities);
  if (docManager_) {
    for (wxDocument* d : docManager_->GetDocumentsVector())
      if (auto* kvf = dynamic_cast<CKVFDoc*>(d)) kvf->SetFormat(formatId, capabilities);
  }
}

bool CEditorApp::LoadGallery(const std::string& path) {
  // A damaged or unreadable file leaves the gallery empty.
  return gallery_ && gallery_->Load(path);
}

bool CEditorApp::IsGalleryVisible() const {
  return core_ && gallery_ && core_->model().galleryLoaded() && gallery_->IsShown();
}

void CEditorApp::ShowGallery(bool show) {
  if (!gallery_ || !core_ || !Model().galleryLoaded()) return;
  if (show) {
    gallery_->Show();
    gallery_->Raise();
  } else {
    gallery_->Hide();
  }
}

void CEditorApp::OnToggleGallery() {
  if (gallery_) ShowGallery(!IsGalleryVisible());
}

void CEditorApp::OnModifyBitmaps() {
  CKVFDoc* doc = GetConfiguration();
  CBitmapPickerDlg dlg(mainFrame_, pool_, doc,
                       [this](const CDovBitmap* replaced, CDovBitmap* replacement) {
                         CKVFDoc* d = GetConfiguration();
                         if (CKVFView* view = d ? d->GetTreeView() : nullptr) view->OnReplaceBitmap(replaced, replacement);
                       });
  dlg.ShowModal();
}

std::optional<int> CEditorApp::RunNewConfigDialog(const NewConfigRequest& request) {
  const CDeviceModelTable& table = Model().table();
  wxImageList images(32, 32, true, table.GetFamilyCount());
  CNewConfigDlg dlg(mainShown_ ? mainFrame_ : nullptr);
  for (int f = 0; f < table.GetFamilyCount(); ++f) {
    const DeviceFamilyInfo& info = table.GetFamilies()[f];
    images.Add(FamilyIconBitmap(info.iconId));
    dlg.families.push_back({info.name, info.templateSet});
  }
  for (int t = 0; t < table.GetTemplateSetCount(); ++t) dlg.tabNames.push_back(table.GetTemplateSetNames()[t]);
  dlg.imageList = &images;
  dlg.caption = WxText(request.caption);
  dlg.allowCancel = request.allowCancel;
  dlg.selectedFamily = request.initialFamily;
  dlg.defaultType = Model().defaultType();
  dlg.onDefaultTypeChanged = [this](int family) {
    Model().SaveDefaultType(family);
    Model().setDefaultType(family);
  };
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  return dlg.selectedFamily;
}

bool CEditorApp::AskYesNo(unsigned, const std::string& text) {
  return AskYesNoBox(mainShown_ ? mainFrame_ : nullptr, WxText(text));
}

void CEditorApp::ShowMessage(unsigned, const std::string& text, IModelHost::Icon icon) {
  gui::AskQuestion(mainShown_ ? mainFrame_ : nullptr, WxText(text), "KestroEdit", wxOK | IconStyle(icon));
}

void CEditorApp::ShowMessage(unsigned stringId, const std::string& text, IModelNotifier::Icon icon) {
  IModelHost::Icon i = IModelHost::Icon::Information;
  if (icon == IModelNotifier::Icon::Warning) i = IModelHost::Icon::Warning;
  if (icon == IModelNotifier::Icon::Error) i = IModelHost::Icon::Error;
  CallOnGuiThread([&]() { ShowMessage(stringId, text, i); });
}

void CEditorApp::RefreshTitle() {
  if (mainFrame_ && !exited_) mainFrame_->OnUpdateFrameTitle();
}

void CEditorApp::WriteKvfSizeProfile(uint32_t kilobytes) {
  platform::WriteProfileString(platform::ProfileFilePath("kestro.ini"), "kvf", "size", std::to_string(kilobytes));
}

}  // namespace kestro::app
