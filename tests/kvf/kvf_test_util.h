#pragma once
// Shared pieces of the KVF tests: a model host whose context answers the codecs' questions and
// records them, a fixed clock, and writing and reading through memory.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_model_context.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_codec.h"
#include "kestro/model/kvf_data.h"

namespace kestro::test {

// Rows of the device-model table used here.
enum ModelRow : int {
  kRowQuorin = 1,     // 0x20001
  kRowVelmar = 2,     // 0x60001
  kRowZandor = 3,     // 0x60301
  kRowGantor = 7,     // 0xB01
  kRowBrisel = 8,     // 0xA01
  kRowRedidur = 9,    // 1
  kRowFarvelOld = 11, // 0x80001
  kRowYondel = 12,    // 0x60201
};

class KvfContext : public FakeModelContext {
 public:
  using FakeModelContext::FakeModelContext;

  int TargetModelRow() const override { return target; }
  int FontCount() const override { return fonts; }
  CDovPanel* MacroTemplatePanel() const override { return macroTemplate; }
  bool MatchModelToFile(uint32_t formatId) override;
  void SetLoadModel(int32_t modelId) override;
  bool OffersConversion() const override { return offerConversion; }
  void OfferGreyConversion() override { ++conversionDialogs; }
  void ClearGreyPreview() override { ++previewClears; }

  int target = 0;
  int fonts = 8;
  CDovPanel* macroTemplate = nullptr;
  bool offerConversion = false;
  // MatchModelToFile makes the file's model current (the user answered "No" to the question).
  bool switchToFileModel = false;
  // Called with the new row when MatchModelToFile changes the current model (a host's open
  // configurations take the new model's format there).
  std::function<void(int row)> onModelChange;
  std::vector<uint32_t> matchedFormats;
  std::vector<int32_t> loadModels;
  int conversionDialogs = 0;
  int previewClears = 0;
};

// Installs the context, an open configuration's scope and a recording notifier.
class KvfHost {
 public:
  explicit KvfHost(int row);
  ~KvfHost();
  KvfHost(const KvfHost&) = delete;
  KvfHost& operator=(const KvfHost&) = delete;

  // Puts the groups into the scope (the open configuration).
  void Open(std::vector<CDovDevice*> home, std::vector<CDovDevice*> devices, std::vector<CDovDevice*> macros);

  KvfContext context;
  FakeScope scope;
  RecordingNotifier notifier;
};

// Owns groups made by a test or read from a file.
struct Groups {
  Groups() = default;
  Groups(Groups&&) = default;
  Groups& operator=(Groups&&) = default;
  ~Groups();
  std::vector<CDovDevice*> section[3];
  void Clear();
};

struct WriteOptions {
  uint32_t formatId = 0;         // 0: the container's default (the model's)
  uint32_t capability = 1;
  bool factoryDefault = false;
  bool writeProtected = false;
  bool homeWriteProtected = false;
  std::string version;
  uint8_t extraFlag = 0;
  KVFProgress progress;
};

inline WriteOptions WithCapability(uint32_t capability) {
  WriteOptions o;
  o.capability = capability;
  return o;
}

// Writes the scope's groups (sections in order) through a container into memory.
int WriteConfig(const KvfHost& host, const WriteOptions& options, std::vector<uint8_t>* out);

// The same, keeping each record's final bytes and offset by record list (0 bitmaps ... 10 macro
// groups).
struct Written {
  int result = -1;
  std::vector<uint8_t> bytes;
  std::vector<std::vector<uint8_t>> records[CKVFData::kRecordLists];
  std::vector<uint32_t> offsets[CKVFData::kRecordLists];
};
Written WriteInspect(const KvfHost& host, const WriteOptions& options);

struct ReadResult {
  int result = -1;
  Groups groups;
  bool factoryDefault = false, writeProtected = false, homeWriteProtected = false, fontsAvailable = true;
  std::string version;
  uint8_t extraFlag = 0;
  uint32_t fileFormatId = 0;
};
// Reads through the container.
ReadResult ReadConfig(const std::vector<uint8_t>& bytes, KVFProgress progress = nullptr);
// Reads through the codec of `formatId` directly.
ReadResult ReadWithCodec(uint32_t formatId, const std::vector<uint8_t>& bytes, KVFProgress progress = nullptr);

// Helpers for building configurations.
CDovActionList* NewList(std::vector<CDovAction*> actions, JumpTarget target = JumpTarget());
CDovIRCode* RawCode(const std::string& name, std::vector<uint16_t> words, uint16_t brand = 0,
                    uint16_t device = CDovIRCode::kNoDatabaseDevice, uint8_t function = 0,
                    uint8_t deviceType = 0);
// A device image record held as a configuration bitmap.
CDovBitmap* BitmapFrom(const std::vector<uint8_t>& record);

uint32_t BE32At(const std::vector<uint8_t>& bytes, size_t at);
uint16_t BE16At(const std::vector<uint8_t>& bytes, size_t at);
std::string HexDump(const std::vector<uint8_t>& bytes);

}  // namespace kestro::test
