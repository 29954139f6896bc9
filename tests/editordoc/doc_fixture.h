#pragma once
// A document host that answers the document's questions from a script and runs its worker jobs on a
// thread of their own, as the progress dialog does; and a document whose title, modified flag and
// views are plain members.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kestro/app/kvf_document.h"
#include "kestro/app/kvf_tree.h"
#include "kestro/model/undo_buffer.h"
#include "kvf/kvf_rich.h"
#include "kvf/kvf_test_util.h"
#include "support/test_support.h"

namespace kestro::test {

using app::IDocumentHost;
using app::KVFDocument;
using app::WorkerRun;

class TestDocument : public KVFDocument {
 public:
  TestDocument() { ++alive; }
  ~TestDocument() override { --alive; }
  bool IsModifiedFlag() const override { return modified; }
  void SetModifiedFlag(bool on) override { modified = on; }
  std::string GetTitleText() const override { return title; }
  void SetTitleText(const std::string& text) override {
    title = text;
    ++titleSets;
  }
  // Hints are recorded and, with a tree set, passed on to it as the tree view does.
  void UpdateViews(int hint, void* object) override {
    hints.push_back(hint);
    if (tree) tree->OnUpdate(hint, object);
  }
  // The rich golden files were written with a scope that never takes the home panels for automatic
  // device aliases (their button alias into the home group is written). With this set, documents
  // answer as that scope did; otherwise by their own rule.
  bool UsesAutoDeviceAliases() const override {
    return aliasesAsWritten ? false : KVFDocument::UsesAutoDeviceAliases();
  }
  static bool aliasesAsWritten;

  bool modified = false;
  std::string title;
  int titleSets = 0;
  std::vector<int> hints;
  app::KVFTreeController* tree = nullptr;
  static int alive;
};

class FakeDocumentHost : public IDocumentHost {
 public:
  explicit FakeDocumentHost(KvfContext& context) : context_(context) { KVFDocument::SetHost(this); }
  ~FakeDocumentHost() override { KVFDocument::SetHost(nullptr); }

  struct Run {
    WorkerRun run;
    unsigned caption;
    int result;
    std::vector<int> progress;
    app::WorkerReport report;
  };

  int RunWorker(WorkerRun run, unsigned captionId, const app::WorkerJob& job, const std::string* failure) override;
  MergeAnswer AskMergeOrReplace() override {
    ++mergeQuestions;
    return mergeAnswer;
  }
  bool AskRevert() override {
    ++revertQuestions;
    return revertAnswer;
  }
  SaveAnswer AskSaveChanges(const std::string& title) override {
    saveQuestions.push_back(title);
    return saveAnswer;
  }
  bool AskOkCancel(unsigned id, const std::string& text) override {
    okCancel.push_back({id, text});
    return okAnswer;
  }
  bool AskYesNo(const std::string& text) override {
    yesNo.push_back(text);
    return yesNoAnswer;
  }
  std::optional<FileChoice> AskSaveFile(const FileRequest& request) override {
    fileRequests.push_back(request);
    if (fileAnswers.empty()) return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  void ShowMessage(unsigned id, const std::string& text, Icon icon) override {
    messages.push_back({id, text, icon});
  }
  std::string OpenFilter() override { return "Open filter (*.kvf)|*.kvf||"; }
  std::string OtherModelsFilter() override { return "Other filter (*.kvf)|*.kvf||"; }
  int ExportModelRow(int entry) override { return entry >= 1 && entry <= static_cast<int>(exportRows.size()) ? exportRows[entry - 1] : 0; }
  void SetConversionTarget(int row) override;
  void SelectModelRow(int row) override;
  // The open configuration takes the format of the current model, as the editor's model change
  // gives it (a document whose file is being read is not open yet).
  void ApplyCurrentFormat();
  void UpdateDefaultType() override { ++defaultTypeUpdates; }
  bool OffersConversion() override { return offer; }
  void SetOfferConversion(bool on) override {
    offer = on;
    offerLog.push_back(on);
  }
  void ClearUndo() override {
    ++undoClears;
    if (undo) undo->Clear();
  }
  void CloseDocument(KVFDocument* document) override {
    ++closes;
    closedModifiedFlags.push_back(static_cast<TestDocument*>(document)->modified);
    delete document;
  }
  void CurrentChanged() override { ++currentChanges; }

  // Every message shown, by the host directly or as a worker report.
  struct Message {
    unsigned id;
    std::string text;
    Icon icon;
  };
  std::vector<std::string> MessageTexts() const;

  // Scripted answers.
  MergeAnswer mergeAnswer = MergeAnswer::Cancel;
  bool revertAnswer = false;
  SaveAnswer saveAnswer = SaveAnswer::Cancel;
  bool okAnswer = false;
  bool yesNoAnswer = true;
  std::deque<FileChoice> fileAnswers;
  std::vector<int> exportRows;
  // The worker's progress callback requests a cancel once it has seen this many values.
  int cancelAfterProgressCalls = -1;
  // ... or once it sees this value.
  int cancelAtValue = -1;
  bool offer = true;
  // The buffer ClearUndo empties, when set.
  CUndoBuffer* undo = nullptr;

  // What happened.
  int mergeQuestions = 0, revertQuestions = 0, defaultTypeUpdates = 0, undoClears = 0, closes = 0,
      currentChanges = 0;
  std::vector<std::string> saveQuestions;
  std::vector<std::pair<unsigned, std::string>> okCancel;
  std::vector<std::string> yesNo;
  std::vector<FileRequest> fileRequests;
  std::vector<Message> messages;
  std::vector<Run> runs;
  std::vector<bool> offerLog;
  std::vector<int> targets;
  // Called after each SetConversionTarget with its row.
  std::function<void(int row)> onTarget;
  // Called as each worker job ends: its thread is through, RunWorker has not returned yet.
  std::function<void()> onWorkerEnd;
  std::vector<bool> closedModifiedFlags;

 private:
  KvfContext& context_;
};

// One test's world: the model host of a row, the document host, and the application's macro template
// panel, the one the golden files carry (a new configuration is written with it; a configuration
// read from a file writes back the file's own).
class DocWorld {
 public:
  // `macroTemplate`: the rich configuration's macro template panel is written into every file.
  explicit DocWorld(int row, bool macroTemplate = true);
  ~DocWorld();

  // A new document opened from `path`; nullptr (deleted) when the open failed.
  TestDocument* Open(const std::string& path);
  // A new, empty configuration (current).
  TestDocument* New();

  KvfHost model;
  FakeDocumentHost host;
  RichConfig rich;
  TempDir dir;
};

// Copies a golden file into the world's folder.
std::string CopyFixture(const DocWorld& world, const std::string& name, const std::string& as = "");

}  // namespace kestro::test
