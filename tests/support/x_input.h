#pragma once
// Real X input and X queries for the tests of dialogs and sheets, on the test program's own display:
// xdotool drives the pointer and the keyboard, the X server reports window sizes, and the suite's
// question boxes are found and read where the user sees them. Its users link GTK 3 and include
// it after their other headers: the X headers define names (None, Status, ...) those use.

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/generic/msgdlgg.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace kestro::test {

// Handles events until `done` holds; false when `limit` passed without it.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// xdotool with `args` (bounded by `timeout`): its output, or nullopt when it failed.
inline std::optional<std::string> Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"timeout", "30", "xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  if (RunProgram(argv, "", &out) != 0) return std::nullopt;
  return out;
}

// The X window of a toolkit window (a top-level window's or a message dialog's); empty before it is
// realized.
inline std::string XWindowId(GtkWidget* widget) {
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  return window ? std::to_string(gdk_x11_window_get_xid(window)) : std::string();
}
inline std::string XWindowId(wxTopLevelWindow* top) { return XWindowId(top->GetHandle()); }

// The size of X window `id` as the X server has it; {-1, -1} when it cannot be read.
inline wxSize XWindowSize(const std::string& id) {
  const std::optional<std::string> out = Xdotool({"getwindowgeometry", "--shell", id});
  wxSize size(-1, -1);
  if (!out) return size;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("WIDTH=", 0) == 0) size.x = std::atoi(line.c_str() + 6);
    if (line.rfind("HEIGHT=", 0) == 0) size.y = std::atoi(line.c_str() + 7);
  }
  return size;
}

// Gives `top` the keyboard (there is no window manager to do it) and waits until it knows.
inline bool FocusWindow(wxTopLevelWindow* top) {
  std::string id;
  if (!PumpUntil([&]() { return !(id = XWindowId(top)).empty() && top->IsShownOnScreen(); })) return false;
  if (!Xdotool({"windowfocus", "--sync", id})) return false;
  return PumpUntil([&]() { return top->IsActive(); });
}

// Clicks the middle of `control` with the pointer; a fresh display may drop a first click, so it
// clicks again (up to five times) until `done` holds.
inline bool ClickOn(wxWindow* control, const std::function<bool()>& done) {
  for (int attempt = 0; attempt < 5 && !done(); ++attempt) {
    const wxRect r = control->GetScreenRect();
    if (!Xdotool({"mousemove", "--sync", std::to_string(r.x + r.width / 2), std::to_string(r.y + r.height / 2),
                  "click", "1"}))
      return false;
    PumpUntil(done, std::chrono::seconds(10));
  }
  return done();
}

// The screen point of the middle of tab `index` of `book`, found by its hit test along the tab row.
inline std::optional<wxPoint> TabPoint(wxNotebook* book, int index) {
  const wxRect page = book->GetPage(0)->GetRect();
  for (int y = 2; y < std::max(page.y, 4); y += 2)
    for (int x = 0; x < book->GetClientSize().x; ++x)
      if (book->HitTest(wxPoint(x, y)) == index) {
        int right = x;
        while (book->HitTest(wxPoint(right + 1, y)) == index) ++right;
        return book->ClientToScreen(wxPoint((x + right) / 2, y));
      }
  return std::nullopt;
}

// GTK's complaints (its "Gtk-CRITICAL" and "Gtk-WARNING" lines) while it lives.
class GtkComplaints {
 public:
  GtkComplaints()
      : handler_(g_log_set_handler("Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), Record, this)) {}
  ~GtkComplaints() { g_log_remove_handler("Gtk", handler_); }
  GtkComplaints(const GtkComplaints&) = delete;
  GtkComplaints& operator=(const GtkComplaints&) = delete;
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  static void Record(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
    static_cast<GtkComplaints*>(self)->messages_.emplace_back(message ? message : "");
  }
  guint handler_;
  std::vector<std::string> messages_;
};

// The suite's question box on the screen (kestro/gui/question_box.h: wxWidgets' own message
// dialog), or null.
inline wxGenericMessageDialog* ShownMessageBox() {
  wxGenericMessageDialog* found = nullptr;
  for (wxWindow* top : wxTopLevelWindows) {
    auto* box = dynamic_cast<wxGenericMessageDialog*>(top);
    if (box && box->IsShown()) found = box;
  }
  return found;
}

// The text a question box shows, its lines as it breaks them.
inline std::string MessageBoxText(wxGenericMessageDialog* box) { return std::string(box->GetMessage().utf8_str()); }

}  // namespace kestro::test
