#pragma once
// Support for the grey controller's input, edit and timer cases: a run of the grey System whose
// menus keep their devices in order and move, insert, rename and take them out, the rich 0x60001 configuration with lists on more
// keys, the tones by name, and the image read back with the editor's 0x60001 reader.

#include <cstdint>
#include <string>
#include <vector>

#include "emugrey/grey_ui_support.h"

namespace kestro::test {

// A section menu or picker that keeps its devices in order and moves, inserts, renames and takes
// out devices as the controller's edits ask.
class GreyEditingMenu : public GreyRecordingMenu {
 public:
  GreyEditingMenu(std::string name, Log& log) : GreyRecordingMenu(name, log), m_name(std::move(name)), m_log(log) {}
  ~GreyEditingMenu() override { m_log.push_back(m_name + " Deleted"); }
  void AddDevice(firmware::CRtDevice* device) override;
  void SelectDevice(firmware::CRtDevice* device) override { m_selected = device; }
  bool CanMoveUp() override;
  bool CanMoveDown() override;
  void MoveUp() override;
  void MoveDown() override;
  std::vector<firmware::CRtDevice*> GetDeviceOrder() override { return m_devices; }
  void RemoveDevice(firmware::CRtDevice* device) override;
  void UpdateDeviceName(firmware::CRtDevice* device) override;
  void InsertDevice(firmware::CRtDevice* device, firmware::CRtDevice* before) override;
  // A row chosen as a menu reports it: the listener hears of the device within this call, and the
  // menu marks the row as chosen once the listener has returned (so it must still exist then).
  void ChooseFromWithin(firmware::CRtDevice* device);
  firmware::CRtDevice* Selected() const { return m_selected; }
  std::vector<std::string> Names() const;

 private:
  int IndexOf(const firmware::CRtDevice* device) const;
  std::string m_name;
  Log& m_log;
  std::vector<firmware::CRtDevice*> m_devices;
  firmware::CRtDevice* m_selected = nullptr;
};

class GreyEditingParts : public GreyRecordingParts {
 public:
  explicit GreyEditingParts(Log& log) : GreyRecordingParts(log), m_log(log) {}
  firmware::IMenuScreen* CreateMenuScreen(firmware::CGreyUserInterface&, firmware::CWidget*, int section,
                                          bool picker) override;
  GreyEditingMenu* menus[3] = {};
  GreyEditingMenu* picker = nullptr;

 private:
  Log& m_log;
};

// The grey firmware with the grey controller over editing menus.
class GreyEditRun {
 public:
  explicit GreyEditRun(TestHost::Options options = TestHost::Options());
  // `settings`: the stored settings block (SettingsBlock(240, 240) when empty).
  void Start(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& settings = {});
  firmware::CGreyUserInterface& Ui();
  firmware::CKVFStore& Store();
  bool Logged(const std::string& line) const;
  Log LogFrom(size_t mark) const;

  // Hard keys, touches and the events the System would send.
  void Press(int key) { run.host.Key(key, true); }
  void Release(int key) { run.host.Key(key, false); }
  void Send(firmware::CFirmwareEvent* event);
  void ChooseDevice(const firmware::CRtDevice* device);
  // As the user does it: the section's device list dropped, a soft key held (0 left, 1 right, which
  // then goes to the menu) and the device chosen.
  void ChooseWithSoftKey(int key, const firmware::CRtDevice* device);
  // A configuration button of the current panel pressed and released with the pen.
  void TapButton(const firmware::CWidget* button);
  void Advance(uint64_t ms) { run.host.Advance(ms); }

  // The tones since the start, by name: "error", "attention", "touch", "key" or the tone itself.
  std::vector<std::string> Tones() const;
  size_t ToneMark() const { return run.host.Tones().size(); }
  std::vector<std::string> TonesFrom(size_t mark) const;
  // The image as it would be saved (the store's in-memory image with its size and CRC-16).
  std::vector<uint8_t> Image();

  Log log;
  GreyEditingParts parts{log};
  GreyUiScreens screens{parts};
  FirmwareRun run;

 private:
  void LearnTones();
  std::string m_error, m_attention, m_touch, m_key;
};

// The rich grey configuration starting in the device section, with home key list 0 and TV key list
// 0 removed (a held soft key plays nothing), home key 3 and TV keys 4 and 5 playing the TV's own
// list (the IR code "TV On", then the code-database code), and the macro group's flags.
struct RichGrey {
  std::vector<uint8_t> bytes;
  uint32_t home = 0, tv = 0, macros = 0, codeList = 0, timer = 0, timer2 = 0;
};
RichGrey MakeRichGrey(const FirmwareRun& run, uint8_t macroFlags = 0x02);
// The run started on the rich grey configuration; the configuration.
RichGrey StartRichGrey(GreyEditRun& run, uint8_t macroFlags = 0x02);
// Seals the file again (size word, CRC-16).
void Reseal(std::vector<uint8_t>& bytes);

// What the editor's reader makes of an image: the groups of a section in order with their names,
// the number of actions of their own list and key lists (-1 none), whether they are timer groups.
struct ModelGroup {
  std::string name;
  bool timerGroup = false;
  int ownList = -1;
  int keys[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  std::string firstKeyAction[8];
  // The labels of the group's buttons, panel by panel in drawing order.
  std::vector<std::string> buttonLabels;
};
std::vector<ModelGroup> ReadBack(const std::vector<uint8_t>& image, int section);

// The 16-byte learned code of the cases (one pair once, one repeated).
extern const uint8_t kLearnedCode[16];

}  // namespace kestro::test
