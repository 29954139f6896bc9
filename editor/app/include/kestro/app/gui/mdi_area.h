#pragma once
// The editor's own MDI area. The main window's client area holds the configuration tree frame,
// pinned at the left, the split bar beside it and the panel frames to the right of the bar. Panel
// frames are child windows of the area that move, resize, minimise into icon cells, cascade and tile,
// and paint their own captions (gradient background, the program's icon, caption buttons, title).

#include <wx/bitmap.h>
#include <wx/docview.h>
#include <wx/font.h>
#include <wx/window.h>

#include <functional>
#include <vector>

#include "kestro/app/mdi_layout.h"
#include "kestro/gui/mouse_hold.h"

namespace kestro::app {

class CCaptionMDIChildWnd;
class CSplitBar;

// Sizes of the area's frames.
struct FrameMetrics {
  int border = 4;       // sizing frame
  int caption = 20;     // caption bar height
  int button = 18;      // caption button width and height
  int iconCell = 160;   // width of a minimised frame
};
const FrameMetrics& AreaFrameMetrics();

// Caption painting shared by the area's frames and the property sheets.
bool CanUseGradientCaption();
// Paints a caption bar into `rect` of the DC: the active (or inactive) caption colour blending into
// its gradient colour at five sixths of the width.
void DrawGradientCaption(wxDC& dc, const wxRect& rect, bool active);

// The area: the MDI client of the main window. Its background is the grey 0xA0A0A0.
class CMDIClientWnd : public wxWindow {
 public:
  explicit CMDIClientWnd(wxWindow* parent);
  ~CMDIClientWnd() override;

  // Every frame of the area, back to front.
  std::vector<CCaptionMDIChildWnd*> GetChildFrames() const { return frames_; }
  // The panel frames: every frame except the tree frame.
  std::vector<CCaptionMDIChildWnd*> GetPanelFrames() const;
  CCaptionMDIChildWnd* GetActiveChild() const { return active_; }
  // Brings the frame to the front, paints it active and the previous one inactive, and tells
  // onActiveChildChanged.
  void ActivateChild(CCaptionMDIChildWnd* frame);

  // The configuration tree frame: pinned at the left, as wide as the split bar's position, as high
  // as the area. The split bar is created the first time a tree frame is set, at x 200.
  void SetTreeFrame(CCaptionMDIChildWnd* frame);
  CCaptionMDIChildWnd* GetTreeFrame() const { return tree_; }
  CSplitBar* GetSplitBar() const { return splitBar_; }
  // Panel frames keep to the right of this.
  int GetPanelLeftLimit() const;
  // The part of the area right of the split bar.
  wxRect GetPanelArea() const;

  void Cascade();
  // Tile Horizontally (frames one above the other) or Tile Vertically (side by side): the panel
  // frames that are not minimised, over the panel area less a row of icons when any is minimised.
  void Tile(bool horizontal);
  // Moves every minimised panel frame to the next icon cell from the bottom left, icons the user
  // placed too; they follow the area's bottom again from then on.
  void ArrangeIcons();

  // Called whenever the active frame changes (nullptr when the last one went away).
  std::function<void(CCaptionMDIChildWnd*)> onActiveChildChanged;

  // For the frames and the split bar.
  void Register(CCaptionMDIChildWnd* frame);
  void Unregister(CCaptionMDIChildWnd* frame);
  void OnSplitBarGone() { splitBar_ = nullptr; }
  // Moves every panel frame to its stored placement (after the split bar shifted them).
  void ApplyPanelPlacements();
  // The icon cell index of a newly minimised frame: the first that overlaps no other minimised
  // frame.
  int NextIconCell(const CCaptionMDIChildWnd* except) const;
  wxPoint IconCellOrigin(int cell) const;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnSize(wxSizeEvent& event);
  void FitPinned();

  std::vector<CCaptionMDIChildWnd*> frames_;
  CCaptionMDIChildWnd* active_ = nullptr;
  CCaptionMDIChildWnd* tree_ = nullptr;
  CSplitBar* splitBar_ = nullptr;
  bool destroying_ = false;
};

// A frame of the area that paints its own caption.
class CCaptionMDIChildWnd : public wxWindow {
 public:
  enum Style {
    kMinimiseBox = 1,  // has a minimise button
    kPinned = 2,       // cannot be moved or resized by the user (the tree frame)
  };
  CCaptionMDIChildWnd(CMDIClientWnd* area, const wxString& title, const wxRect& rect, int style);
  ~CCaptionMDIChildWnd() override;

  CMDIClientWnd* GetArea() const { return area_; }
  int GetFrameStyle() const { return style_; }

  // The frame's title; setting it repaints the caption at once.
  void SetTitle(const wxString& title);
  wxString GetTitle() const { return title_; }

  // The window that fills the frame inside its border and below its caption (usually a view). With
  // `takesFocus` the frame hands the keyboard on to it whenever the frame is given the focus.
  void SetClientWindow(wxWindow* client, bool takesFocus = false);
  wxWindow* GetClientWindow() const { return client_; }
  // The view shown in the frame, told when the frame becomes active.
  void SetView(wxView* view) { view_ = view; }
  wxView* GetView() const { return view_; }

  bool IsMinimised() const { return placement_.isMinimised; }
  void Minimise();
  void Restore();
  // Where the frame lies when shown normally and when minimised (area co-ordinates).
  ChildPlacement& Placement() { return placement_; }
  // Moves the window to its placement (after the placement was changed from outside), and records
  // where the window lies now.
  void ApplyPlacement();
  void StorePlacement();

  // The caption state last painted: -1 never, 0 inactive, 1 active. Activation paints the caption
  // of the new state; a disabled frame always paints inactive.
  int GetActiveState() const { return activeState_; }
  void SetActiveState(bool active);

  // The caption bar, in frame co-ordinates, and the caption image of a state.
  wxRect GetCaptionRect() const;
  wxBitmap BuildCaptionBitmap(bool active);
  void PaintCaption(bool active);

  // Hit areas of the caption.
  enum class Hit { None, Caption, Close, Maximise, Minimise, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Client };
  Hit HitTest(const wxPoint& p) const;
  wxRect ButtonRect(Hit which) const;

  // A disabled frame paints its caption inactive.
  bool Enable(bool enable = true) override;
  // A client that takes the focus gets the keyboard whoever gives the frame the focus (the activation
  // after a dialog opened from the view); other frames keep the toolkit's own focus.
  void SetFocus() override;

 protected:
  // The close button: sends the close event, whose default handling destroys the frame.
  virtual void OnCloseButton() { Close(); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnCaptureLost();
  void OnChildFocus(wxChildFocusEvent& event);
  void OnClose(wxCloseEvent& event);
  void CreateCaptionFonts();
  void LayoutClient();
  wxCursor CursorFor(Hit hit) const;

  CMDIClientWnd* area_;
  int style_;
  wxString title_;
  wxWindow* client_ = nullptr;
  bool clientTakesFocus_ = false;
  wxView* view_ = nullptr;
  ChildPlacement placement_;
  int activeState_ = -1;
  wxBitmap captionBitmaps_[2];
  wxRect captionRect_;
  wxFont captionFont_, captionTextFont_;
  // Mouse drag in progress: what is dragged, where it started (screen) and the rect then.
  Hit drag_ = Hit::None;
  Hit pressedButton_ = Hit::None;
  wxPoint dragStart_;
  wxRect dragRect_;
  // The icon cell the area placed this frame in while minimised (-1 none); it follows the area's
  // bottom when the area is resized.
  int iconCell_ = -1;
  // The user moved the frame while it was minimised: minimising it again leaves the icon where the
  // user put it, and a resize of the area does not move it. Arrange Icons clears it.
  bool iconPlaced_ = false;
  // Taken while a caption button is pressed or the frame is moved or resized.
  gui::MouseHold hold_{*this, [this] { OnCaptureLost(); }};

  friend class CMDIClientWnd;
};

// The thin white bar between the tree frame and the panel frames. Dragging it moves the bar alone;
// the release widens or narrows the tree frame and shifts every panel frame by the same amount.
class CSplitBar : public wxWindow {
 public:
  CSplitBar(CMDIClientWnd* area, int x, int width = 6);
  ~CSplitBar() override;

  int GetRightEdge() const { return state_.GetRightEdge(); }
  int GetCommittedX() const { return state_.x(); }
  // Keeps width and position and takes the full client height of the area.
  void FitToParent();
  // Moves the bar to x; with commit, the tree frame and the panel frames follow.
  void MoveTo(int x, bool commit);
  void SetTreeFrame(wxWindow* frame) { treeFrame_ = frame; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnCaptureLost();

  CMDIClientWnd* area_;
  SplitBarState state_;
  wxWindow* treeFrame_ = nullptr;
  // Taken while the bar is dragged.
  gui::MouseHold hold_{*this, [this] { OnCaptureLost(); }};

  friend class CMDIClientWnd;
};

// Base of the main frame. It carries the caption fonts of the area's frames but paints nothing
// itself: the main window's caption belongs to the desktop.
class CCaptionMDIFrameWnd : public wxDocParentFrame {
 public:
  CCaptionMDIFrameWnd(wxDocManager* manager, const wxString& title, const wxPoint& pos, const wxSize& size,
                      long style);

 protected:
  int m_nActiveState = -1;
  wxFont m_captionFont, m_captionTextFont;
};

// The caption text font: face "Kestro" at the caption font's height; `base` is the caption font.
wxFont MakeCaptionTextFont(const wxFont& base);

}  // namespace kestro::app
