#pragma once
// What a panel view does, without windows: the selection and its navigation, hit zones and cursors,
// moving and resizing by mouse and keys with their limits, snapping, grid editing, button-state
// previews, the editing commands, the status texts and the lines laid over the panel picture. The
// wxWidgets view feeds it mouse and key events in client and logical pixels and paints what it asks.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestro/app/clipboard.h"
#include "kestro/model/undo_buffer.h"
#include "kestro/panel/panel_grids.h"

namespace kestro {
class CDovButton;
class CDovFrame;
class CDovItem;
class CDovPanel;
}  // namespace kestro

namespace kestro::panel {

struct Point {
  int x = 0, y = 0;
};
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
struct Mods {
  bool ctrl = false, shift = false, alt = false;
};

// Colours of the lines over the panel, as 0x00BBGGRR values.
constexpr uint32_t kGridBlue = 0xFF0000;
constexpr uint32_t kGridGreen = 0x00FF00;
constexpr uint32_t kEditRed = 0x0000FF;
constexpr uint32_t kFrameBlack = 0x000000;


// The state before a move or resize: the selection's panel position, the element's position in its
// frame and its size.
struct UndoGeometry {
  int selX = 0, selY = 0, x = 0, y = 0, w = 0, h = 0;
};

enum class Cursor { Arrow, SizeNWSE, SizeNESW, SizeWE, SizeNS, Move };

enum class Key { Left, Right, Up, Down, Escape, Shift, F5, F6, F7, F8, Other };

// What the editor asks of its view and the application.
class IPanelEditorHost {
 public:
  virtual ~IPanelEditorHost() = default;
  virtual int ScreenHeight() const = 0;
  virtual bool IsColourModel() const = 0;
  virtual bool IsAbsLoc() const = 0;
  // The panel picture must be rebuilt and the window repainted.
  virtual void Redraw() = 0;
  virtual void MarkModified() = 0;
  virtual void SetCursor(Cursor cursor) = 0;
  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouse() = 0;
  virtual bool HasCapture() const = 0;
  // The undo buffer: a geometry goes with the move/resize kind and is given just before it.
  virtual void SetUndoGeometry(const UndoGeometry& geometry) = 0;
  virtual void RecordPanelEdit(int kind) = 0;
  // The buffer still holds this view's move record (no other step was recorded since).
  virtual bool IsMoveRunPending() const { return true; }
  virtual app::InternalClipboard& Clipboard() = 0;
  // Message 57396 "This panel or frame does not accept more items" with the warning icon.
  virtual void ReportContainerFull() = 0;
  // A press with Ctrl, Shift or Alt starts a drag: the element under the point (nullptr for none),
  // its frame and slot and its panel position; `pressed` is the press's point in the view's client
  // co-ordinates.
  virtual void StartDrag(CDovFrame* frame, int slot, Point panelPos, Point panelPoint, Point pressed, Mods mods) = 0;
};

class PanelEditor {
 public:
  PanelEditor(IPanelEditorHost& host, CDovPanel* panel, const app::DefaultGrids& grids, bool showGrid,
              bool snap, int snapMode);

  CDovPanel* Panel() const { return panel_; }
  void SetPanel(CDovPanel* panel) { panel_ = panel; }
  PanelGrids& Grids() { return grids_; }
  const PanelGrids& Grids() const { return grids_; }

  // ---- Zoom ----
  int Zoom() const { return zoom_; }
  void SetZoom(int zoom);
  int ZoomedWidth() const { return kPanelWidth * zoom_; }
  int ZoomedHeight() const { return host_.ScreenHeight() * zoom_; }

  // ---- Selection ----
  CDovFrame* GetSelectedParent() const { return selFrame_; }
  int GetSelectedIndex() const { return selSlot_; }
  CDovItem* Selected() const;
  const Rect& SelectionRect() const { return rcSel_; }
  bool HasSelection() const { return selFrame_ != nullptr; }
  // Selects (frame, slot) with its rectangle worked out from the element's place on the panel;
  // nullptr selects nothing. Ends a running move run.
  void Select(CDovFrame* frame, int slot);
  void ClearSelection();
  void UpdateSelection(CDovFrame* frame, int slot, int x, int y, int w, int h);
  // Drops the selection without a redraw (the frame was minimised).
  void DropSelectionQuietly();
  // An element's position on the panel: its own position plus those of all frames above it.
  static Point PanelPosition(const CDovItem* element);
  static int SlotOf(const CDovFrame* frame, const CDovItem* element);
  static bool HasBitmap(const CDovItem* element);
  // A button: the smallest width and height over its state bitmaps; a frame: its background's size.
  static bool GetBitmapSize(const CDovItem* element, int* width, int* height);

  // ---- Navigation (32899, 32787, 32786, 32788) ----
  bool CanSelectParent() const;
  bool CanSelectFirstChild() const;
  bool CanSelectSibling() const;
  void SelectParent();
  void SelectFirstChild();
  void SelectSibling(bool next);

  // ---- Pointer ----
  int ZoneX() const { return zoneX_; }
  int ZoneY() const { return zoneY_; }
  // Refreshes the zones from the pointer's logical position and sets the cursor (WM_SETCURSOR).
  // False when the default handling (the arrow) should run.
  bool UpdateCursor(Point logical, bool shiftHeld);
  void OnLButtonDown(Point client, Point logical, Mods mods, bool escapeHeld);
  void OnMouseMove(Point client, Point logical);
  void OnLButtonUp(bool escapeHeld, bool shiftHeld, Point logical);

  // ---- Moving and resizing ----
  void MoveSelection(int* dx, int* dy, bool byMouse);
  void ResizeSelection(bool top, bool left, int* dx, int* dy, bool byMouse);
  // A later change is recorded as a new step.
  void EndMoveRun() { moveRecorded_ = false; }
  bool MoveRecorded() const { return moveRecorded_; }
  Point SnapOffset() const;
  Point SnapOffsetFor(int w, int h) const;
  // A drop at x, y of an element of size w x h, snapped to the current grid.
  Point SnapDrop(int x, int y, int w, int h) const;

  // ---- Keys ----
  // True when handled; `repeat` is true for an auto-repeated press of a key still held.
  bool OnKeyDown(Key key, Mods mods, bool spaceHeld, bool escapeHeld, bool repeat, Point pointer);
  void OnKeyUp(Key key, bool shiftHeld, Point pointer);

  // ---- Button-state preview ----
  void BeginStatePreview();
  void PreviewButtonState(bool active, bool selected);
  void EndStatePreview();
  bool IsPreviewing() const { return previewing_; }

  // ---- Focus ----
  void SetFocus(bool focus, bool ownDragFocus = false);
  bool HasFocus() const { return hasFocus_; }
  bool dropHighlight = false;
  bool dropCopiesBitmaps = false;

  // ---- Grid commands ----
  bool ShowGrid() const { return showGrid_; }
  bool Snap() const { return snap_; }
  int SnapMode() const { return snapMode_; }
  bool EditGrid() const { return editGrid_; }
  void ToggleDisplayGrid();                       // 32805
  void ToggleSnap();                              // 32806
  void SetSnapMode(int mode);                     // 32956-32960
  void SelectGrid(int n);                         // 32928-32937
  void ToggleEditGrid();                          // 32926
  // Auto Grid (32955): the limits of the dialog and the change after OK.
  int AutoGridMinimum() const { return (host_.ScreenHeight() + 63) / 64; }
  void ApplyAutoGrid(int horizontalSpacing, int verticalSpacing);
  // Move Up List / Move Down List (32831, 32832).
  bool CanMoveList() const;
  void MoveList(bool down, bool spaceHeld, Point pointer);

  // ---- Editing commands ----
  // The container of a new or pasted element: the selected frame, the frame of a selected button,
  // else the panel; and its panel position.
  CDovFrame* Container(Point* position) const;
  bool AddFrame();   // 32782
  bool AddButton();  // 32783
  bool Paste();      // 57637
  bool Copy();       // 57634
  bool Cut();        // 57635
  bool CanDelete() const;
  bool Delete();     // 32840 (a grid line in grid-edit mode)
  bool CanMoveToFront() const;
  bool CanMoveToBack() const;
  bool MoveToFront();  // 32784
  bool MoveToBack();   // 32785
  bool CanPaste() const;
  bool CanEditSelection() const { return !editGrid_ && HasSelection(); }
  void RenameSelected(const std::string& text);
  std::string SelectedLabel() const;
  // After the undo buffer reversed a step.
  void AfterUndo() { moveRecorded_ = false; }

  // ---- Texts ----
  // Status pane 32779 (the element) and 59141 (the grid); nothing when the pane is disabled.
  std::optional<std::string> ElementStatus() const;
  std::optional<std::string> GridStatus() const;

  // ---- Drawing ----
  // The lines and the selection frame laid over the 1:1 panel picture, in drawing order; rectangles
  // in panel pixels, right and bottom exclusive.
  struct OverlayRect {
    int left, top, right, bottom;
    uint32_t colour;
  };
  std::vector<OverlayRect> Overlay() const;

  // The largest frame for a panel at a zoom: the zoomed panel as the client, with the frame's borders
  // and caption, plus 4 pixels each way.
  static Point MaxFrameSize(int zoom, int screenHeight, int border, int caption);

 private:
  void RecordMoveStep();
  void Record(int kind);
  bool AddElement(CDovItem* element, int kind);
  void RemoveSelected(int kind, bool toClipboard);
  void GridKeyDown(Key key, Mods mods, bool spaceHeld, bool escapeHeld, Point pointer);
  void SetSelectionRaw(CDovFrame* frame, int slot, const Rect& rc);
  bool SnapAxisMove(bool vertical, int* step, bool byMouse) const;

  IPanelEditorHost& host_;
  CDovPanel* panel_;
  PanelGrids grids_;
  int zoom_ = 1;
  bool moveRecorded_ = false;
  Rect rcStart_;
  Point ptMouse_, ptGrab_;
  bool previewing_ = false, savedActive_ = false, savedSelected_ = false;
  bool hasFocus_ = false;
  bool editGrid_ = false, showGrid_ = false, snap_ = false;
  int snapMode_ = 0;
  CDovFrame* selFrame_ = nullptr;
  int selSlot_ = 0;
  Point ptPressPos_;
  Rect rcSel_;
  Point ptDown_;
  bool dragMoved_ = false;
  int zoneX_ = 0, zoneY_ = 0;
  // The press that started the current capture shifts the whole grid (grid-edit mode with Shift).
  bool shiftingGrid_ = false;
};

}  // namespace kestro::panel
