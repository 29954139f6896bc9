/*
 * Keeps one properties hook and one drag-start hook for the whole program, each in a
 * function-local static that is built on first use.
 */
#include "kestro/panel/panel_hooks.h"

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

}  // namespace

void SetPropertiesHook(PropertiesHook hook) { Properties() = std::move(hook); }
const PropertiesHook& GetPropertiesHook() { return Properties(); }
void SetDragStartHook(DragStartHook hook) { Drag() = std::move(hook); }
const DragStartHook& GetDragStartHook() { return Drag(); }

}  // namespace kestro::panel
