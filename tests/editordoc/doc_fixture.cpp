/*
 * Carries out the scripted document host and the world each document test runs in. RunWorker runs
 * a job on a second thread, waits for it, and keeps the outcome as a run and, if there is
 * something to tell, as a message. DocWorld sets state shared by the whole program, such as the
 * write clock and the alias switch, and its destructor resets it, so two worlds must not overlap.
 * Documents still open at the end are deleted with the world.
 */
#include "editordoc/doc_fixture.h"

#include <gtest/gtest.h>

namespace kestro::test {

int TestDocument::alive = 0;
bool TestDocument::aliasesAsWritten = false;

int FakeDocumentHost::RunWorker(WorkerRun run, unsigned captionId, const app::WorkerJob& job,
                                const std::string* failure) {
  Run r{run, captionId, 0, {}, {}};
  app::WorkerStatus status;
  // The job runs on a thread of its own, as under the progress dialog. The dialog's Cancel only sets
  // a word that the progress callback reads; here it is set once enough values were seen.
  std::thread worker([&]() {
    app::RunWorkerJob(status, job, [&](int value) {
      r.progress.push_back(value);
      if ((cancelAfterProgressCalls >= 0 && static_cast<int>(r.progress.size()) >= cancelAfterProgressCalls) ||
          value == cancelAtValue)
        status.cancelRequested = true;
    });
  });
  // The worker fills r.progress without a lock, so nothing here may read it before the join.
  worker.join();
  // Runs before the result is read and reported, so a test can change things at that point.
  if (onWorkerEnd) onWorkerEnd();
  r.result = status.result.load();
  r.report = app::DescribeWorkerResult(run, r.result, failure ? *failure : std::string());
  if (!r.report.text.empty() || r.report.tooLarge) {
    messages.push_back({r.report.stringId, r.report.tooLarge ? "too large" : r.report.text, Icon::Warning});
  }
  runs.push_back(r);
  return r.result;
}

void FakeDocumentHost::SetConversionTarget(int row) {
  targets.push_back(row);
  // A row outside 1 to count - 1 is stored as 0, while `targets` keeps it as asked.
  context_.target = row > 0 && row < context_.ModelTable().GetModelCount() ? row : 0;
  const DeviceModelInfo& model = context_.TargetOrCurrentModel();
  if (KVFDocument* doc = KVFDocument::GetCurrentDocument()) doc->SetFormat(model.formatId, model.capabilities);
  if (onTarget) onTarget(row);
}

void FakeDocumentHost::SelectModelRow(int row) {
  context_.SetModelRow(row);
  ApplyCurrentFormat();
}

void FakeDocumentHost::ApplyCurrentFormat() {
  const DeviceModelInfo& model = context_.CurrentModel();
  if (KVFDocument* doc = KVFDocument::GetCurrentDocument()) doc->SetFormat(model.formatId, model.capabilities);
}

std::vector<std::string> FakeDocumentHost::MessageTexts() const {
  std::vector<std::string> texts;
  for (const auto& m : messages) texts.push_back(m.text);
  return texts;
}

// The host keeps a reference to the model's context, so model has to stay declared ahead of host.
DocWorld::DocWorld(int row, bool macroTemplate) : model(row), host(model.context) {
  BuildRich(model, model.context.CurrentModel().formatId, &rich);
  model.Open({}, {}, {});
  model.context.onModelChange = [this](int) { host.ApplyCurrentFormat(); };
  if (!macroTemplate) model.context.macroTemplate = nullptr;
  model.context.SetMemoryLimit(1404 * 1024);
  KVFDocument::SetWriteClock(FixedTime);
  TestDocument::aliasesAsWritten = false;
}

// Documents are deleted in the body, while the model and the host, destroyed after it, still
// exist.
DocWorld::~DocWorld() {
  while (KVFDocument* doc = KVFDocument::GetCurrentDocument()) delete doc;
  KVFDocument::SetWriteClock(nullptr);
  TestDocument::aliasesAsWritten = false;
}

TestDocument* DocWorld::Open(const std::string& path) {
  auto* doc = new TestDocument;
  if (!doc->OnOpenDocument(path)) {
    delete doc;
    return nullptr;
  }
  return doc;
}

TestDocument* DocWorld::New() {
  auto* doc = new TestDocument;
  doc->OnNewDocument();
  return doc;
}

// Tests save over the copy, which leaves the golden file untouched.
std::string CopyFixture(const DocWorld& world, const std::string& name, const std::string& as) {
  const std::string path = world.dir.File(as.empty() ? name : as);
  WriteFileBytes(path, ReadFileBytes(Fixture("kvf/" + name)));
  return path;
}

}  // namespace kestro::test
