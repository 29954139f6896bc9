/*
 * Gives KVF tests a way to write a configuration to memory and read it back without files or a
 * real clock. A KvfHost installs the model context and scope, Open fills the scope, and
 * WriteConfig or WriteInspect passes its groups through a CKVFData. Reading goes through the
 * container or straight through one codec, and both paths end in Collect, which moves the outcome
 * into a ReadResult that owns the groups.
 */
#include "kvf/kvf_test_util.h"

#include <cstdio>

#include "kestro/common/bytes.h"

namespace kestro::test {

// Records the id before the lookup, so unknown formats appear in matchedFormats too. The answer is
// true whether or not a row was found; only a positive row that differs from the current one can
// switch the model.
bool KvfContext::MatchModelToFile(uint32_t formatId) {
  matchedFormats.push_back(formatId);
  const int row = ModelTable().FindModelRowByFormatId(formatId);
  SetReadingModelRow(row);
  if (switchToFileModel && row > 0 && row != CurrentModelRow()) {
    SetModelRow(row);
    // Runs after SetModelRow, so the callback already sees the new model as current.
    if (onModelChange) onModelChange(row);
  }
  return true;
}

void KvfContext::SetLoadModel(int32_t modelId) {
  loadModels.push_back(modelId);
  // Id 0 skips the lookup and means row 0; an id with no row gives a negative result, which the
  // next line also turns into 0.
  const int row = modelId == 0 ? 0 : ModelTable().FindModelRowById(modelId);
  SetReadingModelRow(row < 0 ? 0 : row);
}

KvfHost::KvfHost(int row) : context(row) {
  SetModelHost(&context, &notifier);
  SetConfigurationScope(&scope);
}

// Uninstalls the pointers before the members they refer to are destroyed.
KvfHost::~KvfHost() {
  SetConfigurationScope(nullptr);
  SetModelHost(nullptr, nullptr);
}

void KvfHost::Open(std::vector<CDovDevice*> home, std::vector<CDovDevice*> devices,
                   std::vector<CDovDevice*> macros) {
  scope.home = std::move(home);
  scope.devices = std::move(devices);
  scope.macros = std::move(macros);
}


Groups::~Groups() { Clear(); }

// Emptying each vector after its deletes lets the destructor run after an explicit Clear without
// freeing a group twice.
void Groups::Clear() {
  for (auto& s : section) {
    for (CDovDevice* g : s) delete g;
    s.clear();
  }
}

namespace {

int WriteWith(CKVFData& data, const KvfHost& host, const WriteOptions& options, std::vector<uint8_t>* out) {
  if (options.formatId) data.SetFormatId(options.formatId);
  data.SetCapability(options.capability);
  // With a fixed time, the moment of writing cannot make the bytes differ between runs.
  data.SetClock(FixedTime);
  if (options.progress) data.SetProgressCallback(options.progress);
  // The array index is the section number given to AddGroup: 0 home, 1 devices, 2 macros. Collect
  // reads back with the same numbering.
  const std::vector<CDovDevice*>* sections[3] = {&host.scope.home, &host.scope.devices, &host.scope.macros};
  for (int s = 0; s < 3; ++s) {
    for (CDovDevice* g : *sections[s]) data.AddGroup(s, g);
  }
  data.SetFactoryDefault(options.factoryDefault);
  data.SetWriteProtected(options.writeProtected);
  data.SetHomePanelsWriteProtected(options.homeWriteProtected);
  data.SetVersionString(options.version);
  data.SetExtraFlag(options.extraFlag);
  CMemoryStream stream;
  // The bytes are handed over whatever the result, so callers must check it before relying on
  // them.
  const int result = data.Write(stream);
  *out = stream.TakeBytes();
  return result;
}

}  // namespace

int WriteConfig(const KvfHost& host, const WriteOptions& options, std::vector<uint8_t>* out) {
  CKVFData data;
  return WriteWith(data, host, options, out);
}

// Keeps the container in scope after the write so its records can be copied out. Entry i of
// records[list] and of offsets[list] describe the same record.
Written WriteInspect(const KvfHost& host, const WriteOptions& options) {
  Written w;
  CKVFData data;
  w.result = WriteWith(data, host, options, &w.bytes);
  for (int list = 0; list < CKVFData::kRecordLists; ++list) {
    for (const auto& record : data.GetRecords(list)) {
      w.records[list].push_back(record->GetData());
      w.offsets[list].push_back(record->GetOffset());
    }
  }
  return w;
}

namespace {

// Called after failed reads as well; whatever groups the container yields are then deleted by
// r->groups.
void Collect(CKVFData& data, ReadResult* r) {
  for (int s = 0; s < 3; ++s) {
    data.ResetSection(s);
    while (CDovDevice* g = data.GetNextGroup(s)) r->groups.section[s].push_back(g);
  }
  r->factoryDefault = data.IsFactoryDefault();
  r->writeProtected = data.IsWriteProtected();
  r->homeWriteProtected = data.AreHomePanelsWriteProtected();
  r->fontsAvailable = data.AreFontsAvailable();
  r->version = data.GetVersionString();
  r->extraFlag = data.GetExtraFlag();
  r->fileFormatId = data.GetFileFormatId();
}

}  // namespace

ReadResult ReadConfig(const std::vector<uint8_t>& bytes, KVFProgress progress) {
  ReadResult r;
  CKVFData data;
  if (progress) data.SetProgressCallback(progress);
  CMemoryStream stream(bytes.data(), bytes.size());
  r.result = data.Read(stream);
  Collect(data, &r);
  return r;
}

ReadResult ReadWithCodec(uint32_t formatId, const std::vector<uint8_t>& bytes, KVFProgress progress) {
  ReadResult r;
  CKVFData data;
  if (progress) data.SetProgressCallback(progress);
  CMemoryStream stream(bytes.data(), bytes.size());
  std::unique_ptr<CKVFCodec> codec = CKVFCodec::Create(formatId, data);
  // No codec for the format gives -1, the same value an unfilled ReadResult holds.
  r.result = codec ? codec->Read(stream) : -1;
  Collect(data, &r);
  return r;
}

CDovActionList* NewList(std::vector<CDovAction*> actions, JumpTarget target) {
  auto* list = new CDovActionList();
  for (CDovAction* a : actions) list->Insert(a);
  list->SetJumpTarget(target);
  return list;
}

CDovIRCode* RawCode(const std::string& name, std::vector<uint16_t> words, uint16_t brand, uint16_t device,
                    uint8_t function, uint8_t deviceType) {
  std::vector<uint8_t> bytes(CDovIRCode::kCodeBytes, 0);
  // Word i fills bytes 2i and 2i+1, high byte first: {0, 38} becomes 00 00 00 26. Unset bytes stay
  // zero, and words beyond kCodeBytes are dropped.
  for (size_t i = 0; i < words.size() && 2 * i + 1 < bytes.size(); ++i) WriteBE16(&bytes[2 * i], words[i]);
  return new CDovIRCode(bytes.data(), name, true, brand, device, function, deviceType);
}

CDovBitmap* BitmapFrom(const std::vector<uint8_t>& record) { return new CDovBitmap(record.data(), record.size()); }

// Reads four bytes, so at + 4 must not exceed bytes.size(); BE16At needs two.
uint32_t BE32At(const std::vector<uint8_t>& bytes, size_t at) { return ReadBE32(bytes.data() + at); }
uint16_t BE16At(const std::vector<uint8_t>& bytes, size_t at) { return ReadBE16(bytes.data() + at); }

std::string HexDump(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[32];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Starts a row every 16 bytes: 17 bytes give rows 0000: and 0010:, with no newline at the end.
    // Empty input gives an empty string.
    if (i % 16 == 0) {
      std::snprintf(buf, sizeof buf, "%s%04zx:", i ? "\n" : "", i);
      out += buf;
    }
    std::snprintf(buf, sizeof buf, " %02x", bytes[i]);
    out += buf;
  }
  return out;
}

}  // namespace kestro::test
