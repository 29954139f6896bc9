#pragma once
// The editor's main window: menus, toolbar, status bar, the title built from the current model and
// the open configuration, dropped files, and the MDI area with the tree frame and the panel frames.

#include <wx/filehistory.h>
#include <wx/string.h>

#include <string>

#include "kestro/app/gui/mdi_area.h"
#include "kestro/app/panel_grid_source.h"

class wxDropFilesEvent;
class wxMenuEvent;

namespace kestro::app {

// Command ids of the main window. Menu ids must lie below 0x7FFF, so a command's resource id of
// 0x8000 or more is used less 0x8000 (every editor command id lies between 0x8000 and 0xEFFF).
constexpr int MenuId(int commandId) { return commandId >= 0x8000 ? commandId - 0x8000 : commandId; }
enum EditorCommand {
  kCmdAddPanel = MenuId(32797),
  kCmdNewConfiguration = MenuId(32798),
  kCmdQuickNew = MenuId(33104),
  kCmdSelectGallery = MenuId(33105),
  kCmdModifyBitmaps = MenuId(33106),
  kCmdGallery = MenuId(32884),
  kCmdHelp = MenuId(33111),
  kCmdImportGrids = MenuId(32949),
  kCmdExportGrids = MenuId(32950),
  kCmdIsTimerGroup = MenuId(32969),
  kCmdOpen = MenuId(57601),
  kCmdRecentFirst = MenuId(57616),
  kCmdAbout = MenuId(57664),
  kCmdWindowCascade = MenuId(57650),
  kCmdWindowTileHorz = MenuId(57651),
  kCmdWindowTileVert = MenuId(57652),
  kCmdWindowArrange = MenuId(57649),
  kCmdSave = MenuId(57603),
  kCmdSaveAs = MenuId(57604),
  kCmdExport = MenuId(33101),
  kCmdHomePage = MenuId(32912),
  kCmdDeviceHomePage = MenuId(32913),
  kCmdDisplayGrid = MenuId(32915),
  kCmdSnapToGrid = MenuId(32916),
  kCmdAbsoluteLocation = MenuId(32922),
  kCmdSnapModeFirst = MenuId(32961),  // to 32965: top left, top right, bottom left, bottom right, centre
  kCmdSetDefaultGridFirst = MenuId(32938),  // to 32947
  kCmdResetAllGrids = MenuId(32948),
  kCmdRunEmulator = MenuId(32800),
  kCmdDownload = MenuId(32814),
  kCmdUpload = MenuId(32850),
  kCmdMakeExe = MenuId(33107),
  kCmdPackAndGo = MenuId(33108),
};

class CMainFrame : public CCaptionMDIFrameWnd {
 public:
  CMainFrame(wxDocManager* manager, const wxString& title, bool developer);

  CMDIClientWnd* GetArea() const { return area_; }
  wxFileHistory* GetFileHistory() const { return fileHistory_; }
  // Rebuilds the title (add-to-title: also the active panel frame's text, see the title builder).
  void OnUpdateFrameTitle(bool addToTitle = true);
  // Removes "Is TimerGroup" from the menus when the current model has no timers.
  void OnInitMenu();
  // Puts the object menus of the active window into the menu bar after Edit: the configuration's
  // Device, Macro Group and Panel menus, or the Panel menu of an active panel view. Rebuilt only
  // when that choice, the model's timers or the resource set changed.
  void UpdateObjectMenus();
  // Shows the active view's status text in the status bar's first pane, "Ready" when the active
  // view has none (the tree, or a panel view with nothing selected and no grid shown).
  void UpdateStatusText();

 private:
  void BuildMenus(bool developer);
  void BuildToolBar();
  void OnCommand(wxCommandEvent& event);
  void OnConfigurationCommand(wxCommandEvent& event);
  void OnUpdateCommand(wxUpdateUIEvent& event);
  void OnDropFiles(wxDropFilesEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnIdleStatus(wxIdleEvent& event);
  void OnActiveChildChanged(CCaptionMDIChildWnd* child);
  // Pack-and-Go (33108): the open configuration with content, in a format that may be saved.
  void OnPackAndGo(wxCommandEvent& event);
  void OnUpdatePackAndGo(wxUpdateUIEvent& event);
  // The "Update firmware" submenu of the Tools menu: entry 0 is command 32966, entry i (from 1)
  // command 32976 + i; each starts its update program.
  wxMenu* BuildUpdateMenu();
  void OnFirmwareUpdate(wxCommandEvent& event);
  void OnUpdateFirmwareUpdate(wxUpdateUIEvent& event);
  // The grids of the active panel view, when a panel frame is active.
  IPanelGridSource* ActivePanelGrids() const;

  void OnUpdateObjectCommand(wxUpdateUIEvent& event);

  CMDIClientWnd* area_ = nullptr;
  wxFileHistory* fileHistory_ = nullptr;
  bool developer_ = false;
  std::string objectMenusKey_;   // what the object menus in the bar were built for
  size_t objectMenuCount_ = 0;   // how many there are (they follow the Edit menu)
};

}  // namespace kestro::app
