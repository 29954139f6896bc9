#pragma once
// Where the toolkit's own log messages go in a wxWidgets program: to its error output, one line each
// that begins "PROGRAM: ", never into the toolkit's log box (a window titled "... Error" with a
// Details list and a Save button that a user cannot make sense of). What a user must know is told
// through the suite's question box (question_box.h) by the code that met it.

#include <wx/log.h>
#include <wx/string.h>

#include <cstdio>

namespace kestro::gui {

class ErrorOutputLog : public wxLog {
 public:
  explicit ErrorOutputLog(const wxString& program) : program_(program) {}

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
    // A status bar's text, debugging and progress are nothing the output needs.
    if (level == wxLOG_Status || level >= wxLOG_Debug) return;
    const char* kind = level <= wxLOG_Error ? "error" : level == wxLOG_Warning ? "warning" : "message";
    // One write of the whole line: messages of other threads do not mix into it.
    const wxString text = wxString::Format("%s: toolkit %s: %s\n", program_, kind, message);
    const wxScopedCharBuffer bytes = text.utf8_str();
    std::fwrite(bytes.data(), 1, bytes.length(), stderr);
    std::fflush(stderr);
  }

 private:
  wxString program_;
};

// Sends the toolkit's log of the program `program` to the error output from now on.
inline void WriteToolkitLogToErrorOutput(const wxString& program) {
  delete wxLog::SetActiveTarget(new ErrorOutputLog(program));
}

}  // namespace kestro::gui
