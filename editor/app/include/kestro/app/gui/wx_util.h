#pragma once
// Small helpers between the editor's own types and wxWidgets.

#include <wx/app.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/msgdlg.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <functional>
#include <future>
#include <string>

#include "kestro/app/palette.h"
#include "kestro/app/replace_file.h"
#include "kestro/gui/file_names.h"
#include "kestro/gui/question_box.h"

namespace kestro::app {

// A 0x00BBGGRR colour (the 0x02 palette flag of the greys ignored).
inline wxColour ToWx(uint32_t colour) { return wxColour(RedOf(colour), GreenOf(colour), BlueOf(colour)); }
inline uint32_t FromWx(const wxColour& c) { return Rgb(c.Red(), c.Green(), c.Blue()); }
inline wxRect ToWx(const Rect& r) { return wxRect(r.left, r.top, r.Width(), r.Height()); }
inline Rect FromWx(const wxRect& r) { return Rect{r.x, r.y, r.x + r.width, r.y + r.height}; }
// Texts of the program are UTF-8. A text that is not (one that names a file whose name is other
// bytes) shows as the toolkit shows file names.
inline wxString WxText(const std::string& s) {
  const wxString text = wxString::FromUTF8(s.c_str());
  return text.empty() && !s.empty() ? gui::ToolkitPath(s) : text;
}
inline std::string StdText(const wxString& s) { return std::string(s.utf8_str()); }
// Paths between the toolkit and the file system: never StdText and WxText (see kestro/gui/file_names.h).
using gui::FileSystemPath;
using gui::ToolkitPath;

// The editor's question of Yes and No ("KestroEdit", in the suite's question box): true for Yes.
// Only its buttons answer it: Escape and its close box leave it up.
bool AskYesNoBox(wxWindow* parent, const wxString& text);

// The replace question (ReplaceQuestion) for `path` in the editor's Yes/No box: true for Yes.
inline bool AskReplaceFile(wxWindow* parent, const std::string& path) {
  return AskYesNoBox(parent, WxText(ReplaceQuestion(path)));
}

// Runs `fn` on the GUI thread and returns its result. On the GUI thread it runs at once; from a
// worker it is posted to the GUI thread, and the worker waits for it. The GUI thread must not be
// waiting for that worker meanwhile (a modal progress loop that polls is fine).
template <typename T>
T CallOnGuiThread(std::function<T()> fn) {
  if (wxIsMainThread() || !wxTheApp) return fn();
  std::promise<T> promise;
  std::future<T> result = promise.get_future();
  wxTheApp->CallAfter([&promise, &fn]() { promise.set_value(fn()); });
  return result.get();
}

inline void CallOnGuiThread(std::function<void()> fn) {
  CallOnGuiThread<int>([&fn]() {
    fn();
    return 0;
  });
}

}  // namespace kestro::app
