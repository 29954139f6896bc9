#pragma once
// A panel editor over a fake view: what it redraws, records, captures and reports.

#include <memory>
#include <vector>

#include "fakes/fake_model_context.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_item.h"
#include "kestro/panel/panel_editor.h"

namespace kestro::test {

class FakePanelHost : public panel::IPanelEditorHost {
 public:
  int ScreenHeight() const override { return height; }
  bool IsColourModel() const override { return colour; }
  bool IsAbsLoc() const override { return absLoc; }
  void Redraw() override { ++redraws; }
  void MarkModified() override { ++modified; }
  void SetCursor(panel::Cursor c) override { cursor = c; }
  void CaptureMouse() override { captured = true; }
  void ReleaseMouse() override { captured = false; }
  bool HasCapture() const override { return captured; }
  void SetUndoGeometry(const panel::UndoGeometry& g) override {
    geometries.push_back(g);
    if (undo) undo->SetGeometry(g.selX, g.selY, g.x, g.y, g.w, g.h);
  }
  void RecordPanelEdit(int kind) override {
    kinds.push_back(kind);
    if (undo) undo->RecordPanelEdit(undoView, kind);
  }
  bool IsMoveRunPending() const override {
    if (undo) return undo->GetKind() == kUndoMoveElement && undo->GetPanelView() == undoView;
    return movePending;
  }
  app::InternalClipboard& Clipboard() override { return clipboard; }
  void ReportContainerFull() override { ++fullReports; }
  void StartDrag(CDovFrame* frame, int slot, panel::Point panelPos, panel::Point panelPoint, panel::Point pressed,
                 panel::Mods) override {
    ++drags;
    dragFrame = frame;
    dragSlot = slot;
    dragPos = panelPos;
    dragPanelPoint = panelPoint;
    dragPressed = pressed;
  }

  int height = 219;
  bool colour = true;
  bool absLoc = true;
  int redraws = 0, modified = 0, fullReports = 0, drags = 0;
  panel::Cursor cursor = panel::Cursor::Arrow;
  bool captured = false;
  bool movePending = true;
  std::vector<panel::UndoGeometry> geometries;
  std::vector<int> kinds;
  app::InternalClipboard clipboard;
  CDovFrame* dragFrame = nullptr;
  int dragSlot = -1;
  // The element's place, the pressed point on the panel, and the press's point in the view's client.
  panel::Point dragPos, dragPanelPoint, dragPressed;
  // A real undo buffer, when a test sets one, with the view it records for.
  CUndoBuffer* undo = nullptr;
  IUndoPanelView* undoView = nullptr;
};

// A 240 x 219 panel with an editor whose grids are all empty unless a test fills them.
class PanelFixture {
 public:
  PanelFixture() : panel(new CDovPanel(240, 219)) {
    panel->AddRef();
    app::DefaultGrids empty;
    for (auto& l : empty.h) l = app::EmptyGridList();
    for (auto& l : empty.v) l = app::EmptyGridList();
    editor = std::make_unique<panel::PanelEditor>(host, panel, empty, true, false, 0);
  }
  ~PanelFixture() {
    editor.reset();
    panel->Release();
  }
  PanelFixture(const PanelFixture&) = delete;
  PanelFixture& operator=(const PanelFixture&) = delete;

  // Adds a w x h button (or frame) at x, y of `into` (the panel by default); returns its slot.
  int AddButton(int x, int y, int w = 48, int h = 36, CDovFrame* into = nullptr) {
    return (into ? into : panel)->AddChild(new CDovButton(w, h), x, y);
  }
  CDovFrame* AddFrame(int x, int y, int w, int h, CDovFrame* into = nullptr, int* slot = nullptr) {
    auto* f = new CDovFrame(w, h);
    const int s = (into ? into : panel)->AddChild(f, x, y);
    if (slot) *slot = s;
    return f;
  }
  // A press and release at panel pixel x, y at the current zoom (client = logical).
  void Click(int x, int y) {
    const int z = editor->Zoom();
    const panel::Point p{x * z, y * z};
    editor->UpdateCursor(p, false);
    editor->OnLButtonDown(p, p, {}, false);
    editor->OnLButtonUp(false, false, p);
  }
  bool Key(panel::Key k, panel::Mods mods = {}, bool space = false, bool repeat = false) {
    return editor->OnKeyDown(k, mods, space, false, repeat, {});
  }

  FakeModelHost model{3};
  FakePanelHost host;
  CDovPanel* panel;
  std::unique_ptr<panel::PanelEditor> editor;
};

inline panel::Mods Ctrl() {
  panel::Mods m;
  m.ctrl = true;
  return m;
}
inline panel::Mods Shift() {
  panel::Mods m;
  m.shift = true;
  return m;
}

}  // namespace kestro::test
