/*
 * Builds configuration images record by record, runs a store on them on the headless test host and
 * applies random edits to that store. The builder appends records to a byte buffer and returns
 * their offsets, so a record is made after the ones it refers to or patched later; finishing adds
 * size and checksum. The fixture keeps one store at a time on its system object and gives it a
 * file in its temporary folder. The file is written before loading, and random edits need an open
 * edit.
 */
#include "runtime/runtime_support.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/hardware.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/rt_device.h"

namespace kestro::test {

using namespace kestro::firmware;

RuntimeSystem::RuntimeSystem() {
  for (int i = 0; i < CDeviceFont::GetCount(); ++i) fonts.push_back(new CDeviceFont(i));
}

RuntimeSystem::~RuntimeSystem() {
  // The fonts belong to this object; the store and the controller do not, and the fixture takes
  // care of both.
  for (CDeviceFont* f : fonts) delete f;
}

RuntimeFixture::RuntimeFixture(uint32_t memoryKb) {
  host.Settings().SetDword(TestHost::kSettingsKey, "universal_size", memoryKb);
  if (firmware::BuildTraits::kGrey) {
    // The grey build reads its memory size from its profile file.
    std::vector<uint8_t> profile;
    // The present profile is read first and the section goes behind it, so the settings already in
    // the file survive.
    platform::ReadWholeFile(host.GreyProfilePath(), &profile);
    const std::string kvf = "[kvf]\nuniversal_size=" + std::to_string(memoryKb) + "\n";
    profile.insert(profile.end(), kvf.begin(), kvf.end());
    platform::WriteFileAtomically(host.GreyProfilePath(), profile);
  }
  host.Services().SetConfigPath(ConfigPath(), false);
  system = std::make_unique<RuntimeSystem>();
  system->controller = &controller;
  root = new CFrameWidget(nullptr, 0, 0, 240, 320);
}

RuntimeFixture::~RuntimeFixture() {
  // The store hangs on the system object, so it has to go before the reset below.
  DropStore();
  CActionList::FreeShared();
  delete root;
  // Members are destroyed in reverse order of declaration, which would end the controller before
  // the system that points to it; the explicit reset turns that round.
  system.reset();
}

void RuntimeFixture::WriteConfig(const std::vector<uint8_t>& bytes) { WriteFileBytes(ConfigPath(), bytes); }

CKVFStore* RuntimeFixture::NewStore() {
  // The old store goes before the new one is constructed, so two never exist together. The
  // returned pointer stays owned by the fixture and dies with the next NewStore, Load or
  // DropStore.
  DropStore();
  system->store = new CKVFStore();
  return system->store;
}

void RuntimeFixture::DropStore() {
  delete system->store;
  // Clearing the pointer lets the destructor call this again after a test has dropped its store.
  system->store = nullptr;
}

// The store stays in place whatever code Validate returns, so a test can still inspect it after a
// refusal.
int RuntimeFixture::Load() { return NewStore()->Validate(&listener); }

// --- Images ---

ImageBuilder::ImageBuilder() : bytes_(64, 0) {
  // Fixed values keep images of the same records identical from run to run. The header words left
  // at zero are filled later: 40 by Finish, 44 by System, 48 to 56 by Chain.
  WriteBE16(&bytes_[20], 2024);
  bytes_[22] = 5;
  bytes_[23] = 6;
  WriteBE16(&bytes_[24], 7);
  bytes_[26] = 8;
  bytes_[27] = 9;
  bytes_[32] = 'K';
  bytes_[33] = 'V';
  bytes_[34] = 'F';
  WriteBE32(&bytes_[36], firmware::kStoreLayout.formatId);
}

uint32_t ImageBuilder::Append(const std::vector<uint8_t>& record) {
  // The size before the insert is the record's offset. The header fills the first 64 bytes, so no
  // record lies at 0 and a reference of 0 can mean none.
  uint32_t at = Size();
  bytes_.insert(bytes_.end(), record.begin(), record.end());
  return at;
}

// Checking the last byte with at() covers the whole word: in a 100-byte image offset 96 passes
// through byte 99, while 97 throws.
void ImageBuilder::Put32(uint32_t at, uint32_t value) { WriteBE32(&bytes_.at(at + 3) - 3, value); }
void ImageBuilder::Put16(uint32_t at, uint16_t value) { WriteBE16(&bytes_.at(at + 1) - 1, value); }

uint32_t ImageBuilder::Text(const std::string& text) {
  // The length byte shares bit 7 with the wide mark of WideText, so callers keep texts to 127
  // characters; nothing checks this here. "abc" becomes 03 61 62 63.
  std::vector<uint8_t> r{static_cast<uint8_t>(text.size())};
  r.insert(r.end(), text.begin(), text.end());
  return Append(r);
}

uint32_t ImageBuilder::WideText(const std::u16string& text) {
  std::vector<uint8_t> r{static_cast<uint8_t>(0x80 | text.size())};
  for (char16_t c : text) {
    // Characters go low byte first, unlike the big-endian words elsewhere in the image: u"ab"
    // becomes 82 61 00 62 00.
    r.push_back(static_cast<uint8_t>(c & 0xFF));
    r.push_back(static_cast<uint8_t>(c >> 8));
  }
  return Append(r);
}

uint32_t ImageBuilder::System(uint32_t flags, uint8_t rfChannel, uint32_t templateChain) {
  const firmware::StoreLayout& l = firmware::kStoreLayout;
  // With an RF channel the record has 16 bytes whatever systemRecordBytes says. Where the layout
  // counts more, the excess falls on the record appended next, so the clean-up tests put a text
  // that stays there.
  std::vector<uint8_t> r(l.rfChannelAt >= 0 ? 16 : l.systemRecordBytes, 0);
  WriteBE32(&r[l.systemFlagsAt], flags);
  WriteBE32(&r[l.templateChainAt], templateChain);
  if (l.rfChannelAt >= 0) r[static_cast<size_t>(l.rfChannelAt)] = rfChannel;
  uint32_t at = Append(r);
  Put32(44, at);
  return at;
}

uint32_t ImageBuilder::IRCode(const std::string& name, const std::vector<uint16_t>& words, uint8_t dbType,
                              uint8_t dbKey, uint16_t brand, uint16_t codeSet) {
  uint32_t nameAt = name.empty() ? 0 : Text(name);
  std::vector<uint8_t> r(12, 0);
  // The size counts the 12-byte head, itself included, plus the words: six code words give 24.
  WriteBE16(&r[0], static_cast<uint16_t>(12 + 2 * words.size()));
  WriteBE32(&r[2], nameAt);
  WriteBE16(&r[6], brand);
  WriteBE16(&r[8], codeSet);
  r[10] = dbType;
  r[11] = dbKey;
  for (uint16_t w : words) AppendBE16(r, w);
  return Append(r);
}

uint32_t ImageBuilder::List(const std::vector<Entry>& entries, uint8_t spare) {
  // Slots come first, then slots in use; their sum with the spares must fit a byte. Two entries
  // and one spare give 03 02 and 2 + 3 * 9 = 29 bytes.
  std::vector<uint8_t> r{static_cast<uint8_t>(entries.size() + spare), static_cast<uint8_t>(entries.size())};
  for (const Entry& e : entries) {
    r.push_back(e.kind);
    AppendBE32(r, e.p1);
    AppendBE32(r, e.p2);
  }
  r.resize(r.size() + 9u * spare, 0);
  return Append(r);
}

uint32_t ImageBuilder::Timer(uint32_t startWord, uint32_t stopWord, Entry start, Entry stop, uint32_t next) {
  std::vector<uint8_t> r;
  // The link is the first word, so a test can rechain a timer with Put32(timer, next). The chain
  // head in the header is left to the caller. The record takes 12 + 2 * 9 = 30 bytes.
  AppendBE32(r, next);
  AppendBE32(r, startWord);
  AppendBE32(r, stopWord);
  for (const Entry& e : {start, stop}) {
    r.push_back(e.kind);
    AppendBE32(r, e.p1);
    AppendBE32(r, e.p2);
  }
  return Append(r);
}

uint32_t ImageBuilder::Button(uint16_t w, uint16_t h, uint32_t list, uint32_t label, uint8_t font) {
  const firmware::StoreLayout& l = firmware::kStoreLayout;
  std::vector<uint8_t> r(l.buttonRecordBytes, 0);
  WriteBE16(&r[0], w);
  WriteBE16(&r[2], h);
  WriteBE32(&r[l.buttonListAt], list);
  WriteBE32(&r[l.buttonLabelAt], label);
  r[l.buttonFontAt] = font;
  // Grey packs a look into one byte, so its looks take 4 bytes instead of 16; returning early
  // keeps the longer colour table out of the grey record.
  if (l.lookEncoding == firmware::LookEncoding::kPackedGrey) {
    // Fill, light, dark, text in bit pairs: the grey editor's defaults.
    const uint8_t looks[4] = {0xE4, 0x1B, 0xF9, 0x6C};
    std::copy(looks, looks + 4, r.begin() + l.buttonLooksAt);
    return Append(r);
  }
  // Looks as text, dark, light, fill: the editor's defaults.
  const uint8_t looks[16] = {0x56, 0xAC, 0xAC, 0xAC, 0x00, 0x56, 0x56, 0x56,
                             0x00, 0x00, 0xD7, 0xAC, 0xD7, 0xD7, 0x00, 0xAC};
  std::copy(looks, looks + 16, r.begin() + l.buttonLooksAt);
  return Append(r);
}

uint32_t ImageBuilder::Frame(uint16_t w, uint16_t h, uint32_t text, uint8_t font, const std::vector<Child>& children) {
  const firmware::StoreLayout& l = firmware::kStoreLayout;
  std::vector<uint8_t> r(l.frameHeadBytes, 0);
  WriteBE16(&r[0], w);
  WriteBE16(&r[2], h);
  WriteBE32(&r[l.frameTextAt], text);
  r[l.frameFontAt] = font;
  if (l.lookEncoding == firmware::LookEncoding::kPackedGrey) {
    r[l.frameLookAt] = 0xE4;
  } else {
    r[17] = 0x00;
    r[18] = 0xAC;
    r[19] = 0xAC;
    r[20] = 0x56;
  }
  r[l.frameChildCountAt - 1] = static_cast<uint8_t>(children.size());
  r[l.frameChildCountAt] = static_cast<uint8_t>(children.size());
  for (const Child& c : children) {
    // The cast keeps the two's complement bits, so a position of -1 is stored as FFFF.
    AppendBE16(r, static_cast<uint16_t>(c.x));
    AppendBE16(r, static_cast<uint16_t>(c.y));
    AppendBE32(r, c.reference);
    r.push_back(c.kind);
  }
  return Append(r);
}

uint32_t ImageBuilder::Panel(uint32_t name, bool hidden, const std::vector<Child>& children, uint32_t next) {
  std::vector<uint8_t> r;
  AppendBE32(r, next);
  // Bit 31 of the name reference carries the hidden mark, which works as long as offsets stay
  // below 0x80000000. With one child the panel takes 10 + 9 = 19 bytes.
  AppendBE32(r, name | (hidden ? 0x80000000u : 0));
  r.push_back(static_cast<uint8_t>(children.size()));
  r.push_back(static_cast<uint8_t>(children.size()));
  for (const Child& c : children) {
    AppendBE16(r, static_cast<uint16_t>(c.x));
    AppendBE16(r, static_cast<uint16_t>(c.y));
    AppendBE32(r, c.reference);
    r.push_back(c.kind);
  }
  return Append(r);
}

uint32_t ImageBuilder::Image() {
  if (firmware::BuildTraits::kGrey) {
    // 12 bytes, 4 x 2, two bits per pixel, rows of two bytes: levels 0 1 2 3 and 3 2 1 0.
    return Append({0x00, 0x0C, 0x00, 0x04, 0x00, 0x02, 0x01, 0x00, 0x1B, 0x00, 0xE4, 0x00});
  }
  return Append({0x00, 0x10, 0x00, 0x04, 0x00, 0x02, 0x07, 0x01,  // 16 bytes, 4 x 2, 8-bit colour
                 0, 5, 40, 215, 86, 129, 0, 215});
}

uint32_t ImageBuilder::AddDevice(const Device& d) {
  const firmware::StoreLayout& l = firmware::kStoreLayout;
  // The first word stays zero: it is the link to the next device, which Chain fills in.
  std::vector<uint8_t> r(l.deviceRecordBytes, 0);
  WriteBE32(&r[l.deviceNameAt], d.name);
  WriteBE32(&r[l.deviceIconsAt], d.icons[0]);
  WriteBE32(&r[l.deviceIconsAt + 4], d.icons[1]);
  WriteBE32(&r[l.deviceActionsAt], d.list);
  for (int k = 0; k < l.keyListCount; ++k) WriteBE32(&r[l.keyListsAt + 4 * static_cast<uint32_t>(k)], d.keys[k]);
  // Labels are indexed by position, not by key number: in colour labels[2] belongs to key 7. Slots
  // past the layout's count are not written.
  for (int i = 0; i < l.labelCount; ++i) WriteBE32(&r[l.keyLabelsAt + 4 * static_cast<uint32_t>(i)], d.labels[i]);
  WriteBE32(&r[l.firstPanelAt], d.firstPanel);
  r[l.deviceFlagsAt] = d.flags;
  if (l.extenderAt >= 0) r[static_cast<size_t>(l.extenderAt)] = d.extender;
  return Append(r);
}

void ImageBuilder::Chain(int section, uint32_t device) {
  // A section's first device goes into its header word, a later one into the first word of the
  // device before it. Chain(1, 200) then Chain(1, 400) puts 200 at word 52 and 400 at offset 200.
  // Chaining the same device twice in a row would link it to itself.
  if (lastDevice_[section] == 0) {
    Put32(48 + 4 * section, device);
  } else {
    Put32(lastDevice_[section], device);
  }
  lastDevice_[section] = device;
}

std::vector<uint8_t> ImageBuilder::Finish() {
  // Working on a copy leaves the builder unpadded, so a test can append more and finish again.
  std::vector<uint8_t> file = bytes_;
  if (file.size() & 1) file.push_back(0);
  // The size is written before the CRC because the CRC covers it; it counts the padding but not
  // the CRC. An image of 101 bytes is padded to 102, stores 102 and makes a file of 104.
  WriteBE32(&file[40], static_cast<uint32_t>(file.size()));
  AppendBE16(file, Crc16(file.data(), file.size()));
  return file;
}

std::string HexOf(const uint8_t* data, size_t size) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(b, sizeof b, i ? " %02x" : "%02x", data[i]);
    out += b;
  }
  return out;
}

std::string Narrow(const CTextString* text) {
  // Null, wide and missing texts give the same marker, while an empty narrow text gives an empty
  // string.
  if (!text || text->IsWide() || !text->GetNarrowText()) return "<none>";
  return std::string(text->GetNarrowText(), static_cast<size_t>(text->GetLength()));
}

std::pair<uint32_t, uint32_t> StoredPair() {
  uint32_t size = 0, sum = 0;
  GetImageChecksum(&size, &sum);
  return {size, sum};
}

namespace {

std::vector<CRtDevice*> AllDevices(CKVFStore& store, int section = -1) {
  std::vector<CRtDevice*> devices;
  for (int s = 0; s < 3; ++s) {
    CItemList* list = store.GetDeviceList(s);
    if (!list || (section >= 0 && s != section)) continue;
    for (ListPosition pos = list->GetHeadPosition(); pos;) devices.push_back(static_cast<CRtDevice*>(list->GetNext(pos)));
  }
  return devices;
}

CTextString* RandomName(std::mt19937& random) {
  CTextString base(random() % 4 == 0 ? "" : random() % 2 ? "TV" : "Amplifier and receiver");
  // The copy outlives the local text; the caller frees it or hands it to a device.
  return CopyTextString(&base);
}

}  // namespace

void RandomEdits(CKVFStore& store, std::mt19937& random, int count) {
  for (int i = 0; i < count; ++i) {
    // Collected anew each round, since an earlier edit may have added or reordered devices.
    std::vector<CRtDevice*> devices = AllDevices(store);
    CRtDevice* device = devices.empty() ? nullptr : devices[random() % devices.size()];
    // Plain remainders of the generator, not library distributions, make a seed choose the same
    // numbers on every standard library.
    switch (random() % 8) {
      case 0: {
        CTextString* text = RandomName(random);
        store.WriteText(text);
        DeleteTextString(text);
        break;
      }
      case 1:
        if (device) {
          // The old name is freed before it is replaced, and the new one is set on the device
          // first because SetDeviceName receives nothing but the device.
          DeleteTextString(device->GetName());
          device->SetName(RandomName(random));
          store.SetDeviceName(device);
        }
        break;
      case 2:
        if (device) {
          int key = static_cast<int>(random() % 10);
          std::unique_ptr<CActionList> list(store.ReadKeyActions(device->GetRecordOffset(), key, true));
          // This leaves the switch, not the loop: the round is spent without an edit.
          if (!list) break;
          list->AddAction(new CDelayAction(random() % 5000), false);
          if (random() % 3 == 0) {
            auto* timer = new CTimerAction(0);
            timer->SetSelectedAction(new CDelayAction(100));
            list->AddAction(timer, false);
          }
          if (store.WriteActionList(list.get())) {
            // The offset is read after the write because a list that outgrows its record moves. If
            // the write fails, the key keeps its old list.
            device->SetKeyActions(key, list->GetRecordOffset());
            store.SetKeyActions(device, key);
          }
        }
        break;
      case 3:
        if (device) {
          bool timer = false;
          store.CopyDevice(device, (random() & 1) != 0, &timer);
        }
        break;
      case 4:
        store.CreateGroup((random() & 1) != 0);
        break;
      case 5: {
        std::vector<CRtDevice*> section = AllDevices(store, static_cast<int>(random() % 3));
        std::vector<CRtDevice*> order(section.rbegin(), section.rend());
        // Half of the time a section of several devices is passed with one left out, so incomplete
        // orders are tried too.
        if (order.size() > 1 && random() % 2) order.erase(order.begin());
        if (!order.empty()) store.ReorderDevices(order);
        break;
      }
      case 6:
        // Passing the present visibility as the hidden flag toggles the device.
        if (device) store.SetDeviceHidden(device, device->IsVisible());
        break;
      default:
        if (device) {
          std::unique_ptr<CActionList> list(store.ReadDeviceActions(device->GetRecordOffset()));
          if (!list) break;
          list->AddAction(new CBeepAction(random()), false);
          if (store.WriteActionList(list.get())) {
            device->SetActionsOffset(list->GetRecordOffset());
            store.SetDeviceActions(device);
          }
        }
        break;
    }
  }
}

}  // namespace kestro::test
