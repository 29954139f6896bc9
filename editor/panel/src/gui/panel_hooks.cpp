#include "kestro/panel/panel_hooks.h"

#include "kestro/app/gui/editor_app.h"
#include "kestro/model/undo_buffer.h"
#include "kestro/panel/undo_clipboard.h"

namespace kestro::panel {
namespace {

PropertiesHook& Properties() {
  static PropertiesHook hook;
  return hook;
}
DragStartHook& Drag() {
  static DragStartHook hook;
  return hook;
}
UndoBufferHook& Undo() {
  static UndoBufferHook hook;
  return hook;
}

}  // namespace

void SetPropertiesHook(PropertiesHook hook) { Properties() = std::move(hook); }
const PropertiesHook& GetPropertiesHook() { return Properties(); }
void SetDragStartHook(DragStartHook hook) { Drag() = std::move(hook); }
const DragStartHook& GetDragStartHook() { return Drag(); }
void SetUndoBufferHook(UndoBufferHook hook) { Undo() = std::move(hook); }

CUndoBuffer& GetUndoBuffer() {
  if (Undo())
    if (CUndoBuffer* buffer = Undo()()) return *buffer;
  static ClipboardForUndo clipboard(wxGetApp().Clipboard());
  static CUndoBuffer own;
  own.SetClipboard(&clipboard);
  return own;
}

}  // namespace kestro::panel
