#include "kestro/panel/panel_hooks.h"

#include "kestro/app/gui/editor_app.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/undo_buffer.h"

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

// The application's clipboard as the undo buffer sees it.
class AppClipboard : public IUndoClipboard {
 public:
  int GetClipboardKind() const override {
    for (int k = 0; k < 4; ++k)
      if (Clip().IsClipboardKind(k)) return k;
    return -1;
  }
  CDovDevice* CloneClipboardGroup() const override { return Clip().CloneClipboardGroup(); }
  CDovItem* CloneClipboardItem() const override { return Clip().CloneClipboardItem(); }
  void SetClipboardGroup(const CDovDevice* group) override { Clip().SetClipboardGroup(group); }
  void SetClipboardItem(const CDovItem* item) override { Clip().SetClipboardItem(item); }
  void ClearClipboard() override { Clip().Clear(); }

 private:
  static app::InternalClipboard& Clip() { return wxGetApp().Clipboard(); }
};

}  // namespace

void SetPropertiesHook(PropertiesHook hook) { Properties() = std::move(hook); }
const PropertiesHook& GetPropertiesHook() { return Properties(); }
void SetDragStartHook(DragStartHook hook) { Drag() = std::move(hook); }
const DragStartHook& GetDragStartHook() { return Drag(); }
void SetUndoBufferHook(UndoBufferHook hook) { Undo() = std::move(hook); }

CUndoBuffer& GetUndoBuffer() {
  if (Undo())
    if (CUndoBuffer* buffer = Undo()()) return *buffer;
  static AppClipboard clipboard;
  static CUndoBuffer own;
  own.SetClipboard(&clipboard);
  return own;
}

}  // namespace kestro::panel
