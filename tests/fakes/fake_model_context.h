#pragma once
// Fakes of the model's host interfaces: a settable current model, fixed palette answers, recorded
// messages and a settable configuration scope.

#include <string>
#include <vector>

#include "kestro/model/kvf_format.h"
#include "kestro/model/model_context.h"

namespace kestro::test {

// The date and time the KVF fixtures were written (2024-05-06 07:08:09): the clock of tests that
// compare written files with them.
KVFDateTime FixedTime();

class FakeModelContext : public IModelContext {
 public:
  explicit FakeModelContext(int modelRow = 3) : row_(modelRow) {}

  const CDeviceModelTable& ModelTable() const override { return table_; }
  int CurrentModelRow() const override { return row_; }
  int ReadingModelRow() const override { return readingRow_; }
  int ColorToIndex(uint32_t rgb) const override;
  int PaletteIndexToGrey(int index) const override;
  int GreyLevelColour(int level) const override;
  int TargetModelRow() const override { return targetRow_; }
  bool IsDeveloper() const override { return developer_; }
  uint32_t MemoryLimit() const override { return memoryLimit_; }

  void SetModelRow(int row) { row_ = row; }
  void SetReadingModelRow(int row) { readingRow_ = row; }
  void SetTargetModelRow(int row) { targetRow_ = row; }
  void SetDeveloper(bool on) { developer_ = on; }
  // The conversion dialog shows its sample.
  bool ShowsGreyPreview() const override { return greyPreview; }
  bool greyPreview = false;
  void SetMemoryLimit(uint32_t bytes) { memoryLimit_ = bytes; }

 private:
  CDeviceModelTable table_;
  int row_;
  int readingRow_ = -1;
  int targetRow_ = 0;
  bool developer_ = false;
  uint32_t memoryLimit_ = 1024 * 1024;
};

class FakeScope : public IConfigurationScope {
 public:
  std::vector<CDovDevice*> HomeGroups() const override { return home; }
  std::vector<CDovDevice*> Devices() const override { return devices; }
  std::vector<CDovDevice*> MacroGroups() const override { return macros; }
  bool UsesAutoDeviceAliases() const override { return autoDeviceAliases; }
  void MarkModified() override { ++modifiedCount; }
  std::vector<CDovDevice*> home, devices, macros;
  bool autoDeviceAliases = false;
  int modifiedCount = 0;
};

class RecordingNotifier : public IModelNotifier {
 public:
  struct Message {
    unsigned id;
    std::string text;
    Icon icon;
  };
  void ShowMessage(unsigned stringId, const std::string& text, Icon icon) override {
    messages.push_back({stringId, text, icon});
  }
  std::vector<Message> messages;
};

// Installs a fake context, notifier and (optionally) an open configuration's scope as the model's
// host for the life of the object, and removes them afterwards.
class FakeModelHost {
 public:
  explicit FakeModelHost(int modelRow = 3, bool configurationOpen = true) : context(modelRow) {
    SetModelHost(&context, &notifier);
    SetConfigurationScope(configurationOpen ? &scope : nullptr);
  }
  ~FakeModelHost() {
    SetConfigurationScope(nullptr);
    SetModelHost(nullptr, nullptr);
  }
  FakeModelHost(const FakeModelHost&) = delete;
  FakeModelHost& operator=(const FakeModelHost&) = delete;

  FakeModelContext context;
  FakeScope scope;
  RecordingNotifier notifier;
};

}  // namespace kestro::test
