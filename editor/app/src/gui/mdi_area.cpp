/*
 * Implements a window area whose child frames are moved, sized, minimised and painted by this code
 * rather than by the platform. The area keeps its frames in activation order, pins the tree at the
 * left behind a split bar, and gives the panels the space to the right. A frame turns mouse input
 * into moves, button actions and activation, and records its normal and minimised positions in a
 * placement. The split bar, tiling and icon arrangement work through those placements, so they
 * must be stored after each change of position. Frames and bar hold a pointer back to the area,
 * which the area clears if it goes first.
 */
#include "kestro/app/gui/mdi_area.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

#include "kestro/app/gui/art.h"
#include "kestro/app/gui/wx_util.h"

namespace kestro::app {

// One constant set of measures is shared by layout, hit testing and painting, so that what is
// drawn and what reacts to the mouse agree.
const FrameMetrics& AreaFrameMetrics() {
  static const FrameMetrics m;
  return m;
}

bool CanUseGradientCaption() { return true; }

void DrawGradientCaption(wxDC& dc, const wxRect& rect, bool active) {
  const uint32_t start = FromWx(wxSystemSettings::GetColour(active ? wxSYS_COLOUR_ACTIVECAPTION : wxSYS_COLOUR_INACTIVECAPTION));
  const uint32_t end = FromWx(
      wxSystemSettings::GetColour(active ? wxSYS_COLOUR_GRADIENTACTIVECAPTION : wxSYS_COLOUR_GRADIENTINACTIVECAPTION));
  // The gradient covers the left five sixths and the rest is filled with the end colour: a width
  // of 120 gives columns 0 to 99 and a plain strip of 20.
  const int w = rect.width, f = w * 5 / 6;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ToWx(end)));
  dc.DrawRectangle(rect.x + f, rect.y, w - f, rect.height);
  for (int x = f - 1; x >= 0; --x) {
    dc.SetPen(wxPen(ToWx(GradientCaptionColumn(x, w, start, end))));
    // DrawLine leaves out its end point, so ending at y + height still paints the last row.
    dc.DrawLine(rect.x + x, rect.y, rect.x + x, rect.y + rect.height);
  }
}

// Matches the caption typeface to the height of the base font. The initial size of 12 is replaced
// either by the pixel height or, when that is not known, by the base font's point size.
wxFont MakeCaptionTextFont(const wxFont& base) {
  wxFont font(wxFontInfo(12).FaceName("Kestro"));
  const int height = base.GetPixelSize().GetHeight();
  if (height > 0) font.SetPixelSize(wxSize(0, height));
  else font.SetPointSize(base.GetPointSize());
  return font;
}

// ---- CMDIClientWnd ----

CMDIClientWnd::CMDIClientWnd(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE,
               "MDIClient") {
  // Tells the toolkit that the paint handler fills the whole window, so no background is drawn
  // first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CMDIClientWnd::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, &CMDIClientWnd::OnEraseBackground, this);
  Bind(wxEVT_SIZE, &CMDIClientWnd::OnSize, this);
}

// Once the back pointers are null, the destructors of the frames and the bar skip their calls into
// the area, whose lists no longer exist by then.
CMDIClientWnd::~CMDIClientWnd() {
  // The frames and the bar are destroyed after this object's members: let them forget the area.
  destroying_ = true;
  for (CCaptionMDIChildWnd* f : frames_) f->area_ = nullptr;
  frames_.clear();
  if (splitBar_) splitBar_->area_ = nullptr;
}

void CMDIClientWnd::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(0xA0, 0xA0, 0xA0)));  // the palette-relative grey 0x02A0A0A0
  const wxSize size = GetClientSize();
  dc.DrawRectangle(0, 0, size.x, size.y);
}

void CMDIClientWnd::OnSize(wxSizeEvent& event) {
  // Comes first because icon cells are computed from the panel area.
  FitPinned();
  // Icons the area placed keep to their cells along the bottom; an icon the user moved stays
  // where it was put (only Arrange Icons moves it).
  for (CCaptionMDIChildWnd* f : GetPanelFrames()) {
    if (!f->IsMinimised() || f->iconPlaced_ || f->iconCell_ < 0) continue;
    f->Move(IconCellOrigin(f->iconCell_));
    f->StorePlacement();
  }
  event.Skip();
}

// The tree takes its width from the bar's committed position, not from where a drag has brought
// the bar, so a resize does not adopt a position that was not yet accepted.
void CMDIClientWnd::FitPinned() {
  const wxSize size = GetClientSize();
  if (tree_) tree_->SetSize(0, 0, splitBar_ ? splitBar_->GetCommittedX() : tree_->GetSize().x, size.y);
  if (splitBar_) splitBar_->FitToParent();
}

// Returns a new list in the order of frames_, without the pinned tree. Callers can close or
// activate frames while they walk it.
std::vector<CCaptionMDIChildWnd*> CMDIClientWnd::GetPanelFrames() const {
  std::vector<CCaptionMDIChildWnd*> out;
  for (CCaptionMDIChildWnd* f : frames_)
    if (f != tree_) out.push_back(f);
  return out;
}

void CMDIClientWnd::Register(CCaptionMDIChildWnd* frame) { frames_.push_back(frame); }

// Called from a frame's destructor. If that frame was active, the frame at the back of the list
// takes over, or the callback gets null when no frame is left.
void CMDIClientWnd::Unregister(CCaptionMDIChildWnd* frame) {
  frames_.erase(std::remove(frames_.begin(), frames_.end(), frame), frames_.end());
  if (tree_ == frame) tree_ = nullptr;
  if (splitBar_) splitBar_->SetTreeFrame(tree_);
  if (active_ == frame) {
    // Cleared before a successor is activated, so that ActivateChild does not call SetActiveState
    // on the frame that is being destroyed.
    active_ = nullptr;
    if (destroying_) return;
    if (!frames_.empty()) {
      ActivateChild(frames_.back());
    } else if (onActiveChildChanged) {
      onActiveChildChanged(nullptr);
    }
  }
}

// Brings a frame to the front, moves the highlight and the focus, and reports the change last,
// when the callback can already see the new state.
void CMDIClientWnd::ActivateChild(CCaptionMDIChildWnd* frame) {
  if (!frame || destroying_) return;
  // Also stops recursion: setting the focus below raises a child focus event that comes back here,
  // and active_ already names the frame by then.
  if (frame == active_) return;
  CCaptionMDIChildWnd* previous = active_;
  active_ = frame;
  // Moving the frame to the back keeps the list in activation order, which Unregister uses to find
  // a successor.
  frames_.erase(std::remove(frames_.begin(), frames_.end(), frame), frames_.end());
  frames_.push_back(frame);
  frame->Raise();
  if (previous) previous->SetActiveState(false);
  frame->SetActiveState(true);
  if (frame->GetView()) frame->GetView()->Activate(true);
  // Keyboard focus goes into the frame unless it is already there.
  wxWindow* focus = wxWindow::FindFocus();
  bool inside = false;
  // Walks up from the focused window; meeting the frame on the way means a control inside it has
  // the focus, which must not be taken from it.
  for (wxWindow* w = focus; w; w = w->GetParent())
    if (w == frame) inside = true;
  if (!inside && frame->GetClientWindow() && frame->GetClientWindow()->IsShown())
    frame->GetClientWindow()->SetFocus();
  if (onActiveChildChanged) onActiveChildChanged(frame);
}

void CMDIClientWnd::SetTreeFrame(CCaptionMDIChildWnd* frame) {
  tree_ = frame;
  // The bar is made once, at x = 200, and reused for later tree frames. As a child of the area it
  // is destroyed by the toolkit.
  if (!splitBar_) splitBar_ = new CSplitBar(this, 200);
  splitBar_->SetTreeFrame(frame);
  FitPinned();
}

int CMDIClientWnd::GetPanelLeftLimit() const { return splitBar_ ? splitBar_->GetRightEdge() : 0; }

wxRect CMDIClientWnd::GetPanelArea() const {
  const wxSize size = GetClientSize();
  const int left = GetPanelLeftLimit();
  // The width is held at zero or more, for an area narrower than the tree and the bar together.
  return wxRect(left, 0, std::max(0, size.x - left), size.y);
}

wxPoint CMDIClientWnd::IconCellOrigin(int cell) const {
  const FrameMetrics& m = AreaFrameMetrics();
  // The cell height is the caption plus two borders, the same height that Minimise gives a frame.
  const Point p = IconCellPosition(cell, FromWx(GetPanelArea()), m.iconCell, m.caption + 2 * m.border);
  return wxPoint(p.x, p.y);
}

int CMDIClientWnd::NextIconCell(const CCaptionMDIChildWnd* except) const {
  // The first cell that overlaps no other minimised frame, wherever that one lies (an icon the
  // user moved may cover any cell). Each frame covers at most four cells, so the search ends.
  const FrameMetrics& m = AreaFrameMetrics();
  const wxSize cellSize(m.iconCell, m.caption + 2 * m.border);
  for (int cell = 0;; ++cell) {
    const wxRect candidate(IconCellOrigin(cell), cellSize);
    // The frame being minimised is excluded by the caller, since its own present rectangle must
    // not block a cell.
    bool used = false;
    for (const CCaptionMDIChildWnd* f : frames_)
      if (f != except && f != tree_ && f->IsMinimised() && f->GetRect().Intersects(candidate)) used = true;
    if (!used) return cell;
  }
}

// Lays out the frames that are not minimised, in list order, and stores each new position. Without
// storing, the next split bar move would bring back the old ones.
void CMDIClientWnd::Cascade() {
  std::vector<CCaptionMDIChildWnd*> frames;
  for (CCaptionMDIChildWnd* f : GetPanelFrames())
    if (!f->IsMinimised()) frames.push_back(f);
  const FrameMetrics& m = AreaFrameMetrics();
  const auto rects = CascadeRects(static_cast<int>(frames.size()), FromWx(GetPanelArea()), m.caption + m.border);
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i]->SetSize(ToWx(rects[i]));
    frames[i]->StorePlacement();
  }
  // The last frame lies on top of the cascade, so it becomes the active one, even if the tree was
  // active before.
  if (!frames.empty()) ActivateChild(frames.back());
}

void CMDIClientWnd::Tile(bool horizontal) {
  std::vector<CCaptionMDIChildWnd*> frames;
  bool anyMinimised = false;
  for (CCaptionMDIChildWnd* f : GetPanelFrames()) {
    if (f->IsMinimised()) anyMinimised = true;
    else frames.push_back(f);
  }
  wxRect area = GetPanelArea();
  // Keeps one row of icon height free at the bottom, so that tiled frames do not cover icons
  // resting there.
  if (anyMinimised) area.height -= AreaFrameMetrics().caption + 2 * AreaFrameMetrics().border;
  const auto rects = TileRects(static_cast<int>(frames.size()), FromWx(area), horizontal);
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i]->SetSize(ToWx(rects[i]));
    frames[i]->StorePlacement();
  }
}

// Numbers the icons afresh from 0 and clears iconPlaced_, so they count as placed by the area
// again and follow its size in OnSize.
void CMDIClientWnd::ArrangeIcons() {
  int cell = 0;
  for (CCaptionMDIChildWnd* f : GetPanelFrames()) {
    if (!f->IsMinimised()) continue;
    f->iconCell_ = cell;
    f->iconPlaced_ = false;
    f->Move(IconCellOrigin(cell));
    f->StorePlacement();
    ++cell;
  }
}

void CMDIClientWnd::ApplyPanelPlacements() {
  for (CCaptionMDIChildWnd* f : GetPanelFrames()) f->ApplyPlacement();
}

// ---- CCaptionMDIChildWnd ----

CCaptionMDIChildWnd::CCaptionMDIChildWnd(CMDIClientWnd* area, const wxString& title, const wxRect& rect, int style)
    : wxWindow(area, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE),
      area_(area),
      style_(style),
      title_(title) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Gives the placement a valid normal rectangle from the start, before the user has moved the
  // frame.
  placement_.normal = FromWx(rect);
  // Puts the frame in the area's list without activating it; that takes a separate ActivateChild
  // call.
  area_->Register(this);
  Bind(wxEVT_PAINT, &CCaptionMDIChildWnd::OnPaint, this);
  Bind(wxEVT_SIZE, &CCaptionMDIChildWnd::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &CCaptionMDIChildWnd::OnMouse, this);
  Bind(wxEVT_LEFT_DCLICK, &CCaptionMDIChildWnd::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CCaptionMDIChildWnd::OnMouse, this);
  Bind(wxEVT_MOTION, &CCaptionMDIChildWnd::OnMouse, this);
  Bind(wxEVT_LEAVE_WINDOW, &CCaptionMDIChildWnd::OnMouse, this);
  Bind(wxEVT_CHILD_FOCUS, &CCaptionMDIChildWnd::OnChildFocus, this);
  Bind(wxEVT_CLOSE_WINDOW, &CCaptionMDIChildWnd::OnClose, this);
}

CCaptionMDIChildWnd::~CCaptionMDIChildWnd() {
  // The mouse must be released before the window goes away. The area is null here if it was
  // destroyed first.
  hold_.Release();
  if (area_) area_->Unregister(this);
}

void CCaptionMDIChildWnd::SetTitle(const wxString& title) {
  title_ = title;
  captionRect_ = wxRect();
  PaintCaption(activeState_ > 0);
}

// Passes the focus to the client when that wants it and is visible; a minimised frame hides its
// client and so takes the focus itself.
void CCaptionMDIChildWnd::SetFocus() {
  if (clientTakesFocus_ && client_ && client_->IsShown()) client_->SetFocus();
  else wxWindow::SetFocus();
}

void CCaptionMDIChildWnd::SetClientWindow(wxWindow* client, bool takesFocus) {
  client_ = client;
  clientTakesFocus_ = takesFocus;
  LayoutClient();
}

wxRect CCaptionMDIChildWnd::GetCaptionRect() const {
  const FrameMetrics& m = AreaFrameMetrics();
  CaptionMetrics cm;
  cm.sizingFrameX = cm.sizingFrameY = cm.dialogFrameX = cm.dialogFrameY = m.border;
  cm.captionHeight = m.caption + 1;
  cm.borderHeight = 1;
  const wxSize size = GetSize();
  // Measured from the frame's own corner, so the result is in frame co-ordinates, as used by
  // painting and hit testing.
  return ToWx(CCaptionRect(Rect{0, 0, size.x, size.y}, !(style_ & kPinned), cm));
}

// A minimised frame is no taller than its caption and borders, so the client is hidden. Otherwise
// it fills the inside, with sizes held at zero or more for very small frames.
void CCaptionMDIChildWnd::LayoutClient() {
  if (!client_) return;
  const FrameMetrics& m = AreaFrameMetrics();
  if (IsMinimised()) {
    client_->Hide();
    return;
  }
  const wxSize size = GetSize();
  client_->SetSize(m.border, m.border + m.caption, std::max(0, size.x - 2 * m.border),
                   std::max(0, size.y - 2 * m.border - m.caption));
  client_->Show();
}

void CCaptionMDIChildWnd::OnSize(wxSizeEvent& event) {
  captionRect_ = wxRect();
  LayoutClient();
  // No erase is asked for, because OnPaint fills the whole frame.
  Refresh(false);
  event.Skip();
}

wxRect CCaptionMDIChildWnd::ButtonRect(Hit which) const {
  const FrameMetrics& m = AreaFrameMetrics();
  const wxRect caption = GetCaptionRect();
  // With a caption 200 wide and bw and bh both 18, Close starts at 182, Maximise at 164 and
  // Minimise at 148, each 16 wide and 14 high. Minimise touches Maximise, while Close stands two
  // pixels apart.
  const int bw = m.button, bh = m.caption;
  // In caption co-ordinates: the close button, then one button to the left, then a little less.
  wxRect close(caption.width - bw, 2, bw - 2, bh - 4);
  wxRect max = close;
  max.x -= bw;
  wxRect min = max;
  min.x -= bw - 2;
  wxRect r;
  // A frame without a minimise box gets an empty rectangle, which both HitTest and the painting
  // code skip.
  if (which == Hit::Close) r = close;
  else if (which == Hit::Maximise) r = max;
  else if (which == Hit::Minimise && (style_ & kMinimiseBox)) r = min;
  else return wxRect();
  r.Offset(caption.x, caption.y);
  return r;
}

// The order decides overlaps: buttons first, then corners, edges and caption. Pinned and minimised
// frames have no sizing borders, so their edges never start a resize.
CCaptionMDIChildWnd::Hit CCaptionMDIChildWnd::HitTest(const wxPoint& p) const {
  for (Hit b : {Hit::Close, Hit::Maximise, Hit::Minimise}) {
    const wxRect r = ButtonRect(b);
    if (!r.IsEmpty() && r.Contains(p)) return b;
  }
  const FrameMetrics& m = AreaFrameMetrics();
  const wxSize size = GetSize();
  if (!(style_ & kPinned) && !IsMinimised()) {
    // With a border of 4 the grip is 8, so the point (6, 2) lies in the top border and near the
    // left side and counts as the top left corner. Corners are tested before edges because such a
    // point also matches an edge.
    const int grip = m.border + 4;  // corners are a little larger than the border
    const bool left = p.x < m.border, right = p.x >= size.x - m.border;
    const bool top = p.y < m.border, bottom = p.y >= size.y - m.border;
    const bool nearLeft = p.x < grip, nearRight = p.x >= size.x - grip;
    const bool nearTop = p.y < grip, nearBottom = p.y >= size.y - grip;
    if ((top && nearLeft) || (left && nearTop)) return Hit::TopLeft;
    if ((top && nearRight) || (right && nearTop)) return Hit::TopRight;
    if ((bottom && nearLeft) || (left && nearBottom)) return Hit::BottomLeft;
    if ((bottom && nearRight) || (right && nearBottom)) return Hit::BottomRight;
    if (left) return Hit::Left;
    if (right) return Hit::Right;
    if (top) return Hit::Top;
    if (bottom) return Hit::Bottom;
  }
  if (GetCaptionRect().Contains(p)) return Hit::Caption;
  return Hit::None;
}

namespace {

void DrawCaptionButton(wxDC& dc, const wxRect& r, CCaptionMDIChildWnd::Hit glyph, bool restore, bool enabled,
                       bool pressed) {
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(face));
  dc.DrawRectangle(r);
  // Pressing swaps the light and dark edges, which makes the button look sunken; the glyph moves
  // one pixel down and right with it.
  dc.SetPen(wxPen(pressed ? shadow : light));
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
  dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
  dc.SetPen(wxPen(pressed ? light : *wxBLACK));
  dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
  // The end point is not drawn, so stopping at left - 1 includes the corner pixel.
  dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
  const wxColour ink = enabled ? *wxBLACK : shadow;
  dc.SetPen(wxPen(ink, 2));
  const int cx = r.x + r.width / 2 + (pressed ? 1 : 0), cy = r.y + r.height / 2 + (pressed ? 1 : 0);
  // Half the glyph's size, at least 2: a 16 by 14 button gives 14 / 2 - 2 = 5.
  const int s = std::max(2, std::min(r.width, r.height) / 2 - 2);
  using Hit = CCaptionMDIChildWnd::Hit;
  if (glyph == Hit::Close) {
    dc.DrawLine(cx - s, cy - s, cx + s, cy + s);
    dc.DrawLine(cx - s, cy + s, cx + s, cy - s);
  } else if (glyph == Hit::Maximise) {
    dc.SetPen(wxPen(ink, 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(cx - s, cy - s, 2 * s + 1, 2 * s + 1);
    dc.DrawLine(cx - s, cy - s + 1, cx + s + 1, cy - s + 1);
  } else if (restore) {
    dc.SetPen(wxPen(ink, 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(cx - s + 2, cy - s, 2 * s - 1, 2 * s - 1);
    // Filling the front window with the face colour hides the part of the rear window that it
    // covers.
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(cx - s, cy - s + 3, 2 * s - 1, 2 * s - 2);
  } else {
    dc.DrawLine(cx - s, cy + s - 1, cx + s - 1, cy + s - 1);
  }
}

}  // namespace

void CCaptionMDIChildWnd::CreateCaptionFonts() {
  // The fonts are made at the first paint and then kept; captionFont_ shows whether that has
  // happened.
  if (captionFont_.IsOk()) return;
  captionFont_ = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
  captionTextFont_ = MakeCaptionTextFont(captionFont_);
  if (!captionTextFont_.IsOk()) captionTextFont_ = captionFont_;
}

// Draws background, icon, buttons and title into a bitmap, in that order, since the title gets
// only the width that the buttons leave. It also sets captionRect_, which OnPaint needs to place
// the result.
wxBitmap CCaptionMDIChildWnd::BuildCaptionBitmap(bool active) {
  const FrameMetrics& m = AreaFrameMetrics();
  captionRect_ = GetCaptionRect();
  // At least one pixel each way, because a bitmap without area cannot be created.
  const int w = std::max(1, captionRect_.width), h = std::max(1, captionRect_.height);
  const int bw = m.button, bh = m.caption;
  wxBitmap bmp(w, h, 24);
  wxMemoryDC dc(bmp);
  // Background.
  if (CanUseGradientCaption()) {
    DrawGradientCaption(dc, wxRect(0, 0, w, h), active);
  } else {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(active ? wxSYS_COLOUR_ACTIVECAPTION : wxSYS_COLOUR_INACTIVECAPTION)));
    dc.DrawRectangle(0, 0, w, h);
  }
  // Icon: the button-sized square, a pixel off at top and bottom, two pixels in from the left.
  wxRect r(2, 1, bw - 2, bh - 2);
  // Loaded once and shared by all frames; each paint scales a copy to the caption height.
  static const wxBitmap icon = ProgramIconBitmap(16);
  wxImage img = icon.ConvertToImage();
  const int side = std::min(r.width, r.height);
  dc.DrawBitmap(wxBitmap(img.Scale(side, side, wxIMAGE_QUALITY_HIGH)), r.x, r.y + (r.height - side) / 2, true);
  // Buttons from the right.
  const wxPoint off = captionRect_.GetPosition();
  int leftmost = w;
  for (Hit b : {Hit::Close, Hit::Maximise, Hit::Minimise}) {
    wxRect br = ButtonRect(b);
    if (br.IsEmpty()) continue;
    // ButtonRect answers in frame co-ordinates, while the bitmap starts at the caption's corner.
    br.Offset(-off.x, -off.y);
    // Minimise shows the restore glyph on a minimised frame. Maximise is drawn greyed, in line
    // with OnMouse, which takes no action for it.
    DrawCaptionButton(dc, br, b, IsMinimised() && b == Hit::Minimise, b != Hit::Maximise, pressedButton_ == b);
    leftmost = std::min(leftmost, br.x);
  }
  // Title.
  CreateCaptionFonts();
  dc.SetFont(captionTextFont_);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // With bw 18 and the leftmost button at 148, the title starts at 22 and has 148 - 2 - 22 = 124
  // pixels; longer text is shortened with dots at its end.
  const wxRect text(bw + 4, 0, std::max(0, leftmost - 2 - (bw + 4)), h);
  const wxString shown = wxControl::Ellipsize(title_, dc, wxELLIPSIZE_END, text.width);
  dc.DrawLabel(shown, text, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
  // The bitmap must be released from the drawing context before it is used elsewhere.
  dc.SelectObject(wxNullBitmap);
  captionBitmaps_[active ? 1 : 0] = bmp;
  return bmp;
}

void CCaptionMDIChildWnd::PaintCaption(bool active) {
  (void)active;  // the paint handler draws the state kept in activeState_
  RefreshRect(GetCaptionRect(), false);
}

void CCaptionMDIChildWnd::SetActiveState(bool active) {
  // A disabled frame is not shown as active, whatever the caller asks for.
  if (!IsEnabled()) active = false;
  const int state = active ? 1 : 0;
  if (state == activeState_) return;
  activeState_ = state;
  PaintCaption(active);
}

// Fills the face, draws the raised border and puts the caption on top, all through a buffer so
// that the steps do not flicker.
void CCaptionMDIChildWnd::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetSize();
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(face));
  dc.DrawRectangle(0, 0, size.x, size.y);
  // A raised border.
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc.DrawLine(1, size.y - 2, 1, 1);
  dc.DrawLine(1, 1, size.x - 2, 1);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.DrawLine(size.x - 2, 1, size.x - 2, size.y - 2);
  dc.DrawLine(size.x - 2, size.y - 2, 0, size.y - 2);
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(size.x - 1, 0, size.x - 1, size.y - 1);
  // Runs to -1 because the end point is left out, so the black line reaches the left edge.
  dc.DrawLine(size.x - 1, size.y - 1, -1, size.y - 1);
  const bool active = activeState_ > 0 && IsEnabled();
  // Must come before the drawing below, since it sets the captionRect_ that gives the position.
  const wxBitmap caption = BuildCaptionBitmap(active);
  dc.DrawBitmap(caption, captionRect_.GetPosition());
}

wxCursor CCaptionMDIChildWnd::CursorFor(Hit hit) const {
  switch (hit) {
    case Hit::Left:
    case Hit::Right: return wxCursor(wxCURSOR_SIZEWE);
    case Hit::Top:
    case Hit::Bottom: return wxCursor(wxCURSOR_SIZENS);
    case Hit::TopLeft:
    case Hit::BottomRight: return wxCursor(wxCURSOR_SIZENWSE);
    case Hit::TopRight:
    case Hit::BottomLeft: return wxCursor(wxCURSOR_SIZENESW);
    default: return wxCursor(wxCURSOR_ARROW);
  }
}

// A press activates the frame and starts either a button press or a drag, both holding the mouse.
// Motion then changes the rectangle, and the release finishes whichever was begun.
void CCaptionMDIChildWnd::OnMouse(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const FrameMetrics& m = AreaFrameMetrics();
  // A double click arrives in place of a second press, so it is treated as one; otherwise a quick
  // second click on a button would be lost.
  if (event.LeftDown() || event.LeftDClick()) {
    if (area_) area_->ActivateChild(this);
    const Hit hit = HitTest(p);
    if (hit == Hit::Close || hit == Hit::Minimise) {
      pressedButton_ = hit;
      hold_.Take();
      PaintCaption(activeState_ > 0);
      return;
    }
    if (hit == Hit::Caption && event.LeftDClick() && IsMinimised()) {
      Restore();
      return;
    }
    // A drag starts on the caption or a sizing border. A pinned frame does not drag at all, and a
    // minimised one only by its caption.
    if (hit != Hit::None && hit != Hit::Maximise && hit != Hit::Client && !(style_ & kPinned) &&
        (hit == Hit::Caption || !IsMinimised())) {
      drag_ = hit;
      // Kept in screen co-ordinates, because the frame moves under the pointer and positions
      // relative to it would shift during the drag.
      dragStart_ = ClientToScreen(p);
      dragRect_ = GetRect();
      hold_.Take();
    }
    return;
  }
  if (event.LeftUp()) {
    if (pressedButton_ != Hit::None) {
      const Hit pressed = pressedButton_;
      // The press is cleared and the mouse released before the action runs, as closing may destroy
      // this frame.
      pressedButton_ = Hit::None;
      hold_.Release();
      PaintCaption(activeState_ > 0);
      // Letting go away from the button cancels the press.
      if (HitTest(p) == pressed) {
        if (pressed == Hit::Close) OnCloseButton();
        else if (IsMinimised()) Restore();
        else Minimise();
      }
      return;
    }
    if (drag_ != Hit::None) {
      drag_ = Hit::None;
      hold_.Release();
      // An icon the user moved keeps its place, also when the frame is minimised again.
      if (IsMinimised() && GetPosition() != dragRect_.GetPosition()) {
        iconPlaced_ = true;
        // No cell belongs to a moved icon, so OnSize leaves it alone.
        iconCell_ = -1;
      }
      StorePlacement();
    }
    return;
  }
  if (event.Dragging() && drag_ != Hit::None) {
    const wxPoint now = ClientToScreen(p);
    const int dx = now.x - dragStart_.x, dy = now.y - dragStart_.y;
    // Each step starts from the rectangle at the press, not from the last one, so limits met on
    // the way leave no lasting error.
    wxRect r = dragRect_;
    const int minW = 120, minH = m.caption + 2 * m.border + 16;
    const int leftLimit = area_ ? area_->GetPanelLeftLimit() : 0;
    // Moves the left edge and keeps the right one still. With a frame at x 300, 200 wide, and d =
    // 150, the wanted 450 is cut to 499 + 1 - 120 = 380, leaving the minimum width of 120. Towards
    // the left, the edge stops at the split bar.
    auto moveLeft = [&](int d) {
      const int right = r.GetRight();
      r.x = std::min(std::max(dragRect_.x + d, leftLimit), right + 1 - minW);
      r.width = right + 1 - r.x;
    };
    auto moveTop = [&](int d) {
      const int bottom = r.GetBottom();
      r.y = std::min(std::max(dragRect_.y + d, 0), bottom + 1 - minH);
      r.height = bottom + 1 - r.y;
    };
    switch (drag_) {
      case Hit::Caption:
        r.x = std::max(dragRect_.x + dx, leftLimit);
        r.y = std::max(dragRect_.y + dy, 0);
        break;
      case Hit::Left: moveLeft(dx); break;
      case Hit::Right: r.width = std::max(minW, dragRect_.width + dx); break;
      case Hit::Top: moveTop(dy); break;
      case Hit::Bottom: r.height = std::max(minH, dragRect_.height + dy); break;
      case Hit::TopLeft: moveLeft(dx); moveTop(dy); break;
      case Hit::TopRight: moveTop(dy); r.width = std::max(minW, dragRect_.width + dx); break;
      case Hit::BottomLeft: moveLeft(dx); r.height = std::max(minH, dragRect_.height + dy); break;
      case Hit::BottomRight:
        r.width = std::max(minW, dragRect_.width + dx);
        r.height = std::max(minH, dragRect_.height + dy);
        break;
      default: break;
    }
    // An icon only changes position; its size stays that of a cell.
    if (IsMinimised()) SetSize(r.x, r.y, wxDefaultCoord, wxDefaultCoord, wxSIZE_USE_EXISTING);
    else SetSize(r);
    return;
  }
  // Moving is reported with no button down, so the cursor stays the same throughout a drag.
  if (event.Moving()) SetCursor(CursorFor(HitTest(p)));
  if (event.Leaving() && drag_ == Hit::None) SetCursor(wxCursor(wxCURSOR_ARROW));
}

// Forgets the drag or press, since no release will follow, and later motion must not move the
// frame.
void CCaptionMDIChildWnd::OnCaptureLost() {
  drag_ = Hit::None;
  pressedButton_ = Hit::None;
}

// A click into a control inside the frame does not reach OnMouse, so the focus change is what
// activates the frame then.
void CCaptionMDIChildWnd::OnChildFocus(wxChildFocusEvent& event) {
  if (area_) area_->ActivateChild(this);
  event.Skip();
}

// Closing is not vetoed here: the frame is destroyed, and its destructor takes it off the area's
// list.
void CCaptionMDIChildWnd::OnClose(wxCloseEvent&) { Destroy(); }

bool CCaptionMDIChildWnd::Enable(bool enable) {
  const bool changed = wxWindow::Enable(enable);
  if (changed) {
    const int state = activeState_;
    // The value -1 matches neither state, so SetActiveState cannot return early and the caption is
    // redrawn.
    activeState_ = -1;
    SetActiveState(enable && state > 0 && area_ && area_->GetActiveChild() == this);
  }
  return changed;
}

// Updates only the half that belongs to the present state, so an icon remembers its normal
// rectangle and a normal frame its icon position.
void CCaptionMDIChildWnd::StorePlacement() {
  if (IsMinimised()) {
    placement_.minimised = Point{GetPosition().x, GetPosition().y};
  } else {
    placement_.normal = FromWx(GetRect());
  }
}

void CCaptionMDIChildWnd::ApplyPlacement() {
  if (IsMinimised()) Move(placement_.minimised.x, placement_.minimised.y);
  else SetSize(ToWx(placement_.normal));
}

void CCaptionMDIChildWnd::Minimise() {
  if (IsMinimised() || !area_) return;
  // Must run while the frame still counts as normal, or the rectangle to restore would be lost.
  StorePlacement();
  wxPoint at(placement_.minimised.x, placement_.minimised.y);
  // An icon that the user moved returns to its stored place; any other takes the first free cell.
  if (!iconPlaced_) {
    iconCell_ = area_->NextIconCell(this);
    at = area_->IconCellOrigin(iconCell_);
  }
  placement_.minimised = Point{at.x, at.y};
  // Set before SetSize, so that the size event already lays the frame out as an icon.
  placement_.isMinimised = true;
  const FrameMetrics& m = AreaFrameMetrics();
  SetSize(at.x, at.y, m.iconCell, m.caption + 2 * m.border);
  LayoutClient();
  Refresh(false);
}

void CCaptionMDIChildWnd::Restore() {
  if (!IsMinimised()) return;
  // Saves the icon's position before the state changes. The cell is given up below, but
  // iconPlaced_ stays, so a moved icon returns to its spot next time.
  StorePlacement();
  placement_.isMinimised = false;
  iconCell_ = -1;
  SetSize(ToWx(placement_.normal));
  LayoutClient();
  Refresh(false);
  if (area_) area_->ActivateChild(this);
}

// ---- CSplitBar ----

CSplitBar::CSplitBar(CMDIClientWnd* area, int x, int width)
    : wxWindow(area, wxID_ANY, wxPoint(x, 0), wxSize(width, std::max(1, area->GetClientSize().y)), wxBORDER_NONE,
               "SplitBar"),
      area_(area),
      state_(x, width) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(ColumnSplitCursor());
  Bind(wxEVT_PAINT, &CSplitBar::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CSplitBar::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CSplitBar::OnMouse, this);
  Bind(wxEVT_MOTION, &CSplitBar::OnMouse, this);
}

CSplitBar::~CSplitBar() {
  hold_.Release();
  if (area_) area_->OnSplitBarGone();
}

void CSplitBar::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  const wxSize s = GetClientSize();
  dc.DrawRectangle(0, 0, s.x, s.y);
}

void CSplitBar::FitToParent() {
  if (!area_) return;
  // Keeps the bar's present x, even in the middle of a drag, and adapts only the height; a height
  // of at least 1 avoids an empty window.
  SetSize(GetPosition().x, 0, state_.width(), std::max(1, area_->GetClientSize().y));
}

// Works in two modes: while dragging only the bar moves, and on commit the tree and the panels
// follow. Both ask state_ whether the position is acceptable.
void CSplitBar::MoveTo(int x, bool commit) {
  if (!area_) return;
  const int clientWidth = area_->GetClientSize().x;
  if (!commit) {
    // While dragging only the bar moves; a refused position leaves it where it was last accepted.
    if (state_.Accepts(x, GetPosition().x, clientWidth)) Move(x, 0);
    return;
  }
  if (!state_.Accepts(x, state_.x(), clientWidth)) {
    // A refused commit puts the bar back at the last committed position.
    Move(state_.x(), 0);
    return;
  }
  Move(x, 0);
  // Repainting is held back until all windows have moved, so no half-finished layout shows.
  area_->Freeze();
  if (treeFrame_) treeFrame_->SetSize(0, 0, x, area_->GetClientSize().y);
  std::vector<ChildPlacement*> placements;
  const auto panels = area_->GetPanelFrames();
  for (CCaptionMDIChildWnd* f : panels) {
    // Positions are stored first so that Commit starts from the current ones. It receives pointers
    // into the frames, and ApplyPanelPlacements then moves the frames to what the placements hold.
    f->StorePlacement();
    placements.push_back(&f->Placement());
  }
  state_.Commit(x, clientWidth, placements);
  area_->ApplyPanelPlacements();
  area_->Thaw();
}

void CSplitBar::OnMouse(wxMouseEvent& event) {
  if (event.LeftDown()) {
    hold_.Take();
    return;
  }
  if (!hold_.Held()) return;
  if (event.LeftUp()) {
    hold_.Release();
    // Commits where the bar stands, which is the last accepted position and may differ from the
    // pointer's.
    MoveTo(GetPosition().x, true);
    return;
  }
  // The event is relative to the bar, so the bar's own x is added: a bar at 200 with the pointer
  // at 7 asks for 207.
  if (event.Dragging()) MoveTo(event.GetPosition().x + GetPosition().x, false);
}

// Losing the mouse ends the drag like a release, so bar, tree and panels do not stay out of step.
void CSplitBar::OnCaptureLost() { MoveTo(GetPosition().x, true); }

// ---- CCaptionMDIFrameWnd ----

CCaptionMDIFrameWnd::CCaptionMDIFrameWnd(wxDocManager* manager, const wxString& title, const wxPoint& pos,
                                         const wxSize& size, long style)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, title, pos, size, style) {
  m_captionFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
  m_captionTextFont = MakeCaptionTextFont(m_captionFont);
}

}  // namespace kestro::app
