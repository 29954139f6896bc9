/*
 * Carries out what the document code asks of the user interface, so that code needs no windows of
 * its own. Questions and messages open modal boxes over the main window, and their toolkit results
 * are turned into the interface's own answers. Requests about models, filters and conversion go to
 * the application's current model, followed by a title refresh where the shown model or document
 * changes.
 */
#include "kestro/app/gui/document_host.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "kestro/app/gui/doc_dialogs.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/kvf_doc.h"
#include "kestro/app/gui/main_frame.h"
#include "kestro/app/gui/worker_dialog.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/app/text_format.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

namespace {

long IconStyle(IDocumentHost::Icon icon) {
  switch (icon) {
    case IDocumentHost::Icon::Information: return wxICON_INFORMATION;
    case IDocumentHost::Icon::Warning: return wxICON_WARNING;
    case IDocumentHost::Icon::Error: return wxICON_ERROR;
  }
  // Reached only by a value outside the enumerators, which is then shown as a warning.
  return wxICON_WARNING;
}

}  // namespace

// A main window that is not shown yet gives null, so boxes opened during startup stand alone
// instead of hanging on a hidden parent.
wxWindow* CDocumentHost::Parent() const {
  CMainFrame* main = app_.MainFrame();
  return main && main->IsShown() ? main : nullptr;
}

// Blocks until the progress dialog closes. The job's result comes from GetResult, while
// ShowModal's own value is ignored.
int CDocumentHost::RunWorker(WorkerRun run, unsigned captionId, const WorkerJob& job, const std::string* failure) {
  CWorkerProgressDlg dlg(Parent(), run, WxText(StringText(captionId)), job, failure);
  dlg.ShowModal();
  return dlg.GetResult();
}

void CDocumentHost::ClearUndo() { app_.UndoBuffer().Clear(); }

IDocumentHost::MergeAnswer CDocumentHost::AskMergeOrReplace() {
  CMergeDlg dlg(Parent());
  switch (dlg.ShowModal()) {
    case CMergeDlg::kMerge: return MergeAnswer::Merge;
    case CMergeDlg::kReplace: return MergeAnswer::Replace;
    default: return MergeAnswer::Cancel;
  }
}

bool CDocumentHost::AskRevert() {
  return gui::AskQuestion(Parent(), "Do you want to revert to the last saved version ?", "KestroEdit",
                         wxYES_NO | wxICON_QUESTION) == wxID_YES;
}

IDocumentHost::SaveAnswer CDocumentHost::AskSaveChanges(const std::string& title) {
  const int answer = gui::AskQuestion(Parent(), wxString::Format("Save changes to %s?", WxText(title)), "KestroEdit",
                                      wxYES_NO | wxCANCEL | wxICON_QUESTION);
  if (answer == wxID_YES) return SaveAnswer::Yes;
  if (answer == wxID_NO) return SaveAnswer::No;
  // Whatever is neither Yes nor No counts as Cancel, so dismissing the box never discards changes.
  return SaveAnswer::Cancel;
}

bool CDocumentHost::AskOkCancel(unsigned, const std::string& text) {
  return gui::AskQuestion(Parent(), WxText(text), "KestroEdit", wxOK | wxCANCEL | wxICON_WARNING) == wxID_OK;
}

bool CDocumentHost::AskYesNo(const std::string& text) {
  return AskYesNoBox(Parent(), WxText(text));
}

std::optional<IDocumentHost::FileChoice> CDocumentHost::AskSaveFile(const FileRequest& request) {
  wxString dir, name;
  if (!request.initialPath.empty()) {
    const wxFileName initial(ToolkitPath(request.initialPath));
    dir = initial.GetPath();
    name = initial.GetFullName();
  }
  int filterIndex = 0;
  // Goes round again only when the user declines to replace the file under its completed name;
  // each other path returns.
  for (;;) {
    wxFileDialog dlg(Parent(), WxText(request.title), dir, name, WxText(ToDialogWildcard(request.filter)),
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    dlg.SetFilterIndex(filterIndex);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    const std::string chosen = FileSystemPath(dlg.GetPath());
    FileChoice choice;
    // Kept apart from chosen, because the dialog's overwrite prompt has seen only the name before
    // the extension was completed.
    choice.path = WithDefaultExtension(chosen, request.defaultExtension);
    // The dialog counts filters from 0 and filterEntry from 1, so the third filter, index 2, gives
    // 3.
    choice.filterEntry = dlg.GetFilterIndex() + 1;
    // The dialog asked about the name it returned; the completed name is asked about here, and No
    // goes back to the dialog with the name as typed.
    if (!CompletedNameReplacesFile(chosen, choice.path) || AskReplaceFile(Parent(), choice.path)) return choice;
    // Folder, name and filter are carried over, since each round creates a new dialog that would
    // otherwise start from the first request.
    dir = dlg.GetDirectory();
    name = dlg.GetFilename();
    filterIndex = dlg.GetFilterIndex();
  }
}

void CDocumentHost::ShowMessage(unsigned, const std::string& text, Icon icon) {
  gui::AskQuestion(Parent(), WxText(text), "KestroEdit", wxOK | IconStyle(icon));
}

std::string CDocumentHost::OpenFilter() { return app_.Model().GetOpenFilter(); }

std::string CDocumentHost::OtherModelsFilter() { return app_.Model().GetOtherModelsFilter(); }

int CDocumentHost::ExportModelRow(int entry) { return app_.Model().GetExportModelRow(entry); }

void CDocumentHost::SetConversionTarget(int row) { app_.Model().SetConversionTarget(row); }

// Takes a table row, not a model id: the row is translated first, and the title is refreshed once
// the model has changed.
void CDocumentHost::SelectModelRow(int row) {
  CurrentModel& model = app_.Model();
  model.SelectModel(model.GetRowModelId(row));
  app_.RefreshTitle();
}

void CDocumentHost::UpdateDefaultType() {
  CurrentModel& model = app_.Model();
  // -1 means that the new-configuration dialog is shown at startup. That choice is kept; only an
  // already remembered family is replaced by the one of the current model.
  if (model.defaultType() != -1) model.SaveDefaultType(model.GetFamilyIndex(model.modelRow()));
}

bool CDocumentHost::OffersConversion() { return app_.Model().offerConversion(); }

void CDocumentHost::SetOfferConversion(bool on) { app_.Model().setOfferConversion(on); }

void CDocumentHost::CloseDocument(KVFDocument* document) {
  auto* doc = dynamic_cast<CKVFDoc*>(document);
  // A document that is not a CKVFDoc, a null one, or a missing document manager makes this do
  // nothing.
  if (!doc || !app_.DocManager()) return;
  // Clearing the modified flag first keeps the close from asking whether to save, so unsaved
  // changes are dropped; callers must have settled that question already.
  doc->Modify(false);
  app_.DocManager()->CloseDocument(doc, true);
}

void CDocumentHost::CurrentChanged() { app_.RefreshTitle(); }

}  // namespace kestro::app
