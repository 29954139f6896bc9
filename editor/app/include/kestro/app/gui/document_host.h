#pragma once
// What the configuration documents ask of the running editor: the worker dialog, the merge, revert
// and save questions, file dialogs, messages, and the current model's filters, conversion target and
// default type.

#include <wx/window.h>

#include "kestro/app/kvf_document.h"

namespace kestro::app {

class CEditorApp;

class CDocumentHost : public IDocumentHost {
 public:
  explicit CDocumentHost(CEditorApp& app) : app_(app) {}

  int RunWorker(WorkerRun run, unsigned captionId, const WorkerJob& job, const std::string* failure) override;
  MergeAnswer AskMergeOrReplace() override;
  bool AskRevert() override;
  SaveAnswer AskSaveChanges(const std::string& title) override;
  bool AskOkCancel(unsigned stringId, const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  std::optional<FileChoice> AskSaveFile(const FileRequest& request) override;
  void ShowMessage(unsigned stringId, const std::string& text, Icon icon) override;
  std::string OpenFilter() override;
  std::string OtherModelsFilter() override;
  int ExportModelRow(int entry) override;
  void SetConversionTarget(int row) override;
  void SelectModelRow(int row) override;
  void UpdateDefaultType() override;
  bool OffersConversion() override;
  void SetOfferConversion(bool on) override;
  void ClearUndo() override;
  void CloseDocument(KVFDocument* document) override;
  void CurrentChanged() override;

 private:
  // The window the questions belong to: the main window once it is shown.
  wxWindow* Parent() const;
  CEditorApp& app_;
};

}  // namespace kestro::app
