// Shows the text given in a message box as the editor shows a warning (the suite's question box,
// titled "KestroEdit", OK only, the warning sign) and ends once it is answered: the box a script
// compares the editor's boxes with, pixel for pixel, drawn from its text.
//   kestro-ir-message TEXT
#include <wx/app.h>
#include <wx/msgdlg.h>

#include "kestro/gui/question_box.h"

namespace {

class MessageApp : public wxApp {
 public:
  bool OnInit() override {
    kestro::gui::AskQuestion(nullptr, argc > 1 ? wxString::FromUTF8(argv[1].utf8_str()) : wxString(), "KestroEdit",
                             wxOK | wxICON_WARNING);
    return false;  // answered: the program ends
  }
};

}  // namespace

wxIMPLEMENT_APP(MessageApp);
