#pragma once
// The configuration document in its windows: the document (a wxDocument over the window-free
// KVFDocument of kestro/app/kvf_document.h), its tree view over the tree controller of
// kestro/app/kvf_tree.h, and the tree frame pinned at the left of the MDI area.

#include <wx/docview.h>
#include <wx/treectrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kestro/app/gui/drag_window.h"
#include "kestro/app/gui/mdi_area.h"
#include "kestro/app/kvf_document.h"
#include "kestro/app/kvf_tree.h"
#include "kestro/gui/mouse_hold.h"

class wxImageList;

class wxMenu;

namespace kestro::app {

class CKVFView;

// An update hint as it travels through the class library's views.
class KVFUpdateHint : public wxObject {
 public:
  KVFUpdateHint(int hint, void* object) : hint(hint), object(object) {}
  int hint;
  void* object;
};

class CKVFDoc : public wxDocument, public KVFDocument {
 public:
  CKVFDoc();
  ~CKVFDoc() override;

  // ---- wxDocument ----
  bool OnNewDocument() override;
  bool OnOpenDocument(const wxString& path) override;
  bool OnSaveDocument(const wxString& path) override;
  bool OnSaveModified() override;
  bool Save() override;
  bool SaveAs() override;
  bool DeleteContents() override;
  void Modify(bool modified) override;
  void SetTitle(const wxString& title);  // also refreshes the main window's title

  // ---- KVFDocument ----
  bool IsModifiedFlag() const override { return IsModified(); }
  void SetModifiedFlag(bool modified) override { Modify(modified); }
  std::string GetTitleText() const override;
  void SetTitleText(const std::string& title) override;
  void UpdateViews(int hint, void* object) override;
  void SetPathNameOnly(const std::string& path) override;
  // Marks from a worker thread reach the document on the GUI thread.
  void MarkModified() override;

  // The model's format id and capability word this configuration is written with.
  uint32_t GetFormatId() const { return m_nFormatId; }
  uint32_t GetCapabilities() const { return m_nCapability; }
  // The tree view, when the document has one.
  CKVFView* GetTreeView() const;

  // ---- Transfers and the emulator ----
  // Runs the transfer dialog in download direction.
  void Download();
  // Runs it in upload direction and opens what arrived as a new, unnamed, modified configuration.
  static void Upload();
  // Writes the configuration into a new hand-over file and gives it to a running emulator of the
  // model's family, or starts the model's emulator with it.
  void RunEmulator();

 private:
  wxDECLARE_DYNAMIC_CLASS(CKVFDoc);
};

// The tree frame: pinned at the left of the MDI area, beside the split bar.
class CKVFChild : public CCaptionMDIChildWnd {
 public:
  CKVFChild(CMDIClientWnd* area, const wxString& title);

 protected:
  void OnCloseButton() override;

 private:
  void OnClose(wxCloseEvent& event);
};

// The tree control of the view, seen through the controller's interface. Items of the root level
// hang under a hidden root.
class WxTreeAdapter : public ITreeControl {
 public:
  explicit WxTreeAdapter(wxTreeCtrl* tree) : tree_(tree) {}
  static TreeItem ToItem(const wxTreeItemId& id) { return reinterpret_cast<TreeItem>(id.GetID()); }
  static wxTreeItemId ToId(TreeItem item) { return wxTreeItemId(reinterpret_cast<void*>(item)); }

  void DeleteAllItems() override;
  TreeItem InsertItem(TreeItem parent, TreeInsert where, const std::string& text, int image, void* data) override;
  void DeleteItem(TreeItem item) override;
  TreeItem GetParent(TreeItem item) const override;
  TreeItem GetFirstChild(TreeItem item) const override;
  TreeItem GetNextSibling(TreeItem item) const override;
  TreeItem GetPrevSibling(TreeItem item) const override;
  void* GetItemData(TreeItem item) const override;
  std::string GetItemText(TreeItem item) const override;
  void SetItemText(TreeItem item, const std::string& text) override;
  TreeItem GetSelection() const override;
  void SelectItem(TreeItem item) override;
  void Redraw() override;
  bool IsExpanded(TreeItem item) const override;
  void Expand(TreeItem item) override;
  void Collapse(TreeItem item) override;

 private:
  wxTreeItemId Root();
  wxTreeItemId ParentId(TreeItem parent);
  wxTreeCtrl* tree_;
};

// Appends menu entries (command 0: a separator, never two in a row nor one first) with the
// commands' menu ids; entries whose command is `leaveOut` are skipped.
void AppendMenuEntries(wxMenu& menu, const std::vector<MenuEntry>& entries, int leaveOut = -1);

class CKVFView : public wxView {
 public:
  CKVFView();
  ~CKVFView() override;

  bool OnCreate(wxDocument* doc, long flags) override;
  void OnDraw(wxDC*) override {}
  void OnUpdate(wxView* sender, wxObject* hint) override;
  bool OnClose(bool deleteWindow) override;
  void OnClosingDocument() override;
  void OnChangeFilename() override;

  CKVFChild* GetChildFrame() const { return frame_; }
  // The frame goes away with the view; a frame closing on its own lets the view know.
  void DetachFrame() { frame_ = nullptr; }
  wxTreeCtrl* GetTreeCtrl() const { return tree_; }
  KVFTreeController& Controller() { return *controller_; }
  CKVFDoc* GetKVFDoc() const;
  void RebuildTree();

  // ---- File commands (the configuration must have content and a format that may be saved) ----
  bool CanSave() const;
  void OnFileSave();
  void OnFileSaveAs();
  void OnExportConfiguration();

  // ---- Commands that toggle settings or forward ----
  void OnResetAllGrids();

  // ---- Editing ----
  // Every use of `oldBitmap` in the configuration's panels becomes `newBitmap` (the modify-bitmaps
  // dialog sends each pair it changed); every open panel window closes.
  void OnReplaceBitmap(const CDovBitmap* oldBitmap, CDovBitmap* newBitmap);
  // The name-entry dialog for an item (Rename, and a begin-label-edit on a panel, group or the home
  // root).
  void RenameItem(TreeItem item);
  bool IsDragging() const { return dragImage_ != nullptr; }
  // Ends a drag without a drop (the undo record of its start is forgotten).
  void CancelDrag();
  // ---- Transfers, the emulator and properties ----
  bool HasContent() const;
  void OnDownload();     // 32814, when the configuration has content
  void OnUpload();       // 32850, always
  void OnRunEmulator();  // 32800, when the configuration has content
  // Properties (32887): with no selected item or a root, the system sheet; on a device or macro
  // group, its sheet; on a panel or a properties item nothing.
  void OnProperties();
  bool CanEditProperties() const;
  // Kind 1 device, 2 macro group (the selected group), 0 system.
  void EditProperties(int kind);
  // Opens the property sheet of `kind` (as EditProperties) on `group` of `document` (null for the
  // system sheet), modally over `parent`; the sheet fills, applies and restores the values itself. The program
  // installs the sheets' library here; without an opener the properties commands do nothing.
  using PropertiesOpener = std::function<void(wxWindow* parent, KVFDocument& document, int kind, CDovDevice* group)>;
  static void SetPropertiesOpener(PropertiesOpener opener);

  // A context menu is being tracked.
  static bool s_bContextMenuOpen;
  static PropertiesOpener s_propertiesOpener;

 private:
  void OnSelChanged(wxTreeEvent& event);
  void OnItemActivated(wxTreeEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnBeginLabelEdit(wxTreeEvent& event);
  void OnTreeMenu(wxCommandEvent& event);
  void OnTreeCommand(wxCommandEvent& event);
  void OnUpdateTreeCommand(wxUpdateUIEvent& event);
  void OnBeginDrag(wxTreeEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnLButtonUp(wxMouseEvent& event);
  void EndDragImage();
  void OnPropertiesCommand(wxCommandEvent& event);
  // What a double click or Enter asks for; the property sheets and panel windows come with their
  // own parts.
  void Activate(TreeItem item);

  CKVFChild* frame_ = nullptr;
  wxTreeCtrl* tree_ = nullptr;
  std::unique_ptr<WxTreeAdapter> adapter_;
  std::unique_ptr<KVFTreeController> controller_;
  std::unique_ptr<wxImageList> images_;
  // The drag: its image (while dragging), the highlighted item and the drop target.
  CDragImageWnd* dragImage_ = nullptr;
  TreeItem dropHighlight_ = kNoTreeItem;
  TreeItem dropTarget_ = kNoTreeItem;
  // The tree holds the mouse while an item is dragged; a lost capture cancels the drag.
  std::unique_ptr<gui::MouseHold> treeHold_;
  wxDECLARE_DYNAMIC_CLASS(CKVFView);
};

// The seven 16 x 16 images of the tree (home, device, macro group, panel, properties, DEVICES,
// MACRO GROUPS), masked by the colour 128, 0, 128.
wxImageList* CreateTreeImageList();

}  // namespace kestro::app
