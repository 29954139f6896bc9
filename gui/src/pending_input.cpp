/*
 * Hands queued GDK events straight to GTK, without a turn of the main loop.
 */
#include "kestro/gui/pending_input.h"

#include <gtk/gtk.h>

namespace kestro::gui {

void TakePendingInput() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  gdk_display_sync(display);
  while (GdkEvent* event = gdk_display_get_event(display)) {
    gtk_main_do_event(event);
    // gdk_display_get_event passes ownership to its caller.
    gdk_event_free(event);
  }
}

}  // namespace kestro::gui
