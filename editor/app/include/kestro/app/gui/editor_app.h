#pragma once
// The editor's application object: start-up, idle handling and shutdown, the settings, the current
// device model, palette, brushes, fonts and cursors, and the host interfaces the configuration model
// and the other editor parts ask.

#include <wx/app.h>
#include <wx/brush.h>
#include <wx/cursor.h>
#include <wx/docview.h>
#include <wx/font.h>
#include <wx/weakref.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestro/app/bitmap_pool.h"
#include "kestro/app/clipboard.h"
#include "kestro/app/command_line.h"
#include "kestro/app/editor_core.h"
#include "kestro/app/editor_host.h"
#include "kestro/app/gui/dialogs.h"
#include "kestro/app/gui/document_host.h"
#include "kestro/app/version.h"
#include "kestro/platform/settings_store.h"

namespace kestro::app {

class CMainFrame;
class CKVFDoc;
class CGalleryWnd;

// The model context of the running editor: questions a reading worker asks go to the GUI thread.
class AppModelContext : public EditorCore {
 public:
  using EditorCore::EditorCore;
  bool MatchModelToFile(uint32_t formatId) override;
  void OfferGreyConversion() override;
};

// The font of a font definition with a character height of `pixelHeight` pixels where text is
// rendered at `ppi` pixels per inch: the installed family and style that the face name stands for
// (ResolveFontFace), so that "DejaVu Sans Bold" is the bold face of "DejaVu Sans", the font file
// the remote's renderer takes for that name.
wxFont CreateDefinitionFont(const std::string& face, int pixelHeight, int ppi);
// The resolution at which the editor's memory pictures (panels, gallery, drag images) render text.
int DrawingPpi();

class CEditorApp : public wxApp, public IModelHost, public IEditorHost, public IModelNotifier {
 public:
  CEditorApp();
  ~CEditorApp() override;

  // Registers the panel document template; the panel editor installs it before the program starts.
  using TemplateFactory = std::function<wxDocTemplate*(wxDocManager*)>;
  static void SetPanelTemplateFactory(TemplateFactory factory);
  // Runs once the application state exists (the program installs its dialogs' hooks there).
  using CoreInstaller = std::function<void(EditorCore&)>;
  static void SetCoreInstaller(CoreInstaller installer);
  // The command line as main received it (the file names' bytes as they are), kept before the
  // toolkit starts; without it the toolkit's copy is read.
  static void KeepArguments(int argc, char** argv);
  // After a run in download mode: 0 when the download succeeded, 1 when it failed, was declined
  // or had no configuration to send; nothing after an ordinary run.
  static std::optional<int> DownloadExitStatus() { return s_downloadExitStatus; }

  // ---- wxApp ----
  bool OnInit() override;
  int OnExit() override;

  // ---- State ----
  // The application state exists (start-up has begun).
  bool IsReady() const { return core_ != nullptr; }
  EditorCore& Core() { return *core_; }
  app::CurrentModel& Model() { return core_->model(); }
  EditorSettings& Settings() { return core_->settings(); }
  CMainFrame* MainFrame() const { return mainFrame_; }
  wxDocManager* DocManager() const { return docManager_; }
  wxDocTemplate* KVFTemplate() const { return kvfTemplate_; }
  wxDocTemplate* TGXTemplate() const { return tgxTemplate_; }
  const std::string& InstallDir() const { return installDir_; }
  const std::string& VersionText() const { return version_; }
  bool IsDownloadMode() const { return downloadMode_; }
  bool IsNewPending() const { return newPending_; }
  // The current configuration document, or nullptr when none is open.
  CKVFDoc* GetConfiguration() const;

  // ---- Palette, brushes, fonts, cursors ----
  bool IsPaletteDevice() const { return paletteDevice_; }
  int GetPaletteSize() const { return core_->GetPaletteSize(); }
  uint32_t GetPaletteColor(int index) const { return core_->GetPaletteColor(index); }
  const wxBrush& GetPaletteBrush(int index) const;
  int ColorToIndex(uint32_t colour) const { return core_->ColorToIndex(colour); }
  int PaletteIndexToGrey(int index) const { return core_->PaletteIndexToGrey(index); }
  // Font n (1 and up) of the font definitions, for the screen or at the device resolution.
  const wxFont* GetScreenFont(int number) const;
  const wxFont* GetDeviceFont(int number) const override;
  void CreateFonts(int number, const std::string& face, int points);
  // The twelve cursors, in start-up order.
  const wxCursor& GetCursor(int index) const { return cursors_[index]; }

  // ---- Commands ----
  void OnNewConfiguration();   // 32798
  void OnQuickNew();           // 33104
  void OnOpenConfiguration();  // 57601
  void OnSelectGallery();      // 33105
  void OnModifyBitmaps();      // 33106
  void OnToggleGallery();      // 32884
  // The gallery window (created hidden at start-up), and the bitmap pool.
  CGalleryWnd* Gallery() const { return gallery_; }
  CBitmapPool& BitmapPool() { return pool_; }
  void OnHelp();               // 33111
  void OnAbout();              // 57664
  void OnMakeExe();            // 33107
  void OnRecentFile(int entry);
  // Opens the file as the configuration; false when it was not opened, and then *readFailed says
  // whether that was because the file could not be read (the user has been told why).
  bool OpenConfiguration(const std::string& path, bool* readFailed = nullptr, bool* readCancelled = nullptr);
  void SetFrameToActivate(wxWindow* frame) { activateFrame_ = frame; }
  // The internal clipboard of groups, panels, frames and buttons.
  InternalClipboard& Clipboard() { return clipboard_; }
  // The one-step undo of tree and panel edits.
  CUndoBuffer& UndoBuffer() { return undo_; }
  // The firmware update programs found at start-up: their names and paths, pair by pair.
  bool HasUpdateFiles() const { return updateFiles_; }
  const std::vector<std::string>& UpdateNames() const { return updateNames_; }
  const std::vector<std::string>& UpdatePaths() const { return updatePaths_; }
  // A new, empty, uniquely named file with the prefix "DOV" in `folder`, the temporary folder; ""
  // on failure, with the system's reason in *reason.
  std::string MakeTempFileName(const std::string& folder, std::string* reason) const;
  void ExportGrids();
  void ImportGrids();
  // The message about the last write refused as too large (once its worker has ended).
  void ReportTooLarge();

  // ---- IModelHost ----
  bool IsConfigurationOpen() const override;
  bool IsConfigurationModified() const override;
  bool SaveModifiedConfiguration() override;
  void CloseConfiguration() override;
  void NewConfiguration() override;
  void SetConfigurationFormat(uint32_t formatId, uint32_t capabilities) override;
  void EmptyBitmapPool() override { pool_.RemoveAll(); }
  bool IsGalleryVisible() const override;
  void ShowGallery(bool show) override;
  bool LoadGallery(const std::string& path) override;
  std::optional<int> RunNewConfigDialog(const NewConfigRequest& request) override;
  bool AskYesNo(unsigned stringId, const std::string& text) override;
  void ShowMessage(unsigned stringId, const std::string& text, IModelHost::Icon icon) override;
  void RefreshTitle() override;
  void WriteKvfSizeProfile(uint32_t kilobytes) override;

  // ---- IEditorHost ----
  bool IsDeveloper() const override { return core_->settings().developer; }
  bool AllowsAdvancedCodes() const override { return core_->model().AllowsAdvancedCodes(); }
  const CDeviceModelTable& ModelTable() const override { return core_->model().table(); }
  int CurrentModelRow() const override { return core_->CurrentModelRow(); }
  std::string GetSettingsKey() const override { return settingsKey_; }
  platform::ISettingsStore& SettingsStore() override { return *store_; }
  std::atomic<bool>& ModelChangedFlag() override { return g_bModelChanged; }

  // ---- IModelNotifier ----
  void ShowMessage(unsigned stringId, const std::string& text, IModelNotifier::Icon icon) override;

 private:
  bool InitInstance();
  int ExitInstance();
  void OnIdle(wxIdleEvent& event);
  void SettleNewConfiguration();
  bool FailStartUp(bool showMessage);
  void CreateBrushes();
  void LoadCursors();
  std::string DataDir() const;

  std::unique_ptr<platform::ISettingsStore> store_;
  std::unique_ptr<ITemplateReader> templates_;
  std::unique_ptr<ICapabilityProbe> probe_;
  std::unique_ptr<AppModelContext> core_;
  std::unique_ptr<CDocumentHost> docHost_;
  std::string version_, settingsKey_, programKey_, installDir_;
  CEditorCommandLineInfo cmdInfo_;
  bool newPending_ = false;
  bool downloadMode_ = false;
  bool paletteDevice_ = false;
  bool mainShown_ = false;
  // The file named on the command line is being opened: the main window waits, so that the load's
  // questions and progress window are not covered by it.
  bool openingStartFile_ = false;
  bool exited_ = false;
  // Whether the user has been told that the help cannot be shown (once in a run).
  bool helpShortfallTold_ = false;
  bool updateFiles_ = false;
  std::vector<std::string> updateNames_, updatePaths_;
  std::vector<wxBrush> greyBrushes_, colourBrushes_;
  std::vector<wxFont> screenFonts_, deviceFonts_;
  std::array<wxCursor, 12> cursors_;
  CBitmapPool pool_;
  CGalleryWnd* gallery_ = nullptr;
  InternalClipboard clipboard_;
  UndoClipboardAdapter undoClipboard_{clipboard_};
  CUndoBuffer undo_;
  wxDocManager* docManager_ = nullptr;
  wxDocTemplate* kvfTemplate_ = nullptr;
  wxDocTemplate* tgxTemplate_ = nullptr;
  CMainFrame* mainFrame_ = nullptr;
  wxWeakRef<CSplashDlg> splash_;
  wxWeakRef<wxWindow> activateFrame_;
  static TemplateFactory s_panelTemplateFactory;
  static CoreInstaller s_coreInstaller;
  static std::optional<int> s_downloadExitStatus;
};

}  // namespace kestro::app

wxDECLARE_APP(kestro::app::CEditorApp);
