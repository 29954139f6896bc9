#pragma once
// What a wxWidgets program does with a failed assertion of the toolkit (or its own): it writes the
// assertion to its error output, one line that begins "PROGRAM: wxWidgets assertion failed:", with
// the file, line, function, condition and message, and goes on. The toolkit's own box would offer
// "Stop", which ends the program at once, without the save question. Each program installs it first
// thing in its OnInit; the toolkit's log goes to the error output with it (toolkit_log.h).
//
// Tests only: with KESTRO_TEST_ASSERT set (not empty), the program fails a known assertion of the
// toolkit once its event loop runs (the width of an image that holds none is asked for).

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/string.h>
#include <wx/image.h>

#include <cstdio>
#include <cstdlib>

#include "kestro/gui/toolkit_log.h"

namespace kestro::gui {

constexpr const char* kTestAssertVariable = "KESTRO_TEST_ASSERT";

namespace assertion_detail {

inline wxString& ProgramName() {
  static wxString name = "program";
  return name;
}

inline void WriteAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                           const wxString& message) {
  // One write of the whole line: assertions of other threads do not mix into it.
  const wxString text = wxString::Format("%s: wxWidgets assertion failed: %s(%d): %s(): %s%s%s\n",
                                         ProgramName(), file, line, function, condition,
                                         message.empty() ? "" : ": ", message);
  const wxScopedCharBuffer bytes = text.utf8_str();
  std::fwrite(bytes.data(), 1, bytes.length(), stderr);
  std::fflush(stderr);
}

}  // namespace assertion_detail

// Installs the handler for the program `program` (its name at the start of each line).
inline void WriteAssertionsAndGoOn(const wxString& program) {
  assertion_detail::ProgramName() = program;
  wxSetAssertHandler(assertion_detail::WriteAssertion);
  WriteToolkitLogToErrorOutput(program);
  const char* test = std::getenv(kTestAssertVariable);
  if (test && *test && wxTheApp) {
    wxTheApp->CallAfter([] { (void)wxImage().GetWidth(); });
  }
}

}  // namespace kestro::gui
