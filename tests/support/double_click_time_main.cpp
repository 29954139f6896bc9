// Prints the toolkit's double-click time on the display in milliseconds (GTK's
// gtk-double-click-time, as the programs under test read it): two presses of a button at one point
// closer together than this are one double click to them.
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  gint ms = 0;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &ms, nullptr);
  std::printf("%d\n", ms);
  return 0;
}
