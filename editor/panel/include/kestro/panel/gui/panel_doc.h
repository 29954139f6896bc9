#pragma once
// The panel document, its frame and its view: each open panel is edited in place in its own frame
// right of the split bar. The view feeds the window-free PanelEditor and paints the panel from a
// cached picture: the panel and the lines over it at 1:1, then one nearest-neighbour stretch to the
// zoom, so that every line is exactly zoom pixels thick.

#include <wx/bitmap.h>
#include <wx/docview.h>
#include <wx/scrolwin.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "kestro/app/gui/doc_dialogs.h"
#include "kestro/app/gui/mdi_area.h"
#include "kestro/app/gui/object_menu_source.h"
#include "kestro/app/gui/status_text_source.h"
#include "kestro/app/panel_grid_source.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/undo_buffer.h"
#include "kestro/panel/gui/panel_drag.h"
#include "kestro/panel/panel_commands.h"
#include "kestro/panel/panel_editor.h"

namespace kestro::panel {

class CTGXView;


// The cached picture of a panel: the 1:1 image with the overlay, and its magnification.
class PanelPicture {
 public:
  // Rebuilds both images from the panel and the overlay, in the application's palette and fonts.
  void Build(CDovPanel* panel, int screenHeight, int zoom, const std::vector<PanelEditor::OverlayRect>& overlay);
  // The same with the colour of a palette entry (0x00BBGGRR) and font n given.
  void Build(CDovPanel* panel, int screenHeight, int zoom, const std::vector<PanelEditor::OverlayRect>& overlay,
             const std::function<uint32_t(uint32_t)>& colour, const std::function<const wxFont*(int)>& font);
  const wxBitmap& Actual() const { return panel_; }
  // After a change: the next Ensure rebuilds. Ensure rebuilds only when something changed, so a
  // repaint without a change copies the kept picture and draws nothing.
  void Invalidate() { dirty_ = true; }
  bool IsDirty() const { return dirty_; }
  template <class BuildFn>
  void Ensure(BuildFn build) {
    if (!dirty_) return;
    build();
    dirty_ = false;
  }
  const wxBitmap& Zoomed() const { return zoomed_; }
  int BuildCount() const { return builds_; }

 private:
  wxBitmap panel_, zoomed_;
  int builds_ = 0;
  bool dirty_ = true;
};

// The panel document: names the edited panel, owns nothing and stores nothing in files.
class CTGXDoc : public wxDocument {
 public:
  CDovPanel* GetPanel() const { return panel_; }
  void SetPanel(CDovPanel* panel) { panel_ = panel; }
  void SetTitle(const wxString& title);
  bool DeleteContents() override;
  // Add Panel: a new panel in the target group (else the group selected in the tree), after the
  // tree's selected panel.
  bool OnNewDocument() override;
  void SetTargetGroup(CDovDevice* group) { group_ = group; }
  bool OnSaveModified() override { return true; }
  bool IsModified() const override { return false; }
  CTGXView* GetView() const;

 private:
  CDovPanel* panel_ = nullptr;
  CDovDevice* group_ = nullptr;
  wxDECLARE_DYNAMIC_CLASS(CTGXDoc);
};

// The panel frame: never maximised, no larger than the zoomed panel, behind the tree frame.
class CTGXChild : public app::CCaptionMDIChildWnd, public IPanelWindow {
 public:
  CTGXChild(app::CMDIClientWnd* area, const wxString& title, const wxRect& rect, CTGXView* view);
  ~CTGXChild() override;
  // IPanelWindow: the panel is going away.
  void ClosePanelDocument() override;
  void DetachView() { view_ = nullptr; }
  // The largest frame size for the view's zoom.
  wxSize MaxFrameSize() const;

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnCloseWindow(wxCloseEvent& event);
  CTGXView* view_;
};

class CTGXView : public wxView,
                 public IPanelEditorHost,
                 public IUndoPanelView,
                 public app::IPanelGridSource,
                 public app::IObjectMenuSource,
                 public app::IStatusTextSource,
                 public app::INameApplyTarget {
 public:
  CTGXView();
  ~CTGXView() override;

  bool OnCreate(wxDocument* doc, long flags) override;
  void OnDraw(wxDC*) override {}
  bool OnClose(bool deleteWindow) override;
  void OnUpdate(wxView*, wxObject*) override {}
  // After the document has its panel: the panel is now open in this view's frame.
  void OnInitialUpdate();

  CTGXDoc* GetTGXDoc() const { return dynamic_cast<CTGXDoc*>(GetDocument()); }
  CTGXChild* GetChildFrame() const { return frame_; }
  wxWindow* GetCanvas() const { return canvas_; }
  PanelEditor* Editor() const { return editor_.get(); }
  int GetZoomedWidth() const { return editor_ ? editor_->ZoomedWidth() : kPanelWidth; }
  int GetZoomedHeight() const;
  // How many times the panel picture was rebuilt (a repaint without a change rebuilds nothing).
  int PictureBuilds() const { return picture_.BuildCount(); }
  // The frame is going: the view and its window forget each other.
  void FrameGone();
  // The canvas is being destroyed (with its frame, possibly before this view): the view forgets it.
  void CanvasGone() { canvas_ = nullptr; }

  // ---- Commands ----
  void OnZoom(int zoom);
  void ExecuteCommand(int command);
  bool IsCommandEnabled(int command) const;
  // Checked state of a command that shows one; nullopt for the others.
  std::optional<bool> IsCommandChecked(int command) const;
  void OnProperties();
  void OnRename();
  void OnAutoGrid();
  void OnUndo();
  void ShowContextMenu(const wxPoint& clientPoint);

  // ---- IPanelEditorHost ----
  int ScreenHeight() const override;
  bool IsColourModel() const override;
  bool IsAbsLoc() const override;
  void Redraw() override;
  void MarkModified() override;
  void SetCursor(Cursor cursor) override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  bool HasCapture() const override;
  void SetUndoGeometry(const UndoGeometry& geometry) override;
  void RecordPanelEdit(int kind) override;
  bool IsMoveRunPending() const override;
  app::InternalClipboard& Clipboard() override;
  void ReportContainerFull() override;
  void StartDrag(CDovFrame* frame, int slot, Point panelPos, Point panelPoint, Point pressed, Mods mods) override;

  // ---- IUndoPanelView ----
  CDovFrame* GetSelectionFrame() const override;
  int GetSelectionSlot() const override;
  CDovPanel* GetPanel() const override;
  void ClearSelection() override;
  void RestoreSelection(CDovFrame* frame, int slot, int32_t x, int32_t y, int32_t width, int32_t height) override;

  // ---- INameApplyTarget: the rename dialog's Apply ----
  void RenameSelected(const std::string& name) override;

  // ---- IPanelGridSource ----
  void GetCurrentGridLines(app::GridList* horizontal, app::GridList* vertical) override;

  // ---- IObjectMenuSource: the menu bar's Panel menu ----
  void FillObjectMenu(wxMenu& menu) override;

  // ---- IStatusTextSource: the grid and the selected element (or the edited grid line) ----
  std::string GetStatusText() const override;

 private:
  friend class PanelCanvas;
  void Paint(wxDC& dc);
  void UpdateScrollSizes();
  // Shows the status text at once (the main window also refreshes it when idle).
  void UpdateStatus();

  CTGXChild* frame_ = nullptr;
  wxScrolledWindow* canvas_ = nullptr;
  std::unique_ptr<PanelEditor> editor_;
  std::unique_ptr<PanelDropTarget> dropTarget_;  // the canvas takes element drops
  PanelPicture picture_;
  bool m_bRenaming = false;
  wxDECLARE_DYNAMIC_CLASS(CTGXView);
};

// Opens the panel in its window: a frame it already has is restored and brought to the top.
void OpenPanelWindow(CDovPanel* panel);
// Add Panel (32797): a new panel in the group, in its own window.
void AddPanelWindow(CDovDevice* group);
// The panel template of the program (registered through CEditorApp::SetPanelTemplateFactory).
wxDocTemplate* CreatePanelTemplate(wxDocManager* manager);
// Installs the template factory and the tree's opener of the panel windows (app::SetPanelOpener).
void RegisterPanelEditor();

}  // namespace kestro::panel
