// kestro-ends-itself N: a window that ends the program with status 0 once it has taken N inputs
// (presses of a key or a mouse button), as a program does when its menu's Exit is chosen; with N 0
// it ends as soon as its window shows, as a program that cannot run does. The random input's own
// tests start it over and over.
#include <gtk/gtk.h>

#include <cstdlib>

namespace {
int g_left = 0;

gboolean Input(GtkWidget*, GdkEvent*, gpointer) {
  if (--g_left <= 0) gtk_main_quit();
  return FALSE;
}

gboolean EndAtOnce(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}
}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  g_left = argc > 1 ? std::atoi(argv[1]) : 0;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Ends itself");
  gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
  g_signal_connect(window, "button-press-event", G_CALLBACK(Input), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(Input), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  if (g_left <= 0) g_timeout_add(100, EndAtOnce, nullptr);
  gtk_main();
  return 0;
}
