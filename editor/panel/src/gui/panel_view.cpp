/*
 * Puts the panel editor into the document/view windows of wxWidgets. PanelCanvas turns paint,
 * mouse and key events into calls on the PanelEditor that CTGXView owns, and the editor calls back
 * through the view for redraws, cursors, mouse capture and undo records. CTGXDoc only points at
 * its panel, and CTGXChild is the frame around the canvas. View, frame and canvas hold pointers to
 * one another, so the order in which they are taken down matters. Painting uses a picture that
 * Redraw invalidates and Paint has rebuilt. Menus and accelerators both end in ExecuteCommand.
 */
#include <wx/accel.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <algorithm>

#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/kvf_doc.h"
#include "kestro/app/gui/main_frame.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/app/panel_opener.h"
#include "kestro/gui/mouse_hold.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/panel/add_panel.h"
#include "kestro/panel/auto_grid.h"
#include "kestro/panel/element_snapshot.h"
#include "kestro/panel/gui/auto_grid_dlg.h"
#include "kestro/panel/gui/dc_canvas.h"
#include "kestro/panel/gui/panel_doc.h"
#include "kestro/panel/panel_hooks.h"
#include "kestro/resources/string_table.h"

namespace kestro::panel {

using app::MenuId;
using app::WxText;

namespace {

app::CEditorApp& App() { return wxGetApp(); }
// The application's one undo buffer.
CUndoBuffer& GetUndoBuffer() { return wxGetApp().UndoBuffer(); }
// Turns a menu id back into the command id that ExecuteCommand expects: 0x0012 becomes 0x8012,
// while ids from 0x8000 up pass unchanged.
int CommandOf(int menuId) { return menuId < 0x8000 ? menuId + 0x8000 : menuId; }

// Every command id the view handles.
std::vector<int> ViewCommands() {
  std::vector<int> ids = {kCmdAddFrame,    kCmdAddButton,   kCmdMoveToFront, kCmdMoveToBack, kCmdNextSibling,
                          kCmdFirstChild,  kCmdPrevSibling, kCmdRename,      kCmdDisplayGrid, kCmdSnapToGrid,
                          kCmdMoveUpList,  kCmdMoveDownList, kCmdDelete,     kCmdProperties, kCmdParent,
                          kCmdEditGrid,    kCmdAutoGrid,    kCmdSnapCenter,  kCmdCopy,       kCmdCut,
                          kCmdPaste,       kCmdUndo};
  // Zoom ids start at base + 1, so that the offset is the zoom factor itself; the grid and snap
  // ids below start at offset 0.
  for (int z = 1; z <= 4; ++z) ids.push_back(kCmdZoomBase + z);
  for (int g = 0; g < 10; ++g) ids.push_back(kCmdSelectGridFirst + g);
  for (int m = 0; m < 4; ++m) ids.push_back(kCmdSnapTopLeft + m);
  return ids;
}

// Keys not listed become Key::Other, which PanelCanvas::OnKeyDown leaves to wx instead of offering
// it to the editor.
Key KeyOf(int code) {
  switch (code) {
    case WXK_LEFT: return Key::Left;
    case WXK_RIGHT: return Key::Right;
    case WXK_UP: return Key::Up;
    case WXK_DOWN: return Key::Down;
    case WXK_ESCAPE: return Key::Escape;
    case WXK_SHIFT: return Key::Shift;
    case WXK_F5: return Key::F5;
    case WXK_F6: return Key::F6;
    case WXK_F7: return Key::F7;
    case WXK_F8: return Key::F8;
    default: return Key::Other;
  }
}

}  // namespace

// ---- The window that shows the panel ----

class PanelCanvas : public wxScrolledWindow {
 public:
  // wxWANTS_CHARS lets the canvas receive keys such as Tab and the arrows, which dialog-style
  // navigation would otherwise take.
  PanelCanvas(wxWindow* parent, CTGXView* view)
      : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxBORDER_NONE),
        view_(view) {
    // wxAutoBufferedPaintDC needs this style. The system then erases no background of its own, so
    // OnPaint has to fill the whole window.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxColour(0xA0, 0xA0, 0xA0));
    SetScrollRate(8, 8);
    Bind(wxEVT_PAINT, &PanelCanvas::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PanelCanvas::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &PanelCanvas::OnLeftDouble, this);
    Bind(wxEVT_LEFT_UP, &PanelCanvas::OnLeftUp, this);
    Bind(wxEVT_MOTION, &PanelCanvas::OnMotion, this);
    Bind(wxEVT_KEY_DOWN, &PanelCanvas::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &PanelCanvas::OnKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &PanelCanvas::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &PanelCanvas::OnFocus, this);
    Bind(wxEVT_CONTEXT_MENU, &PanelCanvas::OnContextMenu, this);
    // The view's accelerators reach its own commands before anything else.
    std::vector<wxAcceleratorEntry> keys;
    // The table holds menu ids, not command ids; the wxEVT_MENU handler below converts them back
    // with CommandOf.
    auto add = [&](int flags, int code, int command) { keys.emplace_back(flags, code, MenuId(command)); };
    for (int z = 1; z <= 4; ++z) add(wxACCEL_ALT, '0' + z, kCmdZoomBase + z);
    add(wxACCEL_ALT, 'O', kCmdParent);
    add(wxACCEL_ALT, 'C', kCmdFirstChild);
    add(wxACCEL_NORMAL, WXK_TAB, kCmdNextSibling);
    add(wxACCEL_SHIFT, WXK_TAB, kCmdPrevSibling);
    add(wxACCEL_ALT, 'A', kCmdAddFrame);
    add(wxACCEL_ALT, 'K', kCmdAddButton);
    add(wxACCEL_NORMAL, WXK_DELETE, kCmdDelete);
    add(wxACCEL_CTRL, 'X', kCmdCut);
    add(wxACCEL_SHIFT, WXK_DELETE, kCmdCut);
    add(wxACCEL_CTRL, 'C', kCmdCopy);
    add(wxACCEL_CTRL, 'V', kCmdPaste);
    add(wxACCEL_ALT, 'F', kCmdMoveToFront);
    add(wxACCEL_ALT, 'B', kCmdMoveToBack);
    add(wxACCEL_NORMAL, WXK_F2, kCmdRename);
    add(wxACCEL_NORMAL, WXK_INSERT, kCmdProperties);
    add(wxACCEL_CTRL, 'Z', kCmdUndo);
    add(wxACCEL_ALT, WXK_BACK, kCmdUndo);
    add(wxACCEL_ALT, 'D', kCmdDisplayGrid);
    add(wxACCEL_ALT, 'S', kCmdSnapToGrid);
    // W, X, Y and Z pick snap modes 0 to 3 in the order top left, top right, bottom left, bottom
    // right; M picks the centre, mode 4.
    add(wxACCEL_ALT, 'W', kCmdSnapTopLeft);
    add(wxACCEL_ALT, 'X', kCmdSnapTopLeft + 1);
    add(wxACCEL_ALT, 'Y', kCmdSnapTopLeft + 2);
    add(wxACCEL_ALT, 'Z', kCmdSnapTopLeft + 3);
    add(wxACCEL_ALT, 'M', kCmdSnapCenter);
    add(wxACCEL_ALT, 'G', kCmdEditGrid);
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
    // Accelerator events arrive at the canvas first. They are not skipped, so they stop here and
    // do not go on to the bindings made in CTGXView::OnCreate.
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
      if (view_) view_->ExecuteCommand(CommandOf(e.GetId()));
    });
  }

  // The view must not reach a canvas that is gone: whichever of the two dies first, the other
  // forgets it.
  ~PanelCanvas() override {
    // A press held while the window goes (a move or resize under way, a grid line held) ends with
    // it: the capture is given back before the window is gone, whichever way it goes.
    hold.Release();
    if (view_) view_->CanvasGone();
  }
  // Events can still reach the canvas after this. Editor() then gives null and the handlers leave
  // the editor alone, while OnPaint still fills the background.
  void Detach() { view_ = nullptr; }
  // Taken while a press of the panel editor lasts (a move, a resize, a grid line).
  gui::MouseHold hold{*this};
  // Kept up to date by the key handlers and cleared when the focus is lost.
  // CTGXView::ExecuteCommand also reads it, for the commands that move a list.
  bool spaceHeld = false;
  bool escapeHeld = false;
  std::set<int> heldKeys;

 private:
  Point Client(const wxPoint& p) const { return {p.x, p.y}; }
  // Adds the scroll offset only. The result is still in zoomed pixels and must be divided by the
  // zoom to give panel pixels, as ShowContextMenu does.
  Point Logical(const wxPoint& p) const {
    const wxPoint l = CalcUnscrolledPosition(p);
    return {l.x, l.y};
  }
  // The key handlers take the pointer's present place from the screen, since the editor wants it
  // together with the key.
  Point Pointer() const { return Logical(ScreenToClient(wxGetMousePosition())); }
  PanelEditor* Editor() const { return view_ ? view_->Editor() : nullptr; }

  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    // Moves the origin by the scroll offset, so that the view can draw its picture at (0, 0)
    // whatever part of it is visible.
    DoPrepareDC(dc);
    if (view_) view_->Paint(dc);
  }
  void OnLeftDown(wxMouseEvent& e) {
    // Without the focus, the arrow, Escape and Space keys that go with a press would be sent to
    // another window.
    SetFocus();
    if (PanelEditor* ed = Editor()) {
      Mods m;
      m.ctrl = e.ControlDown();
      m.shift = e.ShiftDown();
      m.alt = e.AltDown();
      ed->OnLButtonDown(Client(e.GetPosition()), Logical(e.GetPosition()), m, escapeHeld);
    }
  }
  // wx reports the second press of a double click as this event instead of a left-down. Unless it
  // opens the properties it must therefore be handled as an ordinary press, or quick clicking
  // would lose every other press.
  void OnLeftDouble(wxMouseEvent& e) {
    PanelEditor* ed = Editor();
    if (ed && !ed->EditGrid() && ed->HasSelection()) {
      // The properties are opened after this mouse event has been dealt with, not from inside it.
      // The view may have gone by then, hence the second test of view_.
      CallAfter([this] {
        if (view_) view_->OnProperties();
      });
      return;
    }
    OnLeftDown(e);
  }
  void OnLeftUp(wxMouseEvent& e) {
    if (PanelEditor* ed = Editor()) ed->OnLButtonUp(escapeHeld, e.ShiftDown(), Logical(e.GetPosition()));
  }
  void OnMotion(wxMouseEvent& e) {
    PanelEditor* ed = Editor();
    if (!ed) return;
    // With the mouse captured a press is under way and the editor follows the movement. Otherwise
    // only the pointer shape is updated, and the arrow is set when the editor chose no shape.
    if (HasCapture()) ed->OnMouseMove(Client(e.GetPosition()), Logical(e.GetPosition()));
    else if (!ed->UpdateCursor(Logical(e.GetPosition()), e.ShiftDown())) SetCursor(wxCursor(wxCURSOR_ARROW));
  }
  void OnKeyDown(wxKeyEvent& e) {
    const int code = e.GetKeyCode();
    // Our own record of held keys tells a first press from the keyboard's auto-repeat.
    const bool repeat = !heldKeys.insert(code).second;
    if (code == WXK_SPACE) spaceHeld = true;
    if (code == WXK_ESCAPE) escapeHeld = true;
    PanelEditor* ed = Editor();
    const Key key = KeyOf(code);
    Mods m;
    m.ctrl = e.ControlDown();
    m.shift = e.ShiftDown();
    m.alt = e.AltDown();
    // Keys pressed with Alt are kept from the editor, apart from Shift itself. Whatever the editor
    // does not use is skipped, so that wx goes on processing it.
    if (ed && key != Key::Other && !(m.alt && key != Key::Shift) &&
        ed->OnKeyDown(key, m, spaceHeld, escapeHeld, repeat, Pointer()))
      return;
    e.Skip();
  }
  void OnKeyUp(wxKeyEvent& e) {
    const int code = e.GetKeyCode();
    heldKeys.erase(code);
    if (code == WXK_SPACE) spaceHeld = false;
    if (code == WXK_ESCAPE) escapeHeld = false;
    if (PanelEditor* ed = Editor()) ed->OnKeyUp(KeyOf(code), e.ShiftDown(), Pointer());
    e.Skip();
  }
  void OnFocus(wxFocusEvent& e) {
    // The key-up of a key still held goes to the window that takes the focus. Were the record not
    // emptied, the next press would count as a repeat and Space or Escape would seem to be held
    // for good.
    if (e.GetEventType() == wxEVT_KILL_FOCUS) {
      heldKeys.clear();
      spaceHeld = escapeHeld = false;
    }
    if (PanelEditor* ed = Editor()) ed->SetFocus(e.GetEventType() == wxEVT_SET_FOCUS);
    e.Skip();
  }
  void OnContextMenu(wxContextMenuEvent& e) {
    wxPoint p = e.GetPosition();
    // wx gives wxDefaultPosition when the menu was asked for from the keyboard; the menu then
    // opens at the canvas's top left corner.
    p = p == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(p);
    if (view_) view_->ShowContextMenu(p);
  }

  CTGXView* view_;
};

// ---- Picture ----

namespace {

uint32_t PaletteColour(uint32_t entry) { return App().GetPaletteColor(static_cast<int>(entry)); }
const wxFont* DeviceFont(int n) { return App().GetDeviceFont(n); }

}  // namespace

void PanelPicture::Build(CDovPanel* panel, int screenHeight, int zoom,
                         const std::vector<PanelEditor::OverlayRect>& overlay) {
  Build(panel, screenHeight, zoom, overlay, PaletteColour, DeviceFont);
}

// Works in two steps: the panel is drawn at its true size with the overlay on top, and the result
// is then enlarged. Overlay rectangles are therefore given in unzoomed panel pixels and grow with
// the zoom. A null panel gives a white picture that still shows the overlay.
void PanelPicture::Build(CDovPanel* panel, int screenHeight, int zoom,
                         const std::vector<PanelEditor::OverlayRect>& overlay,
                         const std::function<uint32_t(uint32_t)>& colour, const std::function<const wxFont*(int)>& font) {
  ++builds_;
  // The bitmap is reused between builds and replaced only when the screen height differs.
  if (!panel_.IsOk() || panel_.GetHeight() != screenHeight) panel_ = wxBitmap(kPanelWidth, screenHeight, 24);
  {
    // The block ends the life of this DC, which releases the bitmap, before ConvertToImage reads
    // it; a bitmap should not be read while it is selected into a DC.
    wxMemoryDC dc(panel_);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (panel) {
      WxDCCanvas canvas(dc, colour, font);
      panel->Draw(canvas, 0, 0);
    }
    // Clipping set while the panel was drawn would otherwise cut into the overlay rectangles.
    dc.DestroyClippingRegion();
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (const PanelEditor::OverlayRect& r : overlay) {
      dc.SetBrush(wxBrush(app::ToWx(r.colour)));
      // Right and bottom are exclusive: left 10 and right 12 fill the two columns 10 and 11. The
      // transparent pen keeps an outline from being added.
      dc.DrawRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
  }
  if (zoom <= 1) {
    zoomed_ = panel_;
    return;
  }
  // Panel pixel (x, y) becomes the zoom x zoom block from (zoom x, zoom y): exactly, with no
  // resampling offsets.
  const wxImage small = panel_.ConvertToImage();
  const int w = kPanelWidth * zoom, h = screenHeight * zoom;
  // false leaves the pixels unset, which is enough because the loop below writes every one of
  // them.
  wxImage big(w, h, false);
  const unsigned char* from = small.GetData();
  unsigned char* to = big.GetData();
  for (int y = 0; y < h; ++y) {
    // Integer division repeats the source: at zoom 3 the rows y = 0, 1 and 2 read panel row 0, and
    // y = 3 reads row 1. A pixel takes three bytes, so a row is kPanelWidth * 3 bytes long.
    // Columns work the same way.
    const unsigned char* row = from + static_cast<size_t>(y / zoom) * kPanelWidth * 3;
    for (int x = 0; x < w; ++x, to += 3) {
      const unsigned char* p = row + static_cast<size_t>(x / zoom) * 3;
      to[0] = p[0];
      to[1] = p[1];
      to[2] = p[2];
    }
  }
  zoomed_ = wxBitmap(big);
}

// ---- CTGXDoc ----

wxIMPLEMENT_DYNAMIC_CLASS(CTGXDoc, wxDocument);

// Only the first view is looked at, so the code relies on one view per document. The result is
// null before the view exists.
CTGXView* CTGXDoc::GetView() const { return dynamic_cast<CTGXView*>(GetFirstView()); }

// The frame has a title of its own and must be given the text as well. Without a view or frame
// only the document's title changes.
void CTGXDoc::SetTitle(const wxString& title) {
  wxDocument::SetTitle(title);
  if (CTGXView* v = GetView())
    if (v->GetChildFrame()) v->GetChildFrame()->SetTitle(title);
}

// The panel is not deleted here; the document merely lets go of it. Its frame pointer has to be
// cleared, as OpenPanelWindow would otherwise try to bring a closed window to the front.
bool CTGXDoc::DeleteContents() {
  if (panel_) {
    panel_->SetFrameWnd(nullptr);
    panel_ = nullptr;
  }
  return true;
}

// Gathers what AddNewPanel needs from the configuration and its tree, then takes the new panel as
// this document's own. It returns false when there is no configuration, no tree view or no new
// panel, and the caller then has to dispose of the document.
bool CTGXDoc::OnNewDocument() {
  app::CEditorApp& app = App();
  app::CKVFDoc* kvf = app.GetConfiguration();
  app::CKVFView* tree = kvf ? kvf->GetTreeView() : nullptr;
  if (!tree) return false;
  NewPanelRequest r;
  for (int s = 0; s < app::KVFDocument::kSections; ++s) r.sections[s] = kvf->Section(s);
  // A group given through SetTargetGroup wins over the one selected in the tree.
  r.group = group_ ? group_ : tree->Controller().selectedGroup();
  r.selected = tree->Controller().selectedPanel();
  // Read from the keyboard at this moment: the Shift key held while the command runs sets this.
  r.blank = wxGetKeyState(WXK_SHIFT);
  r.screenHeight = app.Model().GetScreenHeight();
  // Gives null for a section without a template, so the receiver has to be ready for that.
  r.templatePanel = [&app](int section) -> const CDovPanel* {
    const app::ITemplatePanel* t = app.Model().templatePanel(section);
    return t ? t->panel() : nullptr;
  };
  r.announce = [kvf](CDovPanel* panel) { kvf->UpdateViews(1, panel); };
  CDovPanel* panel = AddNewPanel(r, GetUndoBuffer());
  if (!panel) return false;
  panel_ = panel;
  SetTitle(WxText(panel->GetCaption()));
  return true;
}

// ---- CTGXChild ----

CTGXChild::CTGXChild(app::CMDIClientWnd* area, const wxString& title, const wxRect& rect, CTGXView* view)
    : CCaptionMDIChildWnd(area, title, rect, kMinimiseBox), view_(view) {
  Bind(wxEVT_CLOSE_WINDOW, &CTGXChild::OnCloseWindow, this);
  // Minimised: the view's selection is dropped (without a redraw).
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    if (IsMinimised() && view_ && view_->Editor()) view_->Editor()->DropSelectionQuietly();
    e.Skip();
  });
}

// After OnCloseWindow view_ is null and nothing is left to do. Otherwise the frame is dying first,
// and FrameGone makes the view forget both the frame and the canvas.
CTGXChild::~CTGXChild() {
  if (view_) {
    if (CDovPanel* p = view_->GetPanel()) p->FreeGdiCache();
    view_->FrameGone();
  }
}

void CTGXChild::ClosePanelDocument() {
  if (!view_) return;
  // The panel is being destroyed: the view lets go of it at once. The frame and its document close
  // a moment later, as the class library may be walking its list of documents right now.
  if (CTGXDoc* doc = view_->GetTGXDoc()) doc->SetPanel(nullptr);
  if (PanelEditor* editor = view_->Editor()) {
    editor->DropSelectionQuietly();
    editor->SetPanel(nullptr);
  }
  // The document has no panel any more, so an empty picture is shown until the close comes. For
  // the same reason OnCloseWindow later finds no panel whose cache it would have to free.
  view_->Redraw();
  CallAfter([this] { Close(true); });
}

// The limit depends on the current zoom and includes the border and caption. Zoom 1 is assumed
// while there is no view or editor.
wxSize CTGXChild::MaxFrameSize() const {
  const app::FrameMetrics& m = app::AreaFrameMetrics();
  const int zoom = view_ && view_->Editor() ? view_->Editor()->Zoom() : 1;
  const Point p = PanelEditor::MaxFrameSize(zoom, App().Model().GetScreenHeight(), m.border, m.caption);
  return {p.x, p.y};
}

// SetSize ends up in this virtual, so a caller such as OnZoom may ask for too much and still gets
// no more than MaxFrameSize. A size of -1, which wx uses for "unchanged", lies below the limit and
// passes through. A minimised frame is not limited.
void CTGXChild::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  if (!IsMinimised()) {
    const wxSize max = MaxFrameSize();
    if (width > max.x) width = max.x;
    if (height > max.y) height = max.y;
  }
  CCaptionMDIChildWnd::DoSetSize(x, y, width, height, sizeFlags);
}

// The order matters. Close(false) closes the document but leaves this frame alone, since it
// destroys itself at the end. The links in both directions are cut before the view is deleted;
// with its frame_ already null, the view's destructor does not destroy the frame a second time.
// The panel's cache is freed first, while the view can still reach the panel.
void CTGXChild::OnCloseWindow(wxCloseEvent&) {
  if (CTGXView* view = view_) {
    if (CDovPanel* p = view->GetPanel()) p->FreeGdiCache();
    view->Close(false);
    view->Activate(false);
    SetView(nullptr);
    view_ = nullptr;
    view->FrameGone();
    delete view;
  }
  Destroy();
}

// ---- CTGXView ----

wxIMPLEMENT_DYNAMIC_CLASS(CTGXView, wxView);

CTGXView::CTGXView() = default;

CTGXView::~CTGXView() {
  // The undo buffer can hold a pointer to this view, as IsMoveRunPending shows, so it is told
  // before the view is gone.
  GetUndoBuffer().OnPanelViewClosed(this);
  if (canvas_) static_cast<PanelCanvas*>(canvas_)->Detach();
  // frame_ is still set only when the view dies before its frame. After FrameGone or OnClose(true)
  // it is null and the frame is left alone.
  if (frame_) {
    frame_->DetachView();
    frame_->SetView(nullptr);
    frame_->Destroy();
  }
}

// Builds the parts in the order they depend on each other: the editor, the frame, the canvas as
// the frame's child, and last the drop target, whose constructor uses both editor and canvas. The
// editor starts without a panel and gets it in OnInitialUpdate. The canvas belongs to the frame,
// so canvas_ is only a borrowed pointer.
bool CTGXView::OnCreate(wxDocument* doc, long flags) {
  if (!wxView::OnCreate(doc, flags)) return false;
  app::CMainFrame* main = App().MainFrame();
  if (!main) return false;
  app::CMDIClientWnd* area = main->GetArea();
  const app::EditorSettings& s = App().Settings();
  editor_ = std::make_unique<PanelEditor>(*this, nullptr, s.grids, s.gridDisplay, s.gridSnap, s.snapMode);
  // New windows are staggered by 20 pixels and start over after eight: with 9 panel frames open n
  // is 1, so the window opens 20 pixels right of the limit and 20 down.
  const int n = static_cast<int>(area->GetPanelFrames().size()) % 8;
  const app::FrameMetrics& m = app::AreaFrameMetrics();
  const Point max = PanelEditor::MaxFrameSize(1, ScreenHeight(), m.border, m.caption);
  const wxRect rect(area->GetPanelLeftLimit() + 20 * n, 20 * n, max.x, max.y);
  frame_ = new CTGXChild(area, doc->GetUserReadableName(), rect, this);
  frame_->SetView(this);
  canvas_ = new PanelCanvas(frame_, this);
  frame_->SetClientWindow(canvas_);
  dropTarget_ = std::make_unique<PanelDropTarget>(this);
  const std::vector<int> ids = ViewCommands();
  // Each handler keeps its command id by value, so it needs no conversion from the menu id.
  // Commands without a tick give no value from IsCommandChecked, and Check is then not called.
  for (int id : ids) {
    Bind(wxEVT_MENU, [this, id](wxCommandEvent&) { ExecuteCommand(id); }, MenuId(id));
    Bind(wxEVT_UPDATE_UI,
         [this, id](wxUpdateUIEvent& e) {
           e.Enable(IsCommandEnabled(id));
           if (auto c = IsCommandChecked(id)) e.Check(*c);
         },
         MenuId(id));
  }
  UpdateScrollSizes();
  return true;
}

// Must run after OnCreate and once the document has its panel; OpenPanelWindow and AddPanelWindow
// see to that. SetFrameWnd records the window in the panel, which is how later calls for the same
// panel find it.
void CTGXView::OnInitialUpdate() {
  CTGXDoc* doc = GetTGXDoc();
  CDovPanel* panel = doc ? doc->GetPanel() : nullptr;
  editor_->SetPanel(panel);
  if (panel) panel->SetFrameWnd(frame_);
  UpdateScrollSizes();
  Redraw();
  if (frame_) {
    frame_->Show();
    frame_->GetArea()->ActivateChild(frame_);
  }
}

// Nothing is taken down when the document refuses to close. deleteWindow is false when the call
// comes from CTGXChild::OnCloseWindow, where the frame removes itself.
bool CTGXView::OnClose(bool deleteWindow) {
  if (!GetDocument()->Close()) return false;
  wxView::Activate(false);
  if (deleteWindow && frame_) {
    frame_->DetachView();
    frame_->SetView(nullptr);
    frame_->Destroy();
    frame_ = nullptr;
  }
  return true;
}

void CTGXView::FrameGone() {
  // Goes first because its destructor revokes the canvas, which must still exist. It does even
  // when the call comes from the frame's destructor: wx destroys child windows later, in the base
  // class.
  dropTarget_.reset();
  if (canvas_) static_cast<PanelCanvas*>(canvas_)->Detach();
  frame_ = nullptr;
  canvas_ = nullptr;
}

int CTGXView::GetZoomedHeight() const { return ScreenHeight() * (editor_ ? editor_->Zoom() : 1); }

void CTGXView::UpdateScrollSizes() {
  if (canvas_) canvas_->SetVirtualSize(GetZoomedWidth(), GetZoomedHeight());
}

void CTGXView::Paint(wxDC& dc) {
  if (!editor_) return;
  // A repaint that only follows scrolling or uncovering does not pass through Redraw, so the
  // picture stays valid and need not be built again.
  picture_.Ensure([this] { picture_.Build(GetPanel(), ScreenHeight(), editor_->Zoom(), editor_->Overlay()); });
  dc.DrawBitmap(picture_.Zoomed(), 0, 0, false);
  UpdateStatus();
}

std::string CTGXView::GetStatusText() const {
  if (!editor_) return "";
  std::string text = editor_->GridStatus().value_or("");
  // Four spaces separate the two parts, and only when there is a grid text; an element text alone
  // stands without leading blanks.
  if (auto e = editor_->ElementStatus()) text += (text.empty() ? "" : "    ") + *e;
  return text;
}

void CTGXView::UpdateStatus() {
  if (app::CMainFrame* main = App().MainFrame()) main->UpdateStatusText();
}

// ---- Commands ----

void CTGXView::OnZoom(int zoom) {
  // The zoom is set before the frame is resized, since CTGXChild::DoSetSize takes its limit from
  // the editor's zoom.
  editor_->SetZoom(zoom);
  UpdateScrollSizes();
  if (frame_ && !frame_->IsMinimised()) {
    const wxRect r = frame_->GetRect();
    const wxRect wanted(r.x, r.y, 1200, 5 * ScreenHeight());
    // Cuts the wanted size to what fits in the area from the frame's present corner: with an area
    // 1000 wide and the frame at x = 200, the width becomes 800. DoSetSize then lowers it further
    // if it exceeds the limit for this zoom.
    const wxRect fit = wanted.Intersect(wxRect(frame_->GetArea()->GetClientSize()));
    frame_->SetSize(fit.width, fit.height);
    frame_->StorePlacement();
  }
  Redraw();
}

void CTGXView::ExecuteCommand(int id) {
  if (!editor_) return;
  PanelEditor& ed = *editor_;
  const bool space = canvas_ && static_cast<PanelCanvas*>(canvas_)->spaceHeld;
  // These three ranges turn an id into an offset, for example kCmdZoomBase + 3 into zoom 3. They
  // return before the enabled test and before UpdateStatus at the end.
  if (id > kCmdZoomBase && id <= kCmdZoomBase + 4) return OnZoom(id - kCmdZoomBase);
  if (id >= kCmdSelectGridFirst && id < kCmdSelectGridFirst + 10) return ed.SelectGrid(id - kCmdSelectGridFirst);
  if (id >= kCmdSnapTopLeft && id < kCmdSnapTopLeft + 4) return ed.SetSnapMode(id - kCmdSnapTopLeft);
  // An accelerator reaches this point without a menu item that could be greyed, so the test is
  // repeated here.
  if (!IsCommandEnabled(id)) return;
  switch (id) {
    case kCmdSnapCenter: ed.SetSnapMode(4); break;
    case kCmdAddFrame: ed.AddFrame(); break;
    case kCmdAddButton: ed.AddButton(); break;
    case kCmdMoveToFront: ed.MoveToFront(); break;
    case kCmdMoveToBack: ed.MoveToBack(); break;
    case kCmdNextSibling: ed.SelectSibling(true); break;
    case kCmdPrevSibling: ed.SelectSibling(false); break;
    case kCmdFirstChild: ed.SelectFirstChild(); break;
    case kCmdParent: ed.SelectParent(); break;
    case kCmdRename: OnRename(); break;
    case kCmdProperties: OnProperties(); break;
    case kCmdDisplayGrid: ed.ToggleDisplayGrid(); break;
    case kCmdSnapToGrid: ed.ToggleSnap(); break;
    case kCmdEditGrid: ed.ToggleEditGrid(); break;
    case kCmdAutoGrid: OnAutoGrid(); break;
    case kCmdMoveUpList:
    case kCmdMoveDownList: {
      // Screen to client, then scroll offset added: MoveList gets the pointer in the same zoomed
      // coordinates as the mouse handlers give the editor.
      wxPoint p = canvas_ ? canvas_->ScreenToClient(wxGetMousePosition()) : wxPoint();
      if (canvas_) p = canvas_->CalcUnscrolledPosition(p);
      ed.MoveList(id == kCmdMoveDownList, space, {p.x, p.y});
      break;
    }
    case kCmdDelete: ed.Delete(); break;
    case kCmdCopy: ed.Copy(); break;
    case kCmdCut: ed.Cut(); break;
    case kCmdPaste: ed.Paste(); break;
    case kCmdUndo: OnUndo(); break;
    default: break;
  }
  UpdateStatus();
}

bool CTGXView::IsCommandEnabled(int id) const {
  // The namespace must be spelled out, because inside the class the member of the same name hides
  // the free function.
  return editor_ && panel::IsCommandEnabled(*editor_, id, GetUndoBuffer().CanUndo());
}

std::optional<bool> CTGXView::IsCommandChecked(int id) const {
  if (!editor_) return std::nullopt;
  return panel::IsCommandChecked(*editor_, id);
}

void CTGXView::ShowContextMenu(const wxPoint& clientPoint) {
  PanelEditor& ed = *editor_;
  // With nothing selected, the element under the pointer is selected first, so that the menu's
  // commands apply to it. An existing selection is kept, wherever the click was.
  if (!ed.HasSelection() && !ed.EditGrid() && GetPanel()) {
    const wxPoint l = canvas_->CalcUnscrolledPosition(clientPoint);
    int slot = 0;
    int32_t x0 = 0, y0 = 0;
    // HitTest works in panel pixels, hence the division: a scrolled x of 45 at zoom 3 is panel x
    // 15.
    if (CDovFrame* hit = GetPanel()->HitTest(l.x / ed.Zoom(), l.y / ed.Zoom(), &slot, &x0, &y0)) {
      ed.Select(hit, slot);
      Redraw();
    }
  }
  wxMenu menu;
  FillObjectMenu(menu);
  canvas_->PopupMenu(&menu, clientPoint);
}

void CTGXView::FillObjectMenu(wxMenu& menu) {
  auto item = [&](wxMenu& m, int id, const char* text) {
    // The test asks whether there is a value, not whether it is true: an option that is off still
    // has to become a check item. The kind must be settled on appending, since wx cannot tick a
    // plain item.
    wxMenuItem* it = IsCommandChecked(id) ? m.AppendCheckItem(MenuId(id), text) : m.Append(MenuId(id), text);
    it->Enable(IsCommandEnabled(id));
    if (auto c = IsCommandChecked(id)) it->Check(*c);
  };
  // The submenus are allocated with new because AppendSubMenu hands them to the menu, which
  // deletes them with itself.
  auto* zoom = new wxMenu;
  for (int z = 1; z <= 4; ++z) item(*zoom, kCmdZoomBase + z, wxString::Format("&%d x zoom", z).c_str());
  menu.AppendSubMenu(zoom, "Panel &Zoom");
  menu.AppendSeparator();
  item(menu, kCmdParent, "&Parent");
  item(menu, kCmdFirstChild, "&First Child");
  item(menu, kCmdNextSibling, "&Next Sibling");
  item(menu, kCmdPrevSibling, "&Previous Sibling");
  menu.AppendSeparator();
  item(menu, kCmdCut, "Cu&t");
  item(menu, kCmdCopy, "&Copy");
  item(menu, kCmdPaste, "&Paste");
  item(menu, kCmdDelete, "&Delete");
  menu.AppendSeparator();
  item(menu, kCmdMoveToFront, "Move To &Front");
  item(menu, kCmdMoveToBack, "Move To Bac&k");
  menu.AppendSeparator();
  item(menu, kCmdAddButton, "Add &Button");
  item(menu, kCmdAddFrame, "&Add Frame");
  item(menu, kCmdRename, "R&ename");
  item(menu, kCmdProperties, "P&roperties...");
  menu.AppendSeparator();
  item(menu, kCmdDisplayGrid, "&Display Grid");
  item(menu, kCmdSnapToGrid, "&Snap to Grid");
  auto* snap = new wxMenu;
  item(*snap, kCmdSnapTopLeft, "&Top Left");
  item(*snap, kCmdSnapTopLeft + 1, "To&p Right");
  item(*snap, kCmdSnapTopLeft + 2, "&Bottom Left");
  item(*snap, kCmdSnapTopLeft + 3, "Botto&m Right");
  item(*snap, kCmdSnapCenter, "&Center");
  menu.AppendSubMenu(snap, "Snap &Mode");
  auto* grids = new wxMenu;
  for (int g = 0; g < 10; ++g) item(*grids, kCmdSelectGridFirst + g, wxString::Format("Grid &%d", g).c_str());
  menu.AppendSubMenu(grids, "Select &Grid");
  item(menu, kCmdEditGrid, "&Edit Grid");
  item(menu, kCmdAutoGrid, "&Auto Grid...");
}

void CTGXView::OnRename() {
  PanelEditor& ed = *editor_;
  CDovItem* e = ed.Selected();
  if (!e) return;
  // Kept for Cancel: the dialog has this view as its apply target, so the label may already have
  // been changed by the time it closes.
  const std::string before = ed.SelectedLabel();
  const bool button = e->GetKind() == kItemButton;
  m_bRenaming = true;
  app::CNameEntryDlg dlg(canvas_);
  dlg.m_strCaption = StringText(button ? 32821 : 32817);
  dlg.m_pApplyTarget = this;
  dlg.m_strEditName = before;
  if (dlg.ShowModal() == wxID_OK) {
    ed.RenameSelected(dlg.m_strEditName);
    MarkModified();
  } else {
    ed.RenameSelected(before);
  }
  m_bRenaming = false;
  App().SetFrameToActivate(frame_);
}

void CTGXView::OnProperties() {
  PanelEditor& ed = *editor_;
  CDovItem* e = ed.Selected();
  if (!e || ed.EditGrid()) return;
  const PropertiesHook& hook = GetPropertiesHook();
  if (!hook) return;  // no sheets in this program
  CDovFrame* frame = ed.GetSelectedParent();
  const int slot = ed.GetSelectedIndex();
  const Rect rect = ed.SelectionRect();
  // Taken before the sheet opens. Apply can alter the element while the sheet is still up, and
  // Cancelled has to undo that as well.
  ElementSnapshot keep(frame, slot);
  PropertiesRequest request;
  request.element = e;
  request.panel = GetPanel();
  request.parent = canvas_;
  request.sizeLocked = PanelEditor::HasBitmap(e);
  // The sheet has written its values into the element: a bitmap sets the size, the selection
  // follows the element.
  request.apply = [this, frame, slot, e, &request] {
    int w = 0, h = 0;
    // Asked again on every apply, as the sheet may have added or removed a bitmap. Without one,
    // the size that the sheet wrote stands.
    request.sizeLocked = PanelEditor::GetBitmapSize(e, &w, &h);
    if (request.sizeLocked) e->SetSize(w, h);
    // A child's position is relative to its frame: a frame at panel x 40 with the child at 5 puts
    // the selection at 45.
    const Point base = PanelEditor::PanelPosition(frame);
    editor_->UpdateSelection(frame, slot, base.x + frame->GetChildX(slot), base.y + frame->GetChildY(slot),
                             e->GetWidth(), e->GetHeight());
    // An applied change is a change of the configuration, also when OK follows with nothing new.
    MarkModified();
  };
  // request.apply refers to request and to locals of this function, so the hook may use it only
  // until it returns.
  switch (hook(request)) {
    case PropertiesResult::OkModified: request.apply(); break;
    case PropertiesResult::Ok: break;
    case PropertiesResult::Cancelled:
      keep.Restore();
      // The position comes from before the sheet opened, the size from the element just restored.
      editor_->UpdateSelection(frame, slot, rect.x, rect.y, e->GetWidth(), e->GetHeight());
      break;
  }
  App().SetFrameToActivate(frame_);
}

void CTGXView::OnAutoGrid() {
  // The dialog appears only if the grid could be shown; its limits follow from the model's screen
  // height.
  if (!editor_->ShowGrid()) return;
  CAutoGridDlg dlg(canvas_, AutoGridLimitsFor(ScreenHeight()));
  if (dlg.ShowModal() == wxID_OK) editor_->ApplyAutoGrid(dlg.m_nHorizontal, dlg.m_nVertical);
}

void CTGXView::OnUndo() {
  if (editor_->EditGrid()) return;
  // The buffer works first and may put back a selection through RestoreSelection; AfterUndo then
  // lets the editor catch up. While the grid is being edited, undo does nothing.
  GetUndoBuffer().Undo();
  editor_->AfterUndo();
}

// ---- IPanelEditorHost ----

int CTGXView::ScreenHeight() const { return App().Model().GetScreenHeight(); }
bool CTGXView::IsColourModel() const { return App().Model().IsColorModel(); }
bool CTGXView::IsAbsLoc() const { return App().Settings().absLoc; }

void CTGXView::Redraw() {
  // Both steps are needed: without Invalidate the next Paint could show the old picture, and
  // without Refresh there might be no Paint. false skips the erase, as OnPaint fills the
  // background anyway.
  picture_.Invalidate();
  if (canvas_) canvas_->Refresh(false);
}

// The change is recorded on the configuration document, not on the panel's own wxDocument.
void CTGXView::MarkModified() {
  if (app::CKVFDoc* doc = App().GetConfiguration()) doc->MarkModified();
}

void CTGXView::SetCursor(Cursor cursor) {
  if (!canvas_) return;
  wxStockCursor c = wxCURSOR_ARROW;
  switch (cursor) {
    case Cursor::SizeNWSE: c = wxCURSOR_SIZENWSE; break;
    case Cursor::SizeNESW: c = wxCURSOR_SIZENESW; break;
    case Cursor::SizeWE: c = wxCURSOR_SIZEWE; break;
    case Cursor::SizeNS: c = wxCURSOR_SIZENS; break;
    case Cursor::Move: c = wxCURSOR_SIZING; break;
    default: break;
  }
  canvas_->SetCursor(wxCursor(c));
}

void CTGXView::CaptureMouse() {
  // The cast is sound because OnCreate sets canvas_ to a PanelCanvas and nothing else here gives
  // it another window.
  if (canvas_) static_cast<PanelCanvas*>(canvas_)->hold.Take();
}
void CTGXView::ReleaseMouse() {
  if (canvas_) static_cast<PanelCanvas*>(canvas_)->hold.Release();
}
bool CTGXView::HasCapture() const { return canvas_ && static_cast<PanelCanvas*>(canvas_)->hold.Held(); }

void CTGXView::SetUndoGeometry(const UndoGeometry& g) { GetUndoBuffer().SetGeometry(g.selX, g.selY, g.x, g.y, g.w, g.h); }
void CTGXView::RecordPanelEdit(int kind) { GetUndoBuffer().RecordPanelEdit(this, kind); }

bool CTGXView::IsMoveRunPending() const {
  const CUndoBuffer& undo = GetUndoBuffer();
  // Both conditions count: a recorded move that belongs to another panel window does not make this
  // true.
  return undo.GetKind() == kUndoMoveElement && undo.GetPanelView() == this;
}

app::InternalClipboard& CTGXView::Clipboard() { return App().Clipboard(); }

void CTGXView::ReportContainerFull() {
  gui::AskQuestion(canvas_, WxText(StringText(57396)), "KestroEdit", wxOK | wxICON_WARNING);
}

void CTGXView::StartDrag(CDovFrame* frame, int slot, Point, Point panelPoint, Point pressed, Mods mods) {
  // An installed hook replaces the built-in drag entirely. It receives the point in panel
  // coordinates, while the drop target receives the pressed point in client coordinates.
  if (const DragStartHook& hook = GetDragStartHook()) hook(this, frame, slot, panelPoint.x, panelPoint.y);
  else if (dropTarget_) dropTarget_->StartDrag(frame, slot, pressed, mods);
}

// ---- IUndoPanelView ----

CDovFrame* CTGXView::GetSelectionFrame() const { return editor_ ? editor_->GetSelectedParent() : nullptr; }
// -1 stands for no selection, since 0 is a valid slot.
int CTGXView::GetSelectionSlot() const { return editor_ && editor_->HasSelection() ? editor_->GetSelectedIndex() : -1; }
CDovPanel* CTGXView::GetPanel() const { return GetTGXDoc() ? GetTGXDoc()->GetPanel() : nullptr; }
void CTGXView::ClearSelection() {
  if (editor_) editor_->ClearSelection();
}
void CTGXView::RestoreSelection(CDovFrame* frame, int slot, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (editor_) editor_->UpdateSelection(frame, slot, x, y, w, h);
}

void CTGXView::RenameSelected(const std::string& name) {
  if (editor_) editor_->RenameSelected(name);
}

// ---- IPanelGridSource ----

void CTGXView::GetCurrentGridLines(app::GridList* h, app::GridList* v) {
  // Without an editor both lists are left as the caller passed them.
  if (editor_) editor_->Grids().GetGridLines(editor_->Grids().Current(), h, v);
}

// ---- Entry points ----

void OpenPanelWindow(CDovPanel* panel) {
  if (!panel) return;
  // A panel that already has a window gets it restored and brought forward instead of a second
  // one. A null frame pointer makes the cast null as well and leads on to a new document.
  if (auto* frame = dynamic_cast<CTGXChild*>(panel->GetFrameWnd())) {
    if (frame->IsMinimised()) frame->Restore();
    frame->GetArea()->ActivateChild(frame);
    return;
  }
  wxDocTemplate* t = App().TGXTemplate();
  if (!t) return;
  // Without wxDOC_NEW the template creates the document and its view but no contents, so the
  // panel, the title and the first update are supplied by hand below.
  auto* doc = dynamic_cast<CTGXDoc*>(t->CreateDocument("", wxDOC_SILENT));
  if (!doc) return;
  doc->SetPanel(panel);
  doc->SetTitle(WxText(panel->GetCaption()));
  if (CTGXView* view = doc->GetView()) view->OnInitialUpdate();
}

void AddPanelWindow(CDovDevice* group) {
  wxDocTemplate* t = App().TGXTemplate();
  if (!t) return;
  auto* doc = dynamic_cast<CTGXDoc*>(t->CreateDocument("", wxDOC_SILENT | wxDOC_NEW));
  if (!doc) return;
  // Must come before OnNewDocument, which reads the group. With null, the tree's selected group is
  // used.
  doc->SetTargetGroup(group);
  if (!doc->OnNewDocument()) {
    // Closing the views also disposes of the document, which wx deletes together with its last
    // view.
    doc->DeleteAllViews();
    return;
  }
  if (CTGXView* view = doc->GetView()) view->OnInitialUpdate();
}

wxDocTemplate* CreatePanelTemplate(wxDocManager* manager) {
  // The template registers itself with the manager, which then owns it. Documents and views are
  // created from the class information, which is why both classes need their dynamic-class macros
  // and default constructors. The invisible flag keeps the type out of the user's file choices.
  return new wxDocTemplate(manager, "Panel", "", "", "", "CTGXDoc", "CTGXView", wxCLASSINFO(CTGXDoc),
                           wxCLASSINFO(CTGXView), wxTEMPLATE_INVISIBLE);
}

namespace {

// The configuration tree's way to the panel windows.
class PanelWindows : public app::IPanelOpener {
 public:
  void AddPanel(CDovDevice* group) override { AddPanelWindow(group); }
  void OpenPanel(CDovPanel* panel) override { OpenPanelWindow(panel); }
  void ClosePanel(CDovPanel* panel) override {
    // true means that the close cannot be refused. A null panel, or one without a window, is
    // passed over.
    if (auto* frame = panel ? dynamic_cast<CTGXChild*>(panel->GetFrameWnd()) : nullptr) frame->Close(true);
  }
  void UpdatePanelTitle(CDovPanel* panel) override {
    auto* frame = panel ? dynamic_cast<CTGXChild*>(panel->GetFrameWnd()) : nullptr;
    CTGXView* view = frame ? dynamic_cast<CTGXView*>(frame->GetView()) : nullptr;
    // The way leads from the panel over its frame and view to the document; a missing link ends it
    // without effect.
    if (CTGXDoc* doc = view ? view->GetTGXDoc() : nullptr) doc->SetTitle(WxText(panel->GetCaption()));
  }
};

}  // namespace

void RegisterPanelEditor() {
  app::CEditorApp::SetPanelTemplateFactory(CreatePanelTemplate);
  // Static because only its address is handed over, and that must stay valid after this function
  // returns.
  static PanelWindows windows;
  app::SetPanelOpener(&windows);
}

}  // namespace kestro::panel
