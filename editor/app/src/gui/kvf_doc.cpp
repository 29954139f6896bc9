/*
 * Joins the configuration document to the wxWidgets document/view classes and shows it as a tree
 * in a pinned child frame. CKVFDoc passes toolkit calls on to KVFDocument and sends changes to its
 * views as hints; CKVFView turns tree events, menu commands and drags into calls on its
 * controller. The controller works with TreeItem handles, which WxTreeAdapter translates to
 * toolkit ids, the hidden root counting as no item. Handles can outlive their items when work is
 * put off or a dialog is open, so renaming checks them again before use. A running drag is ended
 * before a command or a close can take its items away.
 */
#include "kestro/app/gui/kvf_doc.h"

#include <wx/dcmemory.h>
#include <wx/accel.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "kestro/app/gui/doc_dialogs.h"
#include <wx/utils.h>

#include <cstdio>
#include <iterator>

#include "kestro/app/emulator_launch.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/main_frame.h"
#include "kestro/app/gui/transfer_dlg.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/app/panel_opener.h"
#include "kestro/gui/control_keys.h"
#include "kestro/model/dov_device.h"
#include "kestro/platform/local_ipc.h"
#include "kestro/platform/process.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

// This class information lets wxWidgets create both objects by class, which needs their default
// constructors.
wxIMPLEMENT_DYNAMIC_CLASS(CKVFDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CKVFView, wxView);

bool CKVFView::s_bContextMenuOpen = false;
CKVFView::PropertiesOpener CKVFView::s_propertiesOpener;

namespace {

// The tree's commands (menu ids of the resource ids) that the view carries.
constexpr int kTreeCommands[] = {
    kCmdCut,       kCmdCopy,         kCmdPaste,          kCmdPastePanel,       kCmdDelete,
    kCmdMoveUp,    kCmdMoveDown,     kCmdRename,         kCmdEditUndo,         kCmdAddPanelToGroup,
    kCmdAddDevice, kCmdAddMacroGroup, kCmdOpenPanelContext, kCmdOpenPanelMenu, kCmdIsTemplate,
    kCmdIsReadOnly, kCmdDeviceHasSeparator, kCmdGroupHasSeparator, kCmdIsTimerGroupCommand,
    kCmdNeedsProgramming, kCmdIsHidden, kCmdPasteDevice, kCmdPasteMacroGroup,
};

// The tree's data word: the model object an item shows, or nothing.
class ItemData : public wxTreeItemData {
 public:
  // The tree control owns this wrapper and deletes it with its item; the model object it points at
  // is not owned and stays untouched.
  explicit ItemData(void* object) : object(object) {}
  void* object;
};

}  // namespace

// ---- CKVFDoc ----

CKVFDoc::CKVFDoc() = default;

CKVFDoc::~CKVFDoc() = default;

// Both base classes take part, the toolkit's first, and the first refusal stops the rest. The
// views are rebuilt last, when the new contents stand.
bool CKVFDoc::OnNewDocument() {
  if (!wxDocument::OnNewDocument()) return false;
  SetFilename(wxEmptyString, false);  // a new configuration has no path
  if (!KVFDocument::OnNewDocument()) return false;
  // The tree of the new configuration (its views exist already).
  UpdateViews(kHintRebuild, nullptr);
  return true;
}

bool CKVFDoc::OnOpenDocument(const wxString& path) {
  if (!KVFDocument::OnOpenDocument(FileSystemPath(path))) return false;
  // The name is taken from what KVFDocument recorded, not from the argument. Passing true notifies
  // the views, so the frame's title follows; OnNewDocument and SetPathNameOnly pass false.
  SetFilename(ToolkitPath(GetPathName()), true);
  SetDocumentSaved(true);
  return true;
}

bool CKVFDoc::OnSaveDocument(const wxString& path) { return KVFDocument::OnSaveDocument(FileSystemPath(path)); }

bool CKVFDoc::OnSaveModified() { return SaveModified(); }

bool CKVFDoc::Save() { return FileSave(); }

bool CKVFDoc::SaveAs() { return FileSaveAs(); }

bool CKVFDoc::DeleteContents() {
  KVFDocument::DeleteContents();
  return true;
}

void CKVFDoc::Modify(bool modified) {
  // The old state must be read before the base call overwrites it. Setting the flag to the value
  // it already has leaves the title alone.
  const bool changed = modified != IsModified();
  wxDocument::Modify(modified);
  if (changed && wxTheApp) wxGetApp().RefreshTitle();
}

void CKVFDoc::SetTitle(const wxString& title) {
  wxDocument::SetTitle(title);
  // The base class just stores the title, so the views are told here; each then puts the readable
  // name on its frame.
  for (wxView* view : GetViewsVector()) view->OnChangeFilename();
  if (wxTheApp) wxGetApp().RefreshTitle();
}

std::string CKVFDoc::GetTitleText() const { return StdText(GetTitle()); }

void CKVFDoc::SetTitleText(const std::string& title) { SetTitle(WxText(title)); }

void CKVFDoc::UpdateViews(int hint, void* object) {
  // The hint can live on the stack because UpdateAllViews calls the views before it returns. The
  // null sender means that no view is left out.
  KVFUpdateHint h(hint, object);
  wxDocument::UpdateAllViews(nullptr, &h);
}

void CKVFDoc::SetPathNameOnly(const std::string& path) {
  KVFDocument::SetPathNameOnly(path);
  SetFilename(ToolkitPath(path), false);
  // An empty path marks the configuration as never saved; Upload relies on this to turn a received
  // file into an unnamed one.
  SetDocumentSaved(!path.empty());
}

void CKVFDoc::MarkModified() {
  if (wxIsMainThread()) {
    KVFDocument::MarkModified(true);
    return;
  }
  // From a worker: the mark reaches the configuration on the GUI thread.
  if (wxTheApp) {
    // The callback looks up the current document when it runs instead of capturing this one, which
    // may have been closed in the meantime.
    wxTheApp->CallAfter([]() {
      if (KVFDocument* doc = KVFDocument::GetCurrentDocument()) doc->MarkModified(true);
    });
  }
}

CKVFView* CKVFDoc::GetTreeView() const {
  for (wxView* view : GetViewsVector())
    if (auto* tree = dynamic_cast<CKVFView*>(view)) return tree;
  return nullptr;
}

// ---- Transfers and the emulator ----

void CKVFDoc::Download() {
  CTransferDlg dlg(wxGetApp().MainFrame());
  dlg.SetUpload(false);
  dlg.ShowModal();
}

void CKVFDoc::Upload() {
  CEditorApp& app = wxGetApp();
  std::string path;
  bool received = false;
  {
    // The block destroys the dialog before the configuration is opened, so its result and the path
    // are copied out first.
    CTransferDlg dlg(app.MainFrame());
    dlg.SetUpload(true);
    received = dlg.ShowModal() == wxID_OK;
    path = dlg.GetTempPath();
  }
  if (received && app.OpenConfiguration(path)) {
    // The received file is no file of the user's: it leaves the recent files, and the configuration
    // is an unnamed, modified one.
    if (wxFileHistory* history = app.DocManager()->GetFileHistory()) {
      // wxFileHistory keeps its newest entry at index 0.
      if (history->GetCount() > 0) history->RemoveFileFromHistory(0);
    }
    if (CKVFDoc* doc = app.GetConfiguration()) {
      doc->SetPathNameOnly("");
      doc->SetTitle(WxText(StringText(57608)));
      doc->KVFDocument::MarkModified(true);
    }
  }
  // Runs on each route, including a failed transfer or a failed opening, as long as the dialog
  // gave a path.
  if (!path.empty()) ::wxRemoveFile(ToolkitPath(path));
}

void CKVFDoc::RunEmulator() {
  if (!HasContent()) return;
  CEditorApp& app = wxGetApp();
  CurrentModel& model = app.Model();
  const EmulatorModel emulator = MakeEmulatorModel(model.table(), model.modelRow(), app.InstallDir());
  // The file goes to the private hand-over folder, the only place an emulator takes files from.
  const std::string path = platform::MakeHandoverFile("DOV");
  if (path.empty()) return;
  // Written in the format the family's emulator reads: for a model of another format the emulator's
  // model is the conversion target of this write alone, as a download converts for the remote.
  const bool converting = emulator.handOverRow != model.modelRow();
  if (converting) model.SetConversionTarget(emulator.handOverRow);
  // The format is read from the model, so this has to follow the change of target. After the write
  // the target goes back to 0 and the format is read again; otherwise later saves would keep the
  // emulator's format.
  SetFormat(model.GetFormatId(), model.GetCapabilityWord());
  // Serialize returns nothing that is used here; success is read from this flag, so a value left
  // by an earlier write must be cleared first.
  m_bWriteOk = false;
  Serialize(true, path);
  if (converting) {
    model.SetConversionTarget(0);
    SetFormat(model.GetFormatId(), model.GetCapabilityWord());
  }
  if (!m_bWriteOk) {
    // Reported by the worker dialog; the emulator never hears of it.
    platform::DeleteHandoverFile(path);
    return;
  }

  wxBusyCursor wait;
  LocalIpcRendezvous rendezvous;
  platform::ProcessLauncher launcher;
  std::string error;
  // CannotStart is the one outcome that is reported. The technical text goes to stderr, while the
  // user gets the message from the string table.
  if (HandOverToEmulator(emulator, path, rendezvous, launcher, &error) == EmulatorRun::CannotStart) {
    if (!error.empty()) std::fprintf(stderr, "KestroEdit: %s\n", error.c_str());
    gui::AskQuestion(app.MainFrame(), WxText(StringText(kStrCannotRunEmulator)), "KestroEdit", wxOK | wxICON_WARNING);
  }
}

// ---- CKVFChild ----

CKVFChild::CKVFChild(CMDIClientWnd* area, const wxString& title)
    : CCaptionMDIChildWnd(area, title, wxRect(0, 0, 200, std::max(1, area->GetClientSize().y)), kPinned) {
  Bind(wxEVT_CLOSE_WINDOW, &CKVFChild::OnClose, this);
}

// Close sends wxEVT_CLOSE_WINDOW, so the button goes through OnClose and its save question too.
void CKVFChild::OnCloseButton() { Close(); }

// The view is closed with false, which leaves the frame to this handler. A refusal keeps the frame
// open if the event can be vetoed; a forced close goes on regardless.
void CKVFChild::OnClose(wxCloseEvent& event) {
  wxView* view = GetView();
  if (view) {
    // Closing the tree frame closes the configuration, with the save question.
    if (!view->Close(false) && event.CanVeto()) {
      event.Veto();
      return;
    }
    view->Activate(false);
    // Frame and view are parted before the view is deleted, because the view's destructor destroys
    // a frame it still holds, and Destroy below already does that.
    SetView(nullptr);
    static_cast<CKVFView*>(view)->DetachFrame();
    delete view;
  }
  Destroy();
}

// ---- WxTreeAdapter ----

wxTreeItemId WxTreeAdapter::Root() {
  // The root is made on demand, so a top-level insertion finds its parent even in a control that
  // was never filled.
  wxTreeItemId root = tree_->GetRootItem();
  if (!root.IsOk()) root = tree_->AddRoot("configuration");
  return root;
}

// For the controller, no parent means the top level; in the control that is the hidden root.
// GetParent makes the reverse translation, so the controller never gets the root as a parent.
wxTreeItemId WxTreeAdapter::ParentId(TreeItem parent) { return parent == kNoTreeItem ? Root() : ToId(parent); }

void WxTreeAdapter::DeleteAllItems() {
  tree_->DeleteAllItems();
  // The control deletes its root along with the rest, so it is put back at once.
  Root();
}

// The one image index serves both the normal and the selected state. The sibling in where.after is
// read for After alone.
TreeItem WxTreeAdapter::InsertItem(TreeItem parent, TreeInsert where, const std::string& text, int image, void* data) {
  const wxTreeItemId p = ParentId(parent);
  auto* itemData = new ItemData(data);
  wxTreeItemId id;
  switch (where.kind) {
    case TreeInsert::First: id = tree_->PrependItem(p, WxText(text), image, image, itemData); break;
    case TreeInsert::Last: id = tree_->AppendItem(p, WxText(text), image, image, itemData); break;
    case TreeInsert::After: id = tree_->InsertItem(p, ToId(where.after), WxText(text), image, image, itemData); break;
  }
  return ToItem(id);
}

void WxTreeAdapter::DeleteItem(TreeItem item) {
  if (item != kNoTreeItem) tree_->Delete(ToId(item));
}

TreeItem WxTreeAdapter::GetParent(TreeItem item) const {
  if (item == kNoTreeItem) return kNoTreeItem;
  const wxTreeItemId parent = tree_->GetItemParent(ToId(item));
  if (!parent.IsOk() || parent == tree_->GetRootItem()) return kNoTreeItem;
  return ToItem(parent);
}

TreeItem WxTreeAdapter::GetFirstChild(TreeItem item) const {
  // No item asks for the first top-level entry, matching ParentId. A control that has no root yet
  // yields no item.
  const wxTreeItemId id = item == kNoTreeItem ? tree_->GetRootItem() : ToId(item);
  if (!id.IsOk()) return kNoTreeItem;
  // The cookie would serve GetNextChild; it is dropped here because further children are reached
  // through GetNextSibling.
  wxTreeItemIdValue cookie;
  const wxTreeItemId child = tree_->GetFirstChild(id, cookie);
  return child.IsOk() ? ToItem(child) : kNoTreeItem;
}

TreeItem WxTreeAdapter::GetNextSibling(TreeItem item) const {
  if (item == kNoTreeItem) return kNoTreeItem;
  const wxTreeItemId next = tree_->GetNextSibling(ToId(item));
  return next.IsOk() ? ToItem(next) : kNoTreeItem;
}

TreeItem WxTreeAdapter::GetPrevSibling(TreeItem item) const {
  if (item == kNoTreeItem) return kNoTreeItem;
  const wxTreeItemId previous = tree_->GetPrevSibling(ToId(item));
  return previous.IsOk() ? ToItem(previous) : kNoTreeItem;
}

void* WxTreeAdapter::GetItemData(TreeItem item) const {
  if (item == kNoTreeItem) return nullptr;
  auto* data = static_cast<ItemData*>(tree_->GetItemData(ToId(item)));
  // The root is added without a data word, so the control can return null here.
  return data ? data->object : nullptr;
}

std::string WxTreeAdapter::GetItemText(TreeItem item) const {
  return item == kNoTreeItem ? std::string() : StdText(tree_->GetItemText(ToId(item)));
}

void WxTreeAdapter::SetItemText(TreeItem item, const std::string& text) {
  if (item != kNoTreeItem) tree_->SetItemText(ToId(item), WxText(text));
}

TreeItem WxTreeAdapter::GetSelection() const {
  const wxTreeItemId id = tree_->GetSelection();
  // The hidden root can be the control's current item; it is reported as no selection, so callers
  // need no test of their own for it.
  return id.IsOk() && id != tree_->GetRootItem() ? ToItem(id) : kNoTreeItem;
}

void WxTreeAdapter::SelectItem(TreeItem item) {
  if (item == kNoTreeItem) tree_->UnselectAll();
  else tree_->SelectItem(ToId(item));
}

void WxTreeAdapter::Redraw() { tree_->Refresh(); }

bool WxTreeAdapter::IsExpanded(TreeItem item) const { return item != kNoTreeItem && tree_->IsExpanded(ToId(item)); }

void WxTreeAdapter::Expand(TreeItem item) {
  if (item != kNoTreeItem && tree_->ItemHasChildren(ToId(item))) tree_->Expand(ToId(item));
}

void WxTreeAdapter::Collapse(TreeItem item) {
  if (item != kNoTreeItem) tree_->Collapse(ToId(item));
}

// ---- The image list ----

wxImageList* CreateTreeImageList() {
  // Pixels of this colour become transparent when the bitmap is added to the list, so no shape may
  // use it.
  const wxColour mask(128, 0, 128);
  auto* list = new wxImageList(16, 16, true, kTreeImageCount);
  const wxColour ink(0, 0, 0), body(64, 96, 160), paper(255, 255, 255), folder(224, 192, 96), key(200, 64, 64);
  // The loop index is the image number that tree items refer to. An index without a case below
  // still adds a bitmap, a fully transparent one, so the numbers after it do not shift.
  for (int i = 0; i < kTreeImageCount; ++i) {
    wxBitmap bmp(16, 16, 24);
    {
      // The DC ends with this block, since a bitmap should not be added to the list while it is
      // still selected into one.
      wxMemoryDC dc(bmp);
      dc.SetBackground(wxBrush(mask));
      dc.Clear();
      dc.SetPen(wxPen(ink));
      // Draws a body with a light window in its upper part and two key dots near the bottom. For
      // remote(4, 1, 8, 14) the window is 6 by 4 at (5, 3) and the dots lie at (6, 12) and (9,
      // 12). The ink pen is put back at the end because the next shape's outline depends on it.
      auto remote = [&](int x, int y, int w, int h) {
        dc.SetBrush(wxBrush(body));
        dc.DrawRoundedRectangle(x, y, w, h, 2);
        dc.SetBrush(wxBrush(paper));
        dc.DrawRectangle(x + 1, y + 2, w - 2, h / 3);
        dc.SetPen(wxPen(key));
        dc.DrawPoint(x + 2, y + h - 3);
        dc.DrawPoint(x + w - 3, y + h - 3);
        dc.SetPen(wxPen(ink));
      };
      auto folderShape = [&]() {
        dc.SetBrush(wxBrush(folder));
        dc.DrawRectangle(1, 4, 14, 10);
        dc.DrawRectangle(1, 2, 6, 3);
      };
      switch (i) {
        case kImageHome: {
          const wxPoint roof[] = {{1, 8}, {8, 1}, {15, 8}};
          dc.SetBrush(wxBrush(key));
          dc.DrawPolygon(3, roof);
          dc.SetBrush(wxBrush(paper));
          dc.DrawRectangle(3, 8, 10, 7);
          dc.SetBrush(wxBrush(body));
          dc.DrawRectangle(7, 10, 3, 5);
          break;
        }
        case kImageDevice: remote(4, 1, 8, 14); break;
        case kImageMacroGroup:
          remote(1, 3, 7, 12);
          remote(8, 1, 7, 12);
          break;
        case kImagePanel:
          dc.SetBrush(wxBrush(paper));
          dc.DrawRectangle(3, 1, 10, 14);
          dc.SetBrush(wxBrush(body));
          dc.DrawRectangle(5, 4, 6, 2);
          dc.DrawRectangle(5, 8, 6, 2);
          break;
        case kImageProperties:
          dc.SetBrush(wxBrush(paper));
          dc.DrawRectangle(2, 2, 12, 12);
          dc.DrawLine(4, 5, 12, 5);
          dc.DrawLine(4, 8, 12, 8);
          dc.DrawLine(4, 11, 10, 11);
          break;
        case kImageDevices:
          // The folder is drawn first, so the small remote lies on top of it.
          folderShape();
          remote(6, 6, 5, 9);
          break;
        case kImageMacroGroups:
          folderShape();
          remote(4, 6, 4, 8);
          remote(9, 6, 4, 8);
          break;
        default: break;
      }
    }
    list->Add(bmp, mask);
  }
  return list;
}

// ---- CKVFView ----

CKVFView::CKVFView() = default;

CKVFDoc* CKVFView::GetKVFDoc() const { return dynamic_cast<CKVFDoc*>(GetDocument()); }

// Builds frame, tree, adapter and controller in this order, as each needs the one before. The tree
// is filled near the end, once the controller has its document and edit services. Returning false
// reports that the view could not be made, for example without a main window.
bool CKVFView::OnCreate(wxDocument* doc, long flags) {
  if (!wxView::OnCreate(doc, flags)) return false;
  CMainFrame* main = wxGetApp().MainFrame();
  if (!main) return false;
  CMDIClientWnd* area = main->GetArea();
  frame_ = new CKVFChild(area, doc->GetUserReadableName());
  frame_->SetView(this);
  tree_ = new wxTreeCtrl(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxTR_EDIT_LABELS |
                             wxBORDER_NONE);
  // Its root is hidden and is current after each rebuild until an item is chosen.
  gui::TakeNoItemKeysOnHiddenRoot(*tree_);
  images_.reset(CreateTreeImageList());
  // SetImageList does not take ownership, so images_ keeps the list alive for the tree;
  // OnBeginDrag draws from it as well.
  tree_->SetImageList(images_.get());
  adapter_ = std::make_unique<WxTreeAdapter>(tree_);
  controller_ = std::make_unique<KVFTreeController>(*adapter_);
  controller_->SetDocument(GetKVFDoc());
  // The tree has the keyboard again when its frame is given the focus (after a dialog opened from it);
  // a panel's canvas takes it by a click only.
  frame_->SetClientWindow(tree_, true);

  tree_->Bind(wxEVT_TREE_SEL_CHANGED, &CKVFView::OnSelChanged, this);
  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CKVFView::OnItemActivated, this);
  tree_->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CKVFView::OnBeginLabelEdit, this);
  tree_->Bind(wxEVT_RIGHT_DOWN, &CKVFView::OnRightDown, this);
  tree_->Bind(wxEVT_CONTEXT_MENU, &CKVFView::OnContextMenu, this);
  // The Menu key opens the context menu as Shift+F10 does (the control would only send its item
  // menu event), beside the chosen item.
  tree_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    // Any other key, or the Menu key with a modifier, goes on to the control's own handling.
    if (event.GetKeyCode() != WXK_MENU || event.HasAnyModifiers()) {
      event.Skip();
      return;
    }
    // This default remains when no item is chosen or the chosen one is not visible. Otherwise the
    // menu opens at the left edge of the label, halfway down: a label at y = 40 with height 18
    // gives y = 49.
    wxPoint at = wxDefaultPosition;
    wxRect rect;
    const wxTreeItemId chosen = tree_->GetSelection();
    if (chosen.IsOk() && tree_->GetBoundingRect(chosen, rect, true))
      at = tree_->ClientToScreen(wxPoint(rect.x, rect.y + rect.height / 2));
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, tree_->GetId(), at);
    menu.SetEventObject(tree_);
    OnContextMenu(menu);
  });
  tree_->Bind(wxEVT_MENU, &CKVFView::OnTreeMenu, this);
  // The main window's shared keys reach the tree's commands before the control sees them.
  const wxAcceleratorEntry keys[] = {
      {wxACCEL_NORMAL, WXK_DELETE, MenuId(kCmdDelete)},
      {wxACCEL_NORMAL, WXK_F2, MenuId(kCmdRename)},
      {wxACCEL_NORMAL, WXK_INSERT, MenuId(kCmdProperties)},
      {wxACCEL_ALT, 'P', MenuId(kCmdAddPanelToGroup)},
  };
  tree_->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
  // The context menus are grayed and checked when they are built: their update events stop here.
  tree_->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent&) {});
  tree_->Bind(wxEVT_TREE_BEGIN_DRAG, &CKVFView::OnBeginDrag, this);
  tree_->Bind(wxEVT_MOTION, &CKVFView::OnMouseMove, this);
  tree_->Bind(wxEVT_LEFT_UP, &CKVFView::OnLButtonUp, this);
  // The hold gets CancelDrag as its callback; OnBeginDrag takes the hold and EndDragImage releases
  // it.
  treeHold_ = std::make_unique<gui::MouseHold>(*tree_, [this] { CancelDrag(); });
  for (int command : kTreeCommands) {
    // Bound on the view, not on the tree, because OnTreeMenu offers the tree's menu events to the
    // view first. Each command gets its update handler at the same time.
    Bind(wxEVT_MENU, &CKVFView::OnTreeCommand, this, MenuId(command));
    Bind(wxEVT_UPDATE_UI, &CKVFView::OnUpdateTreeCommand, this, MenuId(command));
  }
  CEditorApp& app = wxGetApp();
  controller_->SetEditServices(&app.UndoBuffer(), &app.Clipboard(), PanelOpener());
  // Properties is bound separately since the view handles it itself; it is not in kTreeCommands
  // and never reaches the controller's Execute.
  Bind(wxEVT_MENU, &CKVFView::OnPropertiesCommand, this, MenuId(kCmdProperties));

  area->SetTreeFrame(frame_);
  RebuildTree();
  area->ActivateChild(frame_);
  // The toolkit's method is called by its full name because this class has an Activate of its own
  // that takes a tree item.
  wxView::Activate(true);
  return true;
}

CKVFView::~CKVFView() {
  EndDragImage();  // the popup is a child of the tree, which goes with the frame
  if (frame_) {
    // The frame must not lead back to a view that is going away; without a view,
    // CKVFChild::OnClose skips its closing steps. When that handler deletes the view, the two have
    // been parted already.
    frame_->SetView(nullptr);
    frame_->Destroy();
    frame_ = nullptr;
  }
}

void CKVFView::RebuildTree() {
  if (!tree_ || !controller_) return;
  // Labels in the first device font, so that the device's symbol characters show.
  if (const wxFont* font = wxGetApp().GetDeviceFont(1)) tree_->SetFont(*font);
  controller_->SetDocument(GetKVFDoc());
  controller_->Rebuild();
}

// No hint, or one of another type, says nothing about what changed, so the whole tree is rebuilt.
// Hints other than kHintRebuild go to the controller with their object.
void CKVFView::OnUpdate(wxView*, wxObject* hint) {
  auto* h = dynamic_cast<KVFUpdateHint*>(hint);
  if (!h) {
    RebuildTree();
    return;
  }
  if (h->hint == kHintRebuild) RebuildTree();
  else if (controller_) controller_->OnUpdate(h->hint, h->object);
}

// Every close of the configuration passes here before its tree is emptied and its frame goes: a drag
// that runs then ends without a drop, and gives back its capture while the tree still holds its items.
void CKVFView::OnClosingDocument() { CancelDrag(); }

bool CKVFView::OnClose(bool deleteWindow) {
  // If the document refuses to close, nothing has been changed yet and both view and frame stay as
  // they were.
  if (!GetDocument()->Close()) return false;
  wxView::Activate(false);
  // With false, as CKVFChild::OnClose passes, the frame is left to the caller, which destroys it
  // itself.
  if (deleteWindow && frame_) {
    frame_->SetView(nullptr);
    frame_->Destroy();
    frame_ = nullptr;
  }
  return true;
}

void CKVFView::OnChangeFilename() {
  if (frame_ && GetDocument()) frame_->SetTitle(GetDocument()->GetUserReadableName());
}

void CKVFView::OnSelChanged(wxTreeEvent& event) {
  // The selection is read through the adapter and not from the event, so the hidden root arrives
  // as no item.
  if (controller_) controller_->OnSelChanged(adapter_->GetSelection());
  event.Skip();
}

// The controller decides what activating the item means and opens panels itself; property sheets
// are left to the view. An activation of neither kind does nothing here.
void CKVFView::Activate(TreeItem item) {
  const TreeActivation a = controller_->ActivationFor(item);
  if (a.kind == TreeActivation::OpenPanel) controller_->OnOpenPanel();
  if (a.kind == TreeActivation::Properties) EditProperties(a.propertiesKind);
}

void CKVFView::OnItemActivated(wxTreeEvent& event) {
  if (controller_) Activate(WxTreeAdapter::ToItem(event.GetItem()));
  // The control's own handling (expanding and collapsing) goes on.
  event.Skip();
}

void CKVFView::OnBeginLabelEdit(wxTreeEvent& event) {
  // Names are changed through the name-entry dialog only, never in place; none while a context
  // menu is open.
  event.Veto();
  if (s_bContextMenuOpen || !controller_) return;
  const TreeItem item = WxTreeAdapter::ToItem(event.GetItem());
  // CallAfter lets the control finish this event before a modal dialog opens. The request is
  // merely tested here; RenameItem asks for it again.
  if (controller_->RenameRequestFor(item)) CallAfter([this, item]() { RenameItem(item); });
}

void CKVFView::RenameItem(TreeItem item) {
  // This runs some time after it was queued, so the item may be gone by now. HasItem has to come
  // before any other use of the handle.
  if (!controller_ || !controller_->HasItem(item)) return;
  const auto request = controller_->RenameRequestFor(item);
  if (!request) return;
  CNameEntryDlg dlg(wxGetApp().MainFrame());
  dlg.m_bRequired = true;
  dlg.m_strCaption = StringText(request->captionId);
  dlg.m_strEditName = request->name;
  if (dlg.ShowModal() != wxID_OK) return;
  // The tree may have been rebuilt while the dialog was open.
  if (controller_->HasItem(item)) controller_->ApplyRename(item, dlg.m_strEditName);
}

void CKVFView::OnTreeCommand(wxCommandEvent& event) {
  if (!controller_) return;
  // A command that comes while a drag runs (its key pressed with the button held) may take away the
  // items the drag points at: the drag ends first, without a drop, and the command runs after it.
  CancelDrag();
  // The event carries a menu id, while the controller works with resource ids, so the table is
  // searched for the command behind it. An id that is not found is passed on unchanged.
  int command = event.GetId();
  for (int c : kTreeCommands)
    if (MenuId(c) == command) command = c;
  // Rename needs a dialog, so the view carries it out instead of Execute. Its state is asked again
  // here because the F2 accelerator arrives without a context menu that could have grayed the
  // entry.
  if (command == kCmdRename) {
    // After the menu has closed (a context menu delivers its command while it is still open).
    if (controller_->UpdateCommand(kCmdRename, tree_->GetEditControl() != nullptr).enabled) {
      const TreeItem item = adapter_->GetSelection();
      CallAfter([this, item]() { RenameItem(item); });
    }
    return;
  }
  controller_->Execute(command);
}

void CKVFView::OnUpdateTreeCommand(wxUpdateUIEvent& event) {
  if (!controller_) return;
  int command = event.GetId();
  for (int c : kTreeCommands)
    if (MenuId(c) == command) command = c;
  const CommandState state = controller_->UpdateCommand(command, tree_->GetEditControl() != nullptr);
  // Leaving the event unanswered makes the toolkit keep the menu item's present state.
  if (state.unchanged) return;
  event.Enable(state.enabled);
  if (event.IsCheckable()) event.Check(state.checked);
}

void CKVFView::OnReplaceBitmap(const CDovBitmap* oldBitmap, CDovBitmap* newBitmap) {
  if (controller_) controller_->ReplaceBitmap(oldBitmap, newBitmap);
}

// ---- Dragging ----

void CKVFView::OnBeginDrag(wxTreeEvent& event) {
  // A non-null dragImage_ is the mark of a running drag, which the other drag handlers test too; a
  // second start is ignored.
  if (!controller_ || dragImage_) return;
  const wxTreeItemId id = event.GetItem();
  dropHighlight_ = dropTarget_ = kNoTreeItem;
  // Once the controller has agreed, the drag has to be finished with its EndDrag, which
  // OnLButtonUp and CancelDrag do.
  if (!controller_->BeginDrag(WxTreeAdapter::ToItem(id))) return;
  // The picture of the item: its image and its text.
  const wxString text = tree_->GetItemText(id);
  wxMemoryDC measure;
  measure.SetFont(tree_->GetFont());
  const wxSize extent = measure.GetTextExtent(text);
  // The first 20 pixels hold the 16-pixel image and a gap before the text. A text of 50 by 13
  // gives 20 + 50 + 2 = 72 by 16 + 2 = 18, so the image sets the height when the font is small.
  wxBitmap picture(20 + extent.x + 2, std::max(16, extent.y) + 2);
  {
    wxMemoryDC dc(picture);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(tree_->GetFont());
    const int image = tree_->GetItemImage(id);
    if (image >= 0 && images_) images_->Draw(image, dc, 1, 1, wxIMAGELIST_DRAW_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(text, 20, 1);
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, picture.GetWidth(), picture.GetHeight());
  }
  dragImage_ = new CDragImageWnd(tree_, picture, wxPoint(-15, -15));
  dragImage_->MoveTo(tree_->ClientToScreen(event.GetPoint()));
  dragImage_->Show();
  // While the mouse is held, moves and the release reach the tree even with the pointer outside
  // it.
  treeHold_->Take();
}

void CKVFView::OnMouseMove(wxMouseEvent& event) {
  if (!dragImage_) {
    event.Skip();
    return;
  }
  dragImage_->MoveTo(tree_->ClientToScreen(event.GetPosition()));
  int flags = 0;
  const wxTreeItemId id = tree_->HitTest(event.GetPosition(), flags);
  const TreeItem item = id.IsOk() ? WxTreeAdapter::ToItem(id) : kNoTreeItem;
  // The highlight follows the item under the pointer whether or not it accepts the drop, and is
  // redrawn just when that item changes. Validity is kept apart in dropTarget_ and shown by the
  // cursor.
  if (item != dropHighlight_) {
    if (dropHighlight_ != kNoTreeItem) tree_->SetItemDropHighlight(WxTreeAdapter::ToId(dropHighlight_), false);
    if (item != kNoTreeItem) tree_->SetItemDropHighlight(id, true);
    dropHighlight_ = item;
  }
  dropTarget_ = controller_->ValidDropTarget(item) ? item : kNoTreeItem;
  tree_->SetCursor(dropTarget_ != kNoTreeItem ? wxCursor(wxCURSOR_ARROW) : wxGetApp().GetCursor(7));
}

void CKVFView::EndDragImage() {
  if (!dragImage_) return;
  dragImage_->Destroy();
  // Cleared before the hold is released, so that a CancelDrag called back during the release finds
  // no drag and returns at once. dropTarget_ is not touched here; the callers read or reset it.
  dragImage_ = nullptr;
  if (tree_) {
    if (treeHold_) treeHold_->Release();
    if (dropHighlight_ != kNoTreeItem) tree_->SetItemDropHighlight(WxTreeAdapter::ToId(dropHighlight_), false);
    tree_->SetCursor(wxNullCursor);
  }
  dropHighlight_ = kNoTreeItem;
}

void CKVFView::OnLButtonUp(wxMouseEvent& event) {
  if (!dragImage_) {
    event.Skip();
    return;
  }
  // The target is saved and the picture, hold and highlight are removed before the controller
  // acts. A drop can move or delete items, and the highlight must be cleared while its item still
  // exists. With no valid target the controller gets kNoTreeItem, as for a cancelled drag.
  const TreeItem target = dropTarget_;
  EndDragImage();
  dropTarget_ = kNoTreeItem;
  controller_->EndDrag(target);
}

void CKVFView::CancelDrag() {
  // Returns at once when no drag runs, so callers need not ask first.
  if (!dragImage_) return;
  EndDragImage();
  dropTarget_ = kNoTreeItem;
  if (controller_) controller_->EndDrag(kNoTreeItem);
}

void CKVFView::OnRightDown(wxMouseEvent& event) {
  int flags = 0;
  const wxTreeItemId id = tree_->HitTest(event.GetPosition(), flags);
  // HitTest can also name an item for a point on its indentation or expand button; such points
  // count as empty space here.
  const bool onItem = id.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                             wxTREE_HITTEST_ONITEMSTATEICON | wxTREE_HITTEST_ONITEMRIGHT));
  if (onItem) {
    // The item is selected on the press, before the context menu event, so the menu built from the
    // selection concerns the item that was clicked.
    tree_->SelectItem(id);
  } else {
    tree_->UnselectAll();
    // The controller is told directly that nothing is chosen and does not depend on the control
    // sending a selection event.
    if (controller_) controller_->OnSelChanged(kNoTreeItem);
  }
  event.Skip();
}

void AppendMenuEntries(wxMenu& menu, const std::vector<MenuEntry>& entries, int leaveOut) {
  // Command 0 stands for a separator. Starting with true drops a leading one, and runs collapse
  // into one even where leaveOut removed the entry between them: A, 0, B, 0, C without B gives A,
  // separator, C.
  bool lastWasSeparator = true;
  for (const MenuEntry& e : entries) {
    if (e.command == leaveOut) continue;
    if (e.command == 0) {
      if (!lastWasSeparator) menu.AppendSeparator();
      lastWasSeparator = true;
      continue;
    }
    wxMenuItem* item = menu.Append(MenuId(e.command), WxText(e.label), wxEmptyString,
                                   e.checkable ? wxITEM_CHECK : wxITEM_NORMAL);
    if (e.checkable) item->Check(e.checked);
    item->Enable(e.enabled);
    lastWasSeparator = false;
  }
}

void CKVFView::OnContextMenu(wxContextMenuEvent& event) {
  if (!controller_) return;
  CEditorApp& app = wxGetApp();
  ContextMenuState state;
  state.editingLabel = tree_->GetEditControl() != nullptr;
  state.developer = app.IsDeveloper();
  state.clipboardHoldsGroup = app.Clipboard().IsClipboardKind(InternalClipboard::kGroup);
  state.clipboardHoldsPanel = app.Clipboard().IsClipboardKind(InternalClipboard::kPanel);
  state.usesUDBDatabase = app.Model().UsesUDBDatabase();
  // The menu is described by the controller from the selection and this snapshot of the program's
  // state; without a description no menu opens.
  const std::optional<ContextMenu> spec = controller_->ContextMenuFor(adapter_->GetSelection(), state);
  if (!spec) return;

  wxMenu menu;
  AppendMenuEntries(menu, spec->entries);
  wxPoint at = event.GetPosition();
  // The event's position is in screen coordinates and PopupMenu takes client ones. The default
  // position is no real point, so it is passed on unconverted and the menu opens at the mouse
  // pointer.
  at = at == wxDefaultPosition ? wxDefaultPosition : tree_->ScreenToClient(at);
  // PopupMenu returns after the menu has closed, so the flag is set for just that time;
  // OnBeginLabelEdit reads it to start no rename meanwhile.
  s_bContextMenuOpen = true;
  tree_->PopupMenu(&menu, at);
  s_bContextMenuOpen = false;
}

void CKVFView::OnTreeMenu(wxCommandEvent& event) {
  // The commands of the tree's menus go to the view first, then on to the windows around it.
  if (!ProcessEvent(event)) event.Skip();
}

// ---- File commands ----

bool CKVFView::CanSave() const {
  const CKVFDoc* doc = GetKVFDoc();
  return doc && doc->CanSave();
}

void CKVFView::OnFileSave() {
  if (CKVFDoc* doc = GetKVFDoc(); doc && doc->CanSave()) doc->FileSave();
}

void CKVFView::OnFileSaveAs() {
  if (CKVFDoc* doc = GetKVFDoc(); doc && doc->CanSave()) doc->FileSaveAs();
}

void CKVFView::OnExportConfiguration() {
  if (CKVFDoc* doc = GetKVFDoc(); doc && doc->CanSave()) doc->ExportConfiguration();
}

void CKVFView::OnResetAllGrids() {
  const int answer = gui::AskQuestion(wxGetApp().MainFrame(), WxText(StringText(57415)), "KestroEdit",
                                      wxOK | wxCANCEL | wxICON_QUESTION);
  // This resets the grids in the program's settings; the open configuration is not involved.
  if (answer == wxID_OK) wxGetApp().Settings().ResetDefaultGrids();
}

// ---- Transfers, the emulator and properties ----

bool CKVFView::HasContent() const {
  const CKVFDoc* doc = GetKVFDoc();
  return doc && doc->HasContent();
}

void CKVFView::OnDownload() {
  if (CKVFDoc* doc = GetKVFDoc(); doc && doc->CanSave()) doc->Download();
}

// Upload is called on the class and uses nothing of this view's document; the configuration it
// opens is looked up through the application.
void CKVFView::OnUpload() { CKVFDoc::Upload(); }

void CKVFView::OnRunEmulator() {
  if (CKVFDoc* doc = GetKVFDoc(); doc && doc->HasContent()) doc->RunEmulator();
}

bool CKVFView::CanEditProperties() const {
  if (!controller_) return false;
  const TreeItem selected = adapter_->GetSelection();
  // These are the selections that OnProperties handles: none, the root or a group. The two tests
  // must be kept in step.
  return selected == kNoTreeItem || controller_->IsRoot(selected) || controller_->IsGroupItem(selected);
}

// Kind 0 is the configuration itself, 2 a group directly below the macro root and 1 a group
// elsewhere.
void CKVFView::OnProperties() {
  if (!controller_) return;
  const TreeItem selected = adapter_->GetSelection();
  if (selected == kNoTreeItem || controller_->IsRoot(selected)) EditProperties(0);
  else if (controller_->IsGroupItem(selected))
    EditProperties(tree_->GetItemParent(WxTreeAdapter::ToId(selected)) ==
                           WxTreeAdapter::ToId(controller_->macroRoot())
                       ? 2
                       : 1);
}

void CKVFView::OnPropertiesCommand(wxCommandEvent&) { OnProperties(); }

void CKVFView::SetPropertiesOpener(PropertiesOpener opener) { s_propertiesOpener = std::move(opener); }

void CKVFView::EditProperties(int kind) {
  CKVFDoc* doc = GetKVFDoc();
  if (!doc || !controller_ || !s_propertiesOpener) return;
  // Kind 0 works without a group; the others need the controller's selected one, and without it no
  // sheet opens.
  CDovDevice* group = kind == 0 ? nullptr : controller_->selectedGroup();
  if (kind != 0 && !group) return;
  // A copy of the list, so that it can be compared after the sheet has closed. The comparison is
  // by pointer: added, removed or reordered groups rebuild the tree, while changes inside a group
  // do not.
  const std::vector<CDovDevice*> homeGroups = doc->Section(0);
  s_propertiesOpener(tree_, *doc, kind, group);
  // The system sheet makes the home group (and the scroll groups) when the configuration lacked them.
  if (doc->Section(0) != homeGroups) RebuildTree();
  if (frame_) wxGetApp().SetFrameToActivate(frame_);
}

}  // namespace kestro::app
