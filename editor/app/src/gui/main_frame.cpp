/*
 * Builds the editor's main window and routes its menu, toolbar, idle and file-drop events.
 * Commands go to the application object, to the open configuration's tree view, or to the window
 * area, while matching update handlers grey or check the items from the same state. The area
 * reports a change of active child, and that one callback refreshes both the frame title and the
 * object menus, which depend on the active view. The object menus sit at a fixed place in the bar
 * and are rebuilt when their key changes. The area must exist before the menus and status text are
 * filled, and the menu bar before the object menus.
 */
#include "kestro/app/gui/main_frame.h"

#include <utility>
#include <vector>

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "kestro/app/gui/art.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/kvf_doc.h"
#include "kestro/app/gui/object_menu_source.h"
#include "kestro/app/gui/pack_dialogs.h"
#include "kestro/app/gui/save_dialogs.h"
#include "kestro/app/gui/status_text_source.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/app/pack_and_go.h"
#include "kestro/app/text_format.h"
#include "kestro/app/update_files.h"
#include "kestro/downloader/program_writer.h"
#include "kestro/common/cp1252.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

CMainFrame::CMainFrame(wxDocManager* manager, const wxString& title, bool developer)
    : CCaptionMDIFrameWnd(manager, title, wxDefaultPosition, wxSize(1000, 720), wxDEFAULT_FRAME_STYLE) {
  // The lambda runs at once and hands over one bundle with both sizes, so the window system can
  // choose 16 or 32 pixels for each place it shows an icon.
  SetIcons([] {
    wxIconBundle icons;
    icons.AddIcon(ProgramIcon(16));
    icons.AddIcon(ProgramIcon(32));
    return icons;
  }());
  area_ = new CMDIClientWnd(this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(area_, 1, wxEXPAND);
  SetSizer(sizer);
  // Set before a child can be activated through the area, so that the first activation also
  // refreshes the title and the object menus.
  area_->onActiveChildChanged = [this](CCaptionMDIChildWnd* child) { OnActiveChildChanged(child); };

  CreateStatusBar(3);
  // A width of -1 takes the space left over, so the message pane stretches while the two 50-pixel
  // panes for CAP and NUM keep their size.
  const int widths[] = {-1, 50, 50};
  GetStatusBar()->SetStatusWidths(3, widths);
  UpdateStatusText();
  // Stored before UpdateObjectMenus runs, because that method reads developer_ to choose the
  // entries of the Device menu.
  developer_ = developer;
  BuildMenus(developer);
  // Needs the menu bar that BuildMenus has just set; without one the method returns and adds
  // nothing.
  UpdateObjectMenus();
  BuildToolBar();

  DragAcceptFiles(true);
  Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
  Bind(wxEVT_MENU_OPEN, &CMainFrame::OnMenuOpen, this);
  Bind(wxEVT_IDLE, &CMainFrame::OnIdleStatus, this);
  const int commands[] = {kCmdNewConfiguration, kCmdQuickNew,      kCmdOpen,          kCmdSelectGallery, kCmdModifyBitmaps, kCmdGallery,
                          kCmdHelp,             kCmdAbout,         kCmdImportGrids,   kCmdExportGrids,
                          kCmdWindowCascade,    kCmdWindowTileHorz, kCmdWindowTileVert, kCmdWindowArrange, kCmdMakeExe,
                          wxID_EXIT};
  for (int id : commands)
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this, id);
  // The configuration's commands: the tree view's file commands and the settings it toggles.
  const int configuration[] = {kCmdSave,        kCmdSaveAs,           kCmdExport,        kCmdHomePage,
                               kCmdDeviceHomePage, kCmdDisplayGrid,  kCmdSnapToGrid,    kCmdAbsoluteLocation,
                               kCmdResetAllGrids, kCmdRunEmulator,   kCmdDownload,      kCmdUpload};
  // Each of these ids gets both a command handler and an update handler, so the state shown in the
  // menu and the action taken are decided from the same configuration and settings.
  for (int id : configuration) {
    Bind(wxEVT_MENU, &CMainFrame::OnConfigurationCommand, this, id);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this, id);
  }
  // The range is inclusive: first to first + 4 covers the five snap modes, and the grid ranges
  // below cover ten ids, first to first + 9.
  Bind(wxEVT_MENU, &CMainFrame::OnConfigurationCommand, this, kCmdSnapModeFirst, kCmdSnapModeFirst + 4);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this, kCmdSnapModeFirst, kCmdSnapModeFirst + 4);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this, kCmdSetDefaultGridFirst, kCmdSetDefaultGridFirst + 9);
  Bind(wxEVT_MENU, &CMainFrame::OnConfigurationCommand, this, kCmdSetDefaultGridFirst, kCmdSetDefaultGridFirst + 9);
  // OnCommand carries these out, but their state depends on the panel frames and the gallery, so
  // they still need OnUpdateCommand.
  for (int id : {kCmdWindowCascade, kCmdWindowTileHorz, kCmdWindowTileVert, kCmdWindowArrange, kCmdGallery})
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this, id);
  Bind(wxEVT_MENU, &CMainFrame::OnPackAndGo, this, kCmdPackAndGo);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdatePackAndGo, this, kCmdPackAndGo);
  // The loop makes two bindings: one for the first update command alone, and one for the range
  // from the base + 1 to the last command. Both ends pass through MenuId, as do the ids given to
  // the menu items, so that events find their handler.
  for (int command : {kCmdFirstFirmwareUpdate, kCmdFirmwareUpdateBase + 1}) {
    const int last = command == kCmdFirstFirmwareUpdate ? command : kCmdLastFirmwareUpdate;
    Bind(wxEVT_MENU, &CMainFrame::OnFirmwareUpdate, this, MenuId(command), MenuId(last));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateFirmwareUpdate, this, MenuId(command), MenuId(last));
  }
  // The object menus' commands follow the active view's rules; without a configuration they are off.
  for (int command : {kCmdPastePanel, kCmdDelete, kCmdMoveUp, kCmdMoveDown, kCmdRename, kCmdAddPanelToGroup,
                      kCmdAddDevice, kCmdAddMacroGroup, kCmdOpenPanelMenu, kCmdIsTemplate, kCmdIsReadOnly,
                      kCmdDeviceHasSeparator, kCmdGroupHasSeparator, kCmdIsTimerGroupCommand, kCmdNeedsProgramming,
                      kCmdIsHidden, kCmdProperties, kCmdPasteDevice, kCmdPasteMacroGroup})
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateObjectCommand, this, MenuId(command));
  // The active view enables the editing commands; without one they are off.
  for (int id : {kCmdEditUndo, kCmdCut, kCmdCopy, kCmdPaste})
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, MenuId(id));
}

// Creates the fixed menus and attaches them to the frame, which then owns them through the bar.
// The object menus are not made here; UpdateObjectMenus inserts them after Edit, so File and Edit
// must stay the first two.
void CMainFrame::BuildMenus(bool developer) {
  auto* file = new wxMenu;
  file->Append(kCmdNewConfiguration, "&New Configuration\tCtrl+N");
  file->Append(kCmdOpen, "&Open Configuration...\tCtrl+O");
  file->Append(kCmdSave, "&Save Configuration\tCtrl+S");
  file->Append(kCmdSaveAs, "Save Configuration &As...");
  file->Append(kCmdExport, "&Export Configuration As...");
  file->Append(kCmdPackAndGo, "Pack-and-&Go...");
  file->Append(kCmdMakeExe, "Make .EXE file...");
  file->AppendSeparator();
  file->Append(kCmdSelectGallery, "&Select Gallery...");
  file->Append(kCmdModifyBitmaps, "&Modify Bitmaps...");
  file->AppendSeparator();
  // Starts empty; the document manager's file history fills it once it is attached at the end of
  // this method.
  auto* recent = new wxMenu;
  file->AppendSubMenu(recent, "Recent &Files");
  file->AppendSeparator();
  file->Append(wxID_EXIT, "E&xit");

  // The editing commands go to the active view (the tree or a panel view).
  auto* edit = new wxMenu;
  // These items use MenuId, as their update bindings in the constructor do; a raw command number
  // here would leave the two sides with different ids.
  edit->Append(MenuId(kCmdEditUndo), "&Undo\tCtrl+Z");
  edit->AppendSeparator();
  edit->Append(MenuId(kCmdCut), "Cu&t\tCtrl+X");
  edit->Append(MenuId(kCmdCopy), "&Copy\tCtrl+C");
  edit->Append(MenuId(kCmdPaste), "&Paste\tCtrl+V");

  auto* settings = new wxMenu;
  settings->AppendCheckItem(kCmdDisplayGrid, "&Display Grid");
  settings->AppendCheckItem(kCmdSnapToGrid, "S&nap to Grid");
  settings->AppendCheckItem(kCmdAbsoluteLocation, "&Absolute Location");
  auto* snap = new wxMenu;
  const char* const snapModes[] = {"&Top Left", "Top &Right", "&Bottom Left", "Bottom R&ight", "&Centre"};
  // The position in the list is the stored snap mode: "Top Left" is 0 and "Centre" is 4.
  // Reordering the labels would change what a saved mode means.
  for (int i = 0; i < 5; ++i) snap->AppendCheckItem(kCmdSnapModeFirst + i, snapModes[i]);
  settings->AppendSubMenu(snap, "Snap &Mode");
  settings->AppendSeparator();
  auto* grids = new wxMenu;
  // The digit is both the slot number and the mnemonic, from "Grid &0" to "Grid &9".
  for (int i = 0; i < 10; ++i) grids->Append(kCmdSetDefaultGridFirst + i, wxString::Format("Grid &%d", i));
  settings->AppendSubMenu(grids, "Set De&fault Grid");
  settings->Append(kCmdResetAllGrids, "&Reset All Grids");
  settings->AppendSeparator();
  settings->Append(kCmdImportGrids, "Import &Grids...");
  settings->Append(kCmdExportGrids, "&Export Grids...");

  auto* tools = new wxMenu;
  tools->Append(kCmdDownload, "&Download to RC device\tCtrl+D");
  tools->Append(kCmdUpload, "&Upload from RC device\tCtrl+U");
  tools->AppendSeparator();
  tools->Append(kCmdRunEmulator, "&Run Emulator\tCtrl+R");
  tools->AppendSeparator();
  wxMenuItem* updates = tools->AppendSubMenu(BuildUpdateMenu(), "Update &firmware");
  // Greyed unless update programs were found at start-up.
  updates->Enable(wxGetApp().IsReady() && wxGetApp().HasUpdateFiles());

  auto* window = new wxMenu;
  window->Append(kCmdWindowCascade, "&Cascade");
  window->Append(kCmdWindowTileHorz, "Tile &Horizontally");
  window->Append(kCmdWindowTileVert, "Tile &Vertically");
  window->Append(kCmdWindowArrange, "&Arrange Icons");
  window->AppendSeparator();
  window->AppendCheckItem(kCmdGallery, "&Gallery\tCtrl+G");

  auto* help = new wxMenu;
  help->Append(kCmdHelp, "KestroEdit Help\tF1");
  help->AppendSeparator();
  help->Append(kCmdHomePage, "Kestro &Home Page");
  help->Append(kCmdDeviceHomePage, "RC device Home &Page");
  help->AppendSeparator();
  help->Append(kCmdAbout, "&About KestroEdit...");

  auto* bar = new wxMenuBar;
  // The two resource sets differ in a few mnemonics; the developer set marks its File menu.
  bar->Append(file, developer ? "F&ile" : "&File");
  bar->Append(edit, "&Edit");
  bar->Append(settings, "&Settings");
  bar->Append(tools, "&Tools");
  bar->Append(window, "&Window");
  bar->Append(help, "&Help");
  SetMenuBar(bar);

  // The manager may have no file history, and then the submenu stays empty. The history only
  // refers to the submenu; the menu bar keeps ownership.
  fileHistory_ = GetDocumentManager()->GetFileHistory();
  if (fileHistory_) fileHistory_->UseMenu(recent);
}

void CMainFrame::BuildToolBar() {
  wxToolBar* tb = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL | wxTB_DOCKABLE);
  const wxSize size(16, 16);
  tb->SetToolBitmapSize(size);
  // The New button sends kCmdQuickNew, not the File menu's kCmdNewConfiguration, so the two reach
  // different application methods.
  tb->AddTool(kCmdQuickNew, "New", wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR, size),
              "Create a new configuration");
  tb->AddTool(kCmdOpen, "Open", wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR, size),
              "Open a configuration");
  tb->AddSeparator();
  tb->AddTool(kCmdRunEmulator, "Run Emulator", wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_TOOLBAR, size),
              "Run Emulator");
  tb->AddSeparator();
  tb->AddTool(kCmdHelp, "Help", wxArtProvider::GetBitmap(wxART_HELP, wxART_TOOLBAR, size), "KestroEdit Help");
  // Must follow the last AddTool, since the toolkit lays out and shows the added tools here.
  tb->Realize();
}

// Handles the commands that need no open configuration. Window arrangement goes straight to the
// area, and the rest goes to the application object.
void CMainFrame::OnCommand(wxCommandEvent& event) {
  CEditorApp& app = wxGetApp();
  switch (event.GetId()) {
    case kCmdNewConfiguration: app.OnNewConfiguration(); break;
    case kCmdQuickNew: app.OnQuickNew(); break;
    case kCmdOpen: app.OnOpenConfiguration(); break;
    case kCmdSelectGallery: app.OnSelectGallery(); break;
    case kCmdModifyBitmaps: app.OnModifyBitmaps(); break;
    case kCmdGallery: app.OnToggleGallery(); break;
    case kCmdHelp: app.OnHelp(); break;
    case kCmdAbout: app.OnAbout(); break;
    case kCmdImportGrids: app.ImportGrids(); break;
    case kCmdExportGrids: app.ExportGrids(); break;
    case kCmdWindowCascade: area_->Cascade(); break;
    case kCmdWindowTileHorz: area_->Tile(true); break;
    case kCmdWindowTileVert: area_->Tile(false); break;
    case kCmdWindowArrange: area_->ArrangeIcons(); break;
    case kCmdMakeExe: app.OnMakeExe(); break;
    // Close without force raises a close event that handlers can veto, so leaving through the menu
    // follows the same path as the window's close button.
    case wxID_EXIT: Close(); break;
    // An id without a case is passed on, so that other handlers in the chain still get it.
    default: event.Skip();
  }
}

namespace {

// A missing string becomes an empty one, because building a std::string from a null pointer is
// undefined.
std::string Str(unsigned id) {
  const char* s = LoadString(id);
  return s ? s : "";
}

// These are string table ids, not command ids: Str turns them into the addresses to open. The text
// in kNoUrl marks an entry without an address and is compared literally, so it must match the
// table's wording exactly.
constexpr unsigned kMakerHomePage = 32794;
constexpr unsigned kDeviceHomePage = 32823;
constexpr char kNoUrl[] = "No URL specified";

}  // namespace

// Gives null when there is no area, no active child, no view in it, or a view that does not offer
// panel grids. Callers use the null both to grey the grid commands and to ignore them.
IPanelGridSource* CMainFrame::ActivePanelGrids() const {
  CCaptionMDIChildWnd* active = area_ ? area_->GetActiveChild() : nullptr;
  return active ? dynamic_cast<IPanelGridSource*>(active->GetView()) : nullptr;
}

// Handles the two id ranges first and then single commands. Without a configuration view is null
// and the view's commands do nothing, so the handler holds even when it is reached before an
// update event has greyed the item.
void CMainFrame::OnConfigurationCommand(wxCommandEvent& event) {
  CEditorApp& app = wxGetApp();
  CKVFDoc* doc = app.GetConfiguration();
  CKVFView* view = doc ? doc->GetTreeView() : nullptr;
  EditorSettings& settings = app.Settings();
  const int id = event.GetId();
  if (id >= kCmdSnapModeFirst && id <= kCmdSnapModeFirst + 4) {
    settings.snapMode = id - kCmdSnapModeFirst;
    return;
  }
  if (id >= kCmdSetDefaultGridFirst && id <= kCmdSetDefaultGridFirst + 9) {
    // The active panel view's current grid becomes that default grid.
    if (IPanelGridSource* source = ActivePanelGrids()) {
      // The bounds tested above keep n between 0 and 9, which is the index range of the default
      // grids.
      const int n = id - kCmdSetDefaultGridFirst;
      source->GetCurrentGridLines(&settings.grids.h[n], &settings.grids.v[n]);
      // The message from the string table has %1 replaced by the slot number, so storing into Grid
      // 3 shows a "3" there.
      gui::AskQuestion(this, WxText(ReplaceAll(Str(57417), "%1", std::to_string(n))), "KestroEdit", wxOK | wxICON_INFORMATION);
    }
    return;
  }
  switch (id) {
    case kCmdSave:
      if (view) view->OnFileSave();
      break;
    case kCmdSaveAs:
      if (view) view->OnFileSaveAs();
      break;
    case kCmdExport:
      if (view) view->OnExportConfiguration();
      break;
    case kCmdRunEmulator:
      if (view) view->OnRunEmulator();
      break;
    case kCmdDownload:
      if (view) view->OnDownload();
      break;
    // Static, so it needs no document; this is why OnUpdateCommand leaves the command enabled with
    // no configuration open.
    case kCmdUpload: CKVFDoc::Upload(); break;
    case kCmdHomePage:
    case kCmdDeviceHomePage: {
      const std::string url = Str(id == kCmdHomePage ? kMakerHomePage : kDeviceHomePage);
      // Both a missing string and the marker text mean that there is nothing to open, so the
      // browser is not started.
      if (url.empty() || url == kNoUrl) break;
      bool started = false;
      {
        // The inner block ends the busy cursor before the warning below can open; otherwise the
        // message box would appear under a wait cursor.
        wxBusyCursor wait;
        started = wxLaunchDefaultBrowser(WxText(url));
      }
      // The toolkit only logs its failure (to the error output): the user hears it here.
      if (!started)
        gui::AskQuestion(this, WxText("No web browser could be started to show " + url + "."), "KestroEdit",
                         wxOK | wxICON_WARNING);
      break;
    }
    // These three toggles only flip the setting. The check marks follow at the next update event,
    // which reads the same fields.
    case kCmdDisplayGrid: settings.gridDisplay = !settings.gridDisplay; break;
    case kCmdSnapToGrid: settings.gridSnap = !settings.gridSnap; break;
    case kCmdAbsoluteLocation: settings.absLoc = !settings.absLoc; break;
    // With a tree view the reset is left to it. Without one only the defaults in the settings can
    // be reset, and that happens only after the user confirms with OK.
    case kCmdResetAllGrids:
      if (view) view->OnResetAllGrids();
      else if (gui::AskQuestion(this, WxText(Str(57415)), "KestroEdit", wxOK | wxCANCEL | wxICON_QUESTION) == wxID_OK)
        settings.ResetDefaultGrids();
      break;
    default: event.Skip();
  }
}

// Derives the state of the items afresh at each update event, so commands need not touch the menus
// themselves. Before the application is ready it leaves them as they are.
void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
  CEditorApp& app = wxGetApp();
  if (!app.IsReady()) return;
  const EditorSettings& settings = app.Settings();
  const int id = event.GetId();
  if (id >= kCmdSnapModeFirst && id <= kCmdSnapModeFirst + 4) {
    // Compares one stored number with the offset of the id, so at most one of the five modes is
    // checked: with snapMode 2 only first + 2, "Bottom Left", gets the mark.
    event.Check(settings.snapMode == id - kCmdSnapModeFirst);
    return;
  }
  if (id >= kCmdSetDefaultGridFirst && id <= kCmdSetDefaultGridFirst + 9) {
    event.Enable(ActivePanelGrids() != nullptr);
    return;
  }
  switch (id) {
    case kCmdSave:
    case kCmdSaveAs:
    case kCmdExport:
    case kCmdDownload: {
      CKVFDoc* doc = app.GetConfiguration();
      // The four commands share the CanSave condition, while the emulator below asks for
      // HasContent instead.
      event.Enable(doc && doc->CanSave());
      break;
    }
    case kCmdRunEmulator: {
      CKVFDoc* doc = app.GetConfiguration();
      event.Enable(doc && doc->HasContent());
      break;
    }
    case kCmdUpload: event.Enable(true); break;
    case kCmdDeviceHomePage: event.Enable(Str(kDeviceHomePage) != kNoUrl); break;
    case kCmdDisplayGrid: event.Check(settings.gridDisplay); break;
    case kCmdGallery:
      event.Enable(app.Gallery() != nullptr);
      event.Check(app.IsGalleryVisible());
      break;
    case kCmdSnapToGrid: event.Check(settings.gridSnap); break;
    case kCmdAbsoluteLocation: event.Check(settings.absLoc); break;
    case kCmdWindowCascade:
    case kCmdWindowTileHorz:
    case kCmdWindowTileVert:
    // GetPanelFrames leaves out the pinned tree, so these stay grey while the tree is the only
    // child.
    case kCmdWindowArrange: event.Enable(area_ && !area_->GetPanelFrames().empty()); break;
    default: break;
  }
}

// Checks the conditions again, collects the user's choices in a dialog and copies them into a
// request for PackAndGo. Cancelling leaves before any request is made.
void CMainFrame::OnPackAndGo(wxCommandEvent&) {
  CKVFDoc* doc = wxGetApp().GetConfiguration();
  IDocumentHost* host = KVFDocument::Host();
  if (!doc || !doc->CanSave() || !host) return;
  const std::string filter = PackAndGoFilter(host->OpenFilter(), host->OtherModelsFilter());
  CPackFileDialog dlg("exe", ToolkitPath(PackDefaultPath(doc->GetPathName())), WxText(filter), this);
  dlg.SetDocumentPath(doc->GetPathName(), doc->OwnFileHoldsOtherFormat());
  std::vector<std::string> otherModels;
  // Adds one element per filter entry, in filter order, so an index into this list and the
  // dialog's filter index mean the same entry.
  for (int entry = 0; entry < dlg.GetFilterCount(); ++entry) otherModels.push_back(PackOtherModel(entry));
  dlg.SetOtherModels(std::move(otherModels));
  if (dlg.DoModal() != wxID_OK) return;
  PackRequest request;
  request.programPath = dlg.GetPathName();
  request.filterEntry = dlg.GetFilterIndex();
  request.name = dlg.GetKvfName();
  request.distributor = dlg.GetDistributor();
  request.comments = dlg.GetComments();
  request.saveKvf = dlg.GetSaveKvf();
  std::string message;
  // The result comes back as text: an empty message means there is nothing to tell the user.
  PackAndGo(*doc, request, downloader::DefaultDownloadProgramPath(), &message);
  if (!message.empty()) SaveDialogs().message(this, WxText(message), wxOK | wxICON_EXCLAMATION);
}

void CMainFrame::OnUpdatePackAndGo(wxUpdateUIEvent& event) {
  // Readiness is tested first, so the configuration is not asked for during start-up and the
  // command is greyed instead.
  CKVFDoc* doc = wxGetApp().IsReady() ? wxGetApp().GetConfiguration() : nullptr;
  event.Enable(doc && doc->CanSave());
}

namespace {

// The update command of a menu id, or -1.
int UpdateCommandOfMenuId(int id) {
  // Searches by applying MenuId to each candidate, so the mapping needs no inverse. The bound is
  // inclusive and reaches one command past the last one that the constructor binds.
  for (int command = kCmdFirstFirmwareUpdate; command <= kCmdLastFirmwareUpdate + 1; ++command)
    if (MenuId(command) == id) return command;
  return -1;
}

}  // namespace

wxMenu* CMainFrame::BuildUpdateMenu() {
  auto* menu = new wxMenu;
  // An empty list to refer to before the application is ready. It is a named local because names
  // may refer to it until the method ends.
  const std::vector<std::string> none;
  const std::vector<std::string>& names = wxGetApp().IsReady() ? wxGetApp().UpdateNames() : none;
  // The first entry always stands; one more for every further program. Entries past the last
  // command that has a handler are greyed and show no text.
  const size_t count = names.empty() ? 1 : names.size();
  // No names still give one pass, one name gives one, and three names give three, with entry 0 to
  // 2 each mapped to its own command.
  for (size_t i = 0; i < count; ++i) {
    const int command = UpdateEntryCommand(static_cast<int>(i));
    const UpdateMenuEntry entry = DescribeUpdateEntry(command, names);
    // An entry without text shows a blank (the toolkit takes no empty label).
    const std::string text = entry.text.empty() ? " " : Cp1252ToUtf8(entry.text);
    wxMenuItem* item = menu->Append(MenuId(command), WxText(text));
    item->Enable(entry.enabled);
  }
  return menu;
}

// Uses the same DescribeUpdateEntry as BuildUpdateMenu, so an item has the same rule when built
// and when updated, with the added condition that update programs were found.
void CMainFrame::OnUpdateFirmwareUpdate(wxUpdateUIEvent& event) {
  CEditorApp& app = wxGetApp();
  if (!app.IsReady()) return;
  const UpdateMenuEntry entry = DescribeUpdateEntry(UpdateCommandOfMenuId(event.GetId()), app.UpdateNames());
  event.Enable(app.HasUpdateFiles() && entry.enabled);
}

void CMainFrame::OnFirmwareUpdate(wxCommandEvent& event) {
  CEditorApp& app = wxGetApp();
  const int i = UpdateEntryOfCommand(UpdateCommandOfMenuId(event.GetId()));
  // The index comes from a menu id by way of two mappings, either of which may find no match, so
  // it is checked against the list before it is used. Negative values are rejected before the
  // conversion to size_t.
  if (!app.HasUpdateFiles() || i < 0 || i >= static_cast<int>(app.UpdatePaths().size())) return;
  const std::string& path = app.UpdatePaths()[static_cast<size_t>(i)];
  if (path.empty()) return;
  const std::string message = RunUpdateProgram(path);
  if (!message.empty()) gui::AskQuestion(this, WxText(message), "KestroEdit", wxOK);
}


// Gathers the facts about model, document and active child into one structure and leaves the
// wording to BuildFrameTitle. It then refreshes the object menus, as a new active child or model
// may call for other ones.
void CMainFrame::OnUpdateFrameTitle(bool addToTitle) {
  CEditorApp& app = wxGetApp();
  TitleParts parts;
  parts.modelName = app.Model().GetModelName();
  parts.developer = app.IsDeveloper();
  if (CKVFDoc* doc = app.GetConfiguration()) {
    parts.configurationOpen = true;
    parts.documentTitle = StdText(doc->GetUserReadableName());
    parts.modified = doc->IsModified();
    parts.configurationHasView = doc->GetFirstView() != nullptr;
  }
  parts.addToTitle = addToTitle;
  CCaptionMDIChildWnd* active = area_ ? area_->GetActiveChild() : nullptr;
  // No active child counts as the tree, so an empty area and an active tree give the same kind of
  // title.
  parts.activeChildIsTree = !active || active == area_->GetTreeFrame();
  if (active) parts.activeChildText = StdText(active->GetTitle());
  SetTitle(WxText(BuildFrameTitle(parts)));
  UpdateObjectMenus();
}

void CMainFrame::OnActiveChildChanged(CCaptionMDIChildWnd*) { OnUpdateFrameTitle(); }

namespace {

// The configuration's object menus: each group kind's context-menu entries after its Add command,
// and the panels' entries after Open Panel and Add Panel.
wxMenu* TreeObjectMenu(int addCommand, const char* addLabel, const ContextMenu& entries, int leaveOut) {
  auto* menu = new wxMenu;
  std::vector<MenuEntry> all;
  MenuEntry add;
  add.command = addCommand;
  add.label = addLabel;
  all.push_back(add);
  // Panels get Open Panel ahead of Add Panel. The caller leaves out kCmdOpenPanelContext for this
  // menu, so that opening a panel is not listed twice.
  if (addCommand == kCmdAddPanelToGroup) {
    MenuEntry open;
    open.command = kCmdOpenPanelMenu;
    open.label = "&Open Panel";
    all.insert(all.begin(), open);
  }
  // A default entry stands between the fixed commands and those taken from the context menu.
  all.push_back(MenuEntry{});
  all.insert(all.end(), entries.entries.begin(), entries.entries.end());
  AppendMenuEntries(*menu, all, leaveOut);
  return menu;
}

}  // namespace

// Replaces the menus between Edit and Settings to suit the active view. The key records which set
// is in place: "view", "tree" or "tree+timers".
void CMainFrame::UpdateObjectMenus() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  CCaptionMDIChildWnd* active = area_ ? area_->GetActiveChild() : nullptr;
  IObjectMenuSource* view = active ? dynamic_cast<IObjectMenuSource*>(active->GetView()) : nullptr;
  const bool timers = wxGetApp().Model().StoresChainOffset();
  const std::string key = view ? "view" : std::string("tree") + (timers ? "+timers" : "");
  // An unchanged key means that the right set is already there. This matters because the method
  // runs at every title update; moving from one panel view to another keeps "view" and so keeps
  // the menu.
  if (key == objectMenusKey_) return;
  objectMenusKey_ = key;
  constexpr size_t kFirst = 2;  // after File and Edit
  // Remove detaches a menu and returns it to the caller, so it has to be deleted here. The index
  // stays at 2 because the next object menu slides into the gap: three removals at 2 take all
  // three tree menus.
  for (; objectMenuCount_ > 0; --objectMenuCount_) delete bar->Remove(kFirst);
  std::vector<std::pair<wxMenu*, wxString>> menus;
  if (view) {
    auto* panel = new wxMenu;
    view->FillObjectMenu(*panel);
    menus.emplace_back(panel, "&Panel");
  } else {
    // Without timers the model's groups cannot be timer groups: the command is left out.
    const int timerGroup = timers ? -1 : kCmdIsTimerGroupCommand;
    menus.emplace_back(TreeObjectMenu(kCmdAddDevice, "Add &Device", MenuBarEntries(developer_ ? 201 : 202),
                                      timerGroup),
                       "&Device");
    menus.emplace_back(TreeObjectMenu(kCmdAddMacroGroup, "Add &Macro Group", MenuBarEntries(170), timerGroup),
                       "&Macro Group");
    // (Alt+P is Add Panel's key, so the menu's own mnemonic is another letter.)
    menus.emplace_back(TreeObjectMenu(kCmdAddPanelToGroup, "Add &Panel\tAlt+P", MenuBarEntries(154),
                                      kCmdOpenPanelContext),
                       "Pa&nel");
  }
  // The count serves as both offset and tally: three menus go in at 2, 3 and 4, Settings moves to
  // 5, and the count of 3 tells the next rebuild how many to remove. The bar owns them from here
  // on.
  for (const auto& [menu, title] : menus) bar->Insert(kFirst + objectMenuCount_++, menu, title);
}

void CMainFrame::OnUpdateObjectCommand(wxUpdateUIEvent& event) {
  // Reached only when the active view has no rule of its own for the command.
  const bool configuration = wxGetApp().IsReady() && wxGetApp().GetConfiguration() != nullptr;
  event.Enable(configuration);
}

// Takes the timer group items out of the bar for models that do not store a chain offset. Other
// models keep them.
void CMainFrame::OnInitMenu() {
  if (wxGetApp().Model().StoresChainOffset()) return;
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  // FindItem reports the menu that holds the item through this pointer, and Destroy must be called
  // on that menu. Each pass deletes one item, so the search ends when none is left.
  wxMenu* menu = nullptr;
  while (wxMenuItem* item = bar->FindItem(kCmdIsTimerGroup, &menu)) menu->Destroy(item);
}

// Runs whenever a menu opens, since UpdateObjectMenus may have put in new menus since the last
// time. Skip leaves the toolkit's own handling of the event in place.
void CMainFrame::OnMenuOpen(wxMenuEvent& event) {
  OnInitMenu();
  event.Skip();
}

void CMainFrame::UpdateStatusText() {
  wxStatusBar* bar = GetStatusBar();
  if (!bar) return;
  CCaptionMDIChildWnd* active = area_ ? area_->GetActiveChild() : nullptr;
  const auto* source = active ? dynamic_cast<const IStatusTextSource*>(active->GetView()) : nullptr;
  wxString text = source ? WxText(source->GetStatusText()) : wxString();
  if (text.empty()) text = "Ready";  // the idle text, also the first one shown
  // Written only when it differs, because this runs on idle events and would otherwise redraw the
  // pane again and again.
  if (bar->GetStatusText(0) != text) bar->SetStatusText(text, 0);
}

void CMainFrame::OnIdleStatus(wxIdleEvent& event) {
  UpdateStatusText();
  wxStatusBar* bar = GetStatusBar();
  if (bar) {
    // For lock keys the toolkit reports whether the lock is on, not whether the key is held down.
    const wxString caps = wxGetKeyState(WXK_CAPITAL) ? "CAP" : "";
    const wxString num = wxGetKeyState(WXK_NUMLOCK) ? "NUM" : "";
    if (bar->GetStatusText(1) != caps) bar->SetStatusText(caps, 1);
    if (bar->GetStatusText(2) != num) bar->SetStatusText(num, 2);
  }
  // Idle events also drive the toolkit's own work, such as the update events used above, so they
  // must be passed on.
  event.Skip();
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
  if (event.GetNumberOfFiles() < 1) return;
  // Only the first dropped file is opened; its path has no length limit.
  const std::string path = FileSystemPath(event.GetFiles()[0]);
  CEditorApp& app = wxGetApp();
  // GetPanelFrames returns a copy, so frames that leave the area's list as they close do not
  // disturb the loop. The tree frame is not in that copy and stays open.
  if (app.GetConfiguration()) {
    // The panel windows of the open configuration close first; the document's open rules then
    // decide between merging, replacing and reverting.
    for (CCaptionMDIChildWnd* f : area_->GetPanelFrames()) f->Close(true);
  }
  app.OpenConfiguration(path);
}

}  // namespace kestro::app
