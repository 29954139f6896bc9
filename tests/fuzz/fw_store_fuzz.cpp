// The configuration store must hold for any configuration file: the input is loaded as it stands
// and, a second time, made into a fresh image that passes the CRC test (marker, format id, size and
// CRC-16 filled in), so that the readers run on whatever records it holds. Every device, panel,
// frame, button, list, alias and timer reachable from the image is read, lists are played for a
// while on the virtual clock, and the accepted image is validated again. Then random sequences of
// edits (texts, names, lists, timers, device copies, new groups, new orders) run on the loaded
// image, followed by a code set applied to a device and the memory clean-up: the stored pair must
// match the image after every edit, and an image that the clean-up accepted loads again.
// Built once per firmware build (fuzz_fw_store colour, fuzz_fw_store_grey grey): the fresh image
// takes the build's format id and its records are read with the build's layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/rt_device.h"
#include "runtime/runtime_support.h"

using namespace kestro::firmware;

namespace {

constexpr uint32_t kMemoryKb = 64;

kestro::test::RuntimeFixture& Runtime() {
  static auto* fixture = new kestro::test::RuntimeFixture(kMemoryKb);
  return *fixture;
}

void ExerciseList(CKVFStore& store, CActionList* list) {
  if (!list) return;
  list->CountIRCodes();
  list->LeadsTo(1, 0);
  list->Rewind();
  while (CAction* action = list->NextAction()) {
    if (action->GetKind() == kActionTimer) {
      auto* timer = static_cast<CTimerAction*>(action);
      int32_t start = 0, stop = 0;
      timer->GetMinutesToAlarms(3, 700, &start, &stop);
      timer->ScheduleNextAlarm(true);
      timer->ScheduleNextAlarm(false);
    }
  }
  list->SetTryMode((list->GetCount() & 1) != 0);
  if (list->Play((list->GetCount() & 2) != 0)) Runtime().host.Advance(3000);
  CActionList::Stop(false);
  Runtime().host.Advance(600);
  (void)store;
}

void ExerciseWidgets(CKVFStore& store, CWidget* parent) {
  for (CWidget* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (c->IsButton()) {
      CActionList* list = store.ReadButtonActions(c->GetId());
      ExerciseList(store, list);
      delete list;
    } else {
      ExerciseWidgets(store, c);
    }
  }
}

void ExerciseStore(CKVFStore& store) {
  for (int section = 0; section < 3; ++section) {
    CItemList* list = store.GetDeviceList(section);
    if (!list) return;
    for (ListPosition pos = list->GetHeadPosition(); pos;) {
      auto* device = static_cast<CRtDevice*>(list->GetNext(pos));
      uint32_t record = device->GetRecordOffset();
      store.DeviceHasActions(device);
      CActionList* own = store.ReadDeviceActions(record);
      ExerciseList(store, own);
      delete own;
      for (int key = 0; key < 11; ++key) {
        CActionList* keys = store.ReadKeyActions(record, key, key == 3);
        ExerciseList(store, keys);
        delete keys;
        DeleteTextString(store.ReadKeyLabel(record, key));
      }
      for (ListPosition p = device->GetPanelHead(); p;) {
        uint32_t panel = device->GetNextPanelEntry(p, nullptr);
        for (bool skip : {false, true}) {
          bool any = false;
          CPlainPanel* page = store.ReadPanel(record, panel, skip, &any);
          if (page) ExerciseWidgets(store, page);
          delete page;
        }
      }
      device->GetNextPanel(true);
      device->GetPreviousPanel(false);
      device->GetCurrentPanelIndex(true);
    }
  }
  delete store.ReadHomeIcon();
  uint8_t channel = 0, extender = 0;
  store.ReadChannelSettings(store.GetHomeDevice(), &channel, &extender);
}

// The stored pair must describe the image after every edit.
void CheckPair(CKVFStore& store) {
  auto [size, sum] = kestro::test::StoredPair();
  if (size > store.GetMemorySize() || store.Checksum(0, size) != sum) std::abort();
}

void Edit(uint32_t seed) {
  kestro::test::RuntimeFixture& fw = Runtime();
  CKVFStore& store = fw.Store();
  std::mt19937 random(seed);
  for (int round = 0; round < 4; ++round) {
    store.BeginEdit(false);
    if (!store.IsEditOpen()) return;
    kestro::test::RandomEdits(store, random, 6);
    store.EndEdit(true, (random() & 1) != 0);
    CheckPair(store);
  }
  CItemList* devices = store.GetDeviceList(1);
  if (devices && !devices->IsEmpty()) {
    kestro::test::FakeCodeDatabase database;
    database.type = static_cast<uint8_t>(seed & 7);
    database.keys = {{static_cast<uint8_t>(seed >> 8), true}};
    fw.controller.database = &database;
    store.ApplyCodeSet(static_cast<CRtDevice*>(devices->GetAt(devices->GetHeadPosition())));
    fw.controller.database = nullptr;
    CheckPair(store);
  }
  store.CleanUp(nullptr, nullptr);
  auto [size, sum] = kestro::test::StoredPair();
  if (size != 0xFFFFFFFFu) {
    CheckPair(store);
    // The compacted image is read again from scratch.
    if (fw.Load() == 0) ExerciseStore(fw.Store());
  }
}

void Load(const std::vector<uint8_t>& file, uint32_t seed) {
  kestro::test::RuntimeFixture& fw = Runtime();
  fw.WriteConfig(file);
  RequestConfigurationFileLoad();
  if (fw.Load() == 0) {
    ExerciseStore(fw.Store());
    // The accepted image in memory is validated against its pair.
    if (fw.Load() == 0) {
      ExerciseStore(fw.Store());
      Edit(seed);
    }
  }
  fw.DropStore();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMemoryKb * 1024 + 16) return 0;
  std::vector<uint8_t> file(data, data + size);
  uint32_t seed = 0;
  for (size_t i = 0; i < size; ++i) seed = seed * 31 + data[i];
  Load(file, seed);

  // The same bytes as a fresh image of the build's format that passes the CRC test.
  if (file.size() < 64) file.resize(64, 0);
  if (file.size() > kMemoryKb * 1024 - 2) file.resize(kMemoryKb * 1024 - 2);
  if (file.size() & 1) file.pop_back();
  file[32] = 'K';
  file[33] = 'V';
  file[34] = 'F';
  file[35] = 0;
  kestro::WriteBE32(&file[36], kStoreLayout.formatId);
  kestro::WriteBE32(&file[40], static_cast<uint32_t>(file.size()));
  kestro::AppendBE16(file, kestro::Crc16(file.data(), file.size()));
  Load(file, seed);
  return 0;
}
