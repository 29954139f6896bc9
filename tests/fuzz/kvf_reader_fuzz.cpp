// Configuration files come from users, remotes and other programs. The reader must answer every
// input with a result code: no crash, hang, overrun or leak. Each input is read through the
// container by a grey and a colour model, and through every codec directly; a file that reads is
// written again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fakes/fake_model_context.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/kvf_codec.h"
#include "kestro/model/kvf_data.h"

namespace {

using namespace kestro;

class FuzzContext : public test::FakeModelContext {
 public:
  using FakeModelContext::FakeModelContext;
  int FontCount() const override { return 6; }
  bool MatchModelToFile(uint32_t formatId) override {
    SetReadingModelRow(ModelTable().FindModelRowByFormatId(formatId));
    return true;
  }
  void SetLoadModel(int32_t) override { SetReadingModelRow(0); }
};

// Takes the groups out of a container that has read a file and writes them again.
void TakeAndRewrite(CKVFData& read, uint32_t formatId, test::FakeScope& scope) {
  std::vector<std::unique_ptr<CDovDevice>> owned;
  std::vector<CDovDevice*>* sections[3] = {&scope.home, &scope.devices, &scope.macros};
  for (int s = 0; s < 3; ++s) {
    sections[s]->clear();
    read.ResetSection(s);
    while (CDovDevice* g = read.GetNextGroup(s)) {
      owned.emplace_back(g);
      sections[s]->push_back(g);
    }
  }
  CKVFData write;
  write.SetFormatId(formatId);
  for (int s = 0; s < 3; ++s) {
    for (CDovDevice* g : *sections[s]) write.AddGroup(s, g);
  }
  CMemoryStream out;
  (void)write.Write(out);
  for (auto* section : sections) section->clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::FakeScope scope;
  test::RecordingNotifier notifier;
  for (int row : {1, 3}) {  // a grey and a colour model
    FuzzContext context(row);
    SetModelHost(&context, &notifier);
    SetConfigurationScope(&scope);
    {
      CKVFData container;
      CMemoryStream stream(data, size);
      if (container.Read(stream) == kKVFOk) TakeAndRewrite(container, container.GetFileFormatId(), scope);
    }
    for (uint32_t formatId : {0x20001u, 0xA01u, 0xB01u, 0x60001u, 0x60201u, 0x60301u}) {
      CKVFData container;
      CMemoryStream stream(data, size);
      std::unique_ptr<CKVFCodec> codec = CKVFCodec::Create(formatId, container);
      if (codec->Read(stream) == kKVFOk) TakeAndRewrite(container, formatId, scope);
    }
    SetConfigurationScope(nullptr);
    SetModelHost(nullptr, nullptr);
  }
  return 0;
}
