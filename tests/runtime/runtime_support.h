#pragma once
// Support for the runtime tests: a System object that offers the runtime's services (fonts, busy
// box, error beep, store and controller), a scriptable controller and code database, a fixture
// that runs the firmware headless on the test host with a configuration file in a temporary
// folder, and a builder for configuration images.

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "firmware/support/recording_handler.h"
#include "firmware/support/test_host.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/runtime_host.h"
#include "support/test_support.h"

namespace kestro::test {

class FakeCodeDatabase : public firmware::IRuntimeCodeDatabase {
 public:
  uint8_t GetDeviceType() const override { return type; }
  uint16_t GetBrand() const override { return brand; }
  uint16_t GetCodeSet() const override { return codeSet; }
  bool MakeCodeReference(uint8_t key, firmware::CodeReference& reference) override {
    asked.push_back(key);
    reference = {0x8000, 0, 0, 0, reference[4], reference[5], reference[6], reference[7]};
    if (!keys.count(key)) return false;
    reference = {0x8000, 0, 2, 0, type, codeSet, key, 0};
    return true;
  }
  uint8_t type = 1;
  uint16_t brand = 0;
  uint16_t codeSet = 0;
  std::map<uint8_t, bool> keys;  // keys the current code set holds
  std::vector<uint8_t> asked;
};

class FakeController : public firmware::IRuntimeController {
 public:
  uint32_t GetCurrentDeviceRecord() override { return currentDevice; }
  void AnimateIRIcon(int start) override { animations.push_back(start); }
  bool CanSendDatabaseCode(uint8_t key, uint8_t deviceType) override {
    return database && deviceType == database->type && database->keys.count(key) != 0;
  }
  int GetMode() override { return mode; }
  firmware::IRuntimeCodeDatabase* GetCodeDatabase() override { return database; }
  void SetKeyLabel(int key, const firmware::CTextString* text, firmware::CDeviceFont*, firmware::CEventHandler* handler,
                   uint32_t value) override {
    SoftKey& k = softKeys[key];
    k.label = text && text->GetNarrowText() ? std::string(text->GetNarrowText(), static_cast<size_t>(text->GetLength())) : "";
    k.handler = handler;
    k.value = value;
  }
  void SaveAllKeyLabels(bool save) override { labelCalls.push_back("all " + std::to_string(save)); }
  void SaveKeyLabels(bool save, bool key0, bool key1) override {
    labelCalls.push_back("keys " + std::to_string(save) + std::to_string(key0) + std::to_string(key1));
  }

  struct SoftKey {
    std::string label;
    firmware::CEventHandler* handler = nullptr;
    uint32_t value = 0;
  };
  std::map<int, SoftKey> softKeys;
  std::vector<std::string> labelCalls;
  uint32_t currentDevice = 0;
  int mode = 0;
  FakeCodeDatabase* database = nullptr;
  std::vector<int> animations;
};

class RuntimeSystem : public firmware::CSystemBase, public firmware::IRuntimeSystem {
 public:
  RuntimeSystem();
  ~RuntimeSystem() override;

  bool HandleEvent(firmware::CFirmwareEvent*) override { return true; }
  firmware::CKVFStore* GetStore() override { return store; }
  firmware::IRuntimeController* GetUserInterface() override { return controller; }
  firmware::CDeviceFont** GetFonts() override { return fonts.empty() ? nullptr : fonts.data(); }
  int GetFontCount() override { return static_cast<int>(fonts.size()); }
  void ShowPleaseWait(bool show, bool low) override { waits.push_back(std::string(show ? "show" : "hide") + (low ? " low" : "")); }
  void PlayErrorBeep() override { ++errorBeeps; }
  void PlayTouchSound() override { ++touchSounds; }

  firmware::CKVFStore* store = nullptr;
  FakeController* controller = nullptr;
  std::vector<firmware::CDeviceFont*> fonts;
  std::vector<std::string> waits;
  int errorBeeps = 0;
  int touchSounds = 0;
};

// The firmware on the test host, with a configuration file "config.kvf" in a temporary folder and
// a root frame. Memory size: 64 KB unless a test sets another before Start.
class RuntimeFixture {
 public:
  explicit RuntimeFixture(uint32_t memoryKb = 64);
  ~RuntimeFixture();
  RuntimeFixture(const RuntimeFixture&) = delete;
  RuntimeFixture& operator=(const RuntimeFixture&) = delete;

  // Writes the file the store reads.
  void WriteConfig(const std::vector<uint8_t>& bytes);
  // A new store (deleting the previous one), validated; returns the error code.
  int Load();
  // A new store without validating it.
  firmware::CKVFStore* NewStore();
  void DropStore();
  firmware::CKVFStore& Store() { return *system->store; }
  std::string ConfigPath() const { return dir.File("config.kvf"); }

  TempDir dir;
  TestHost host;
  std::unique_ptr<RuntimeSystem> system;
  FakeController controller;
  firmware::CFrameWidget* root = nullptr;
  RecordingHandler listener;
};

// Lays out a configuration image of the build's format (kStoreLayout). Records are appended
// behind the 64-byte header; references are offsets. Finish writes the size word and the CRC-16.
class ImageBuilder {
 public:
  ImageBuilder();

  uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
  std::vector<uint8_t>& Bytes() { return bytes_; }

  uint32_t Append(const std::vector<uint8_t>& record);
  void Put32(uint32_t at, uint32_t value);
  void Put16(uint32_t at, uint16_t value);
  void Put8(uint32_t at, uint8_t value) { bytes_.at(at) = value; }

  uint32_t Text(const std::string& text);
  uint32_t WideText(const std::u16string& text);
  // A system record; the configuration's flags (bit 2: starts in home) and RF channel.
  uint32_t System(uint32_t flags, uint8_t rfChannel, uint32_t templateChain = 0);
  // An IR code record: name, database brand/set/type/key, then the code words.
  uint32_t IRCode(const std::string& name, const std::vector<uint16_t>& words, uint8_t dbType = 0,
                  uint8_t dbKey = 0, uint16_t brand = 0, uint16_t codeSet = 0);
  struct Entry {
    uint8_t kind;
    uint32_t p1;
    uint32_t p2;
  };
  uint32_t List(const std::vector<Entry>& entries, uint8_t spare = 0);
  uint32_t Timer(uint32_t startWord, uint32_t stopWord, Entry start, Entry stop, uint32_t next = 0);
  // A button of w x h with a list and a label; colours default to the editor's defaults.
  uint32_t Button(uint16_t w, uint16_t h, uint32_t list, uint32_t label, uint8_t font = 0);
  struct Child {
    int16_t x;
    int16_t y;
    uint32_t reference;
    uint8_t kind;  // 0 frame, 1 button
  };
  uint32_t Frame(uint16_t w, uint16_t h, uint32_t text, uint8_t font, const std::vector<Child>& children);
  uint32_t Panel(uint32_t name, bool hidden, const std::vector<Child>& children, uint32_t next = 0);
  // A 4 x 2 colour image.
  uint32_t Image();
  struct Device {
    uint32_t name = 0;
    uint32_t icons[2] = {0, 0};
    uint32_t list = 0;
    uint32_t keys[10] = {};
    uint32_t labels[4] = {};  // the layout's label keys: 0, 1, 7, 8 (colour); 0, 1 (grey)
    uint32_t firstPanel = 0;
    uint8_t flags = 0;
    uint8_t extender = 0;
  };
  uint32_t AddDevice(const Device& device);
  // Puts the device at the end of a section's chain.
  void Chain(int section, uint32_t device);

  // The file: size word, CRC-16 behind the (even) image.
  std::vector<uint8_t> Finish();

 private:
  std::vector<uint8_t> bytes_;
  uint32_t lastDevice_[3] = {0, 0, 0};
};

// Hex of a byte range, "0a 1b ...".
std::string HexOf(const uint8_t* data, size_t size);

std::string Narrow(const firmware::CTextString* text);

// The hardware layer's pair (size, sum).
std::pair<uint32_t, uint32_t> StoredPair();

// `count` edits of random kinds on the devices of the store: texts, names, hidden flags, key and
// device lists with delays and timers, device copies, new groups, new orders. An edit must be open.
void RandomEdits(firmware::CKVFStore& store, std::mt19937& random, int count);

}  // namespace kestro::test
