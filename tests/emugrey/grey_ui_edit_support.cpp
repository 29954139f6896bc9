/*
 * Drives the grey controller through edits and shows what was changed on the screen side, in sound
 * and in the saved configuration. GreyEditRun boots the firmware from a configuration and a
 * settings block, then learns how the System's sounds look as tones, so Start has to come before
 * any tap, key or tone check. The menus created by GreyEditingParts keep their devices in order
 * and write a log line for each edit that reaches them. MakeRichGrey patches a fixture to start
 * from; at the other end, Image saves the store and ReadBack parses those bytes with the model's
 * own reader.
 */
#include "emugrey/grey_ui_edit_support.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "fakes/fake_model_context.h"
#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"

namespace kestro::test {

using namespace kestro::firmware;

const uint8_t kLearnedCode[16] = {0x00, 0x00, 0x00, 0x6D, 0x00, 0x01, 0x00, 0x01,
                                  0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40};

// ----- GreyEditingMenu -----

int GreyEditingMenu::IndexOf(const CRtDevice* device) const {
  for (size_t i = 0; i < m_devices.size(); ++i) {
    if (m_devices[i] == device) return static_cast<int>(i);
  }
  return -1;
}

void GreyEditingMenu::AddDevice(CRtDevice* device) {
  GreyRecordingMenu::AddDevice(device);
  // A device added again still goes to the base class but keeps its one place here. The first
  // device added becomes the selected one.
  if (IndexOf(device) < 0) m_devices.push_back(device);
  if (!m_selected) m_selected = device;
}

bool GreyEditingMenu::CanMoveUp() { return IndexOf(m_selected) > 0; }

bool GreyEditingMenu::CanMoveDown() {
  const int at = IndexOf(m_selected);
  // Without the first test a missing selection would pass: -1 + 1 = 0 is below the size of a
  // filled list.
  return at >= 0 && at + 1 < static_cast<int>(m_devices.size());
}

void GreyEditingMenu::MoveUp() {
  // The guard keeps at - 1 from wrapping at index 0, and a refused move leaves no log line.
  if (!CanMoveUp()) return;
  const int at = IndexOf(m_selected);
  std::swap(m_devices[static_cast<size_t>(at)], m_devices[static_cast<size_t>(at - 1)]);
  m_log.push_back(m_name + " MoveUp");
}

void GreyEditingMenu::MoveDown() {
  if (!CanMoveDown()) return;
  const int at = IndexOf(m_selected);
  std::swap(m_devices[static_cast<size_t>(at)], m_devices[static_cast<size_t>(at + 1)]);
  m_log.push_back(m_name + " MoveDown");
}

void GreyEditingMenu::RemoveDevice(CRtDevice* device) {
  const int at = IndexOf(device);
  if (at >= 0) m_devices.erase(m_devices.begin() + at);
  // No neighbour takes over the selection, so both move checks answer false until a device is
  // added or chosen.
  if (m_selected == device) m_selected = nullptr;
  m_log.push_back(m_name + " Remove " + TextOf(device->GetName()));
}

void GreyEditingMenu::UpdateDeviceName(CRtDevice* device) { m_log.push_back(m_name + " Rename " + TextOf(device->GetName())); }

// A null or unlisted "before" puts the device at the end. Unlike AddDevice, this neither looks for
// duplicates nor selects anything.
void GreyEditingMenu::InsertDevice(CRtDevice* device, CRtDevice* before) {
  const int at = IndexOf(before);
  if (at >= 0) {
    m_devices.insert(m_devices.begin() + at, device);
  } else {
    m_devices.push_back(device);
  }
  m_log.push_back(m_name + " Insert " + TextOf(device->GetName()) + (before ? " before " + TextOf(before->GetName()) : ""));
}

void GreyEditingMenu::ChooseFromWithin(CRtDevice* device) {
  // Sent before m_selected changes, so a listener called during the send still finds the old
  // selection. The device is read again afterwards and must outlive the send.
  if (m_listener) CFirmwareEvent::Send(new CMenuEvent(device->GetRecordOffset()), m_listener);
  m_selected = device;
  m_log.push_back(m_name + " Chosen " + TextOf(device->GetName()));
}

std::vector<std::string> GreyEditingMenu::Names() const {
  std::vector<std::string> names;
  for (CRtDevice* device : m_devices) names.push_back(TextOf(device->GetName()));
  return names;
}

IMenuScreen* GreyEditingParts::CreateMenuScreen(CGreyUserInterface&, CWidget*, int section, bool picker) {
  auto* menu = new GreyEditingMenu((picker ? "Picker" : "Menu") + std::to_string(section), m_log);
  if (picker) {
    // The parameter hides the member of the same name, hence this->. A section outside 0..2 still
    // gets a menu, but no entry in menus.
    this->picker = menu;
  } else if (section >= 0 && section < 3) {
    menus[section] = menu;
  }
  return menu;
}

// ----- GreyEditRun -----

namespace {
std::string ToneText(const ToneRecord& record) {
  // Three 32-bit numbers need at most 3 x 10 digits, two slashes and the end mark, 33 bytes.
  char text[48];
  std::snprintf(text, sizeof text, "%u/%u/%u", record.tone.frequency, record.tone.duration, record.tone.volume);
  return text;
}
}  // namespace

GreyEditRun::GreyEditRun(TestHost::Options options) : run(std::move(options)) { SetFirmwareScreens(&screens); }

void GreyEditRun::Start(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& settings) {
  run.WriteConfig(bytes);
  // Configuration and settings must be in place before run.Start; empty settings mean the default
  // block.
  run.StoreSettings(settings.empty() ? SettingsBlock(240, 240) : settings);
  run.Start();
  run.FinishSplash();
  LearnTones();
}

void GreyEditRun::LearnTones() {
  CSystem* system = CSystem::Get();
  // Plays one sound and joins the tones recorded since the mark. No time is advanced, so this
  // counts on the tones being recorded by the time the call returns.
  auto next = [&](void (CSystem::*play)()) {
    const size_t mark = run.host.Tones().size();
    (system->*play)();
    std::string joined;
    const auto& tones = run.host.Tones();
    for (size_t i = mark; i < tones.size(); ++i) joined += ToneText(tones[i]) + ";";
    return joined;
  };
  m_error = next(&CSystem::PlayErrorBeep);
  m_attention = next(&CSystem::PlayAttentionBeep);
  m_touch = next(&CSystem::PlayTouchSound);
  m_key = next(&CSystem::PlayKeySound);
}

CGreyUserInterface& GreyEditRun::Ui() {
  auto* ui = dynamic_cast<CGreyUserInterface*>(run.System().GetController());
  if (!ui) throw std::runtime_error("no grey controller");
  return *ui;
}

CKVFStore& GreyEditRun::Store() { return *run.System().GetStore(); }

bool GreyEditRun::Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

Log GreyEditRun::LogFrom(size_t mark) const {
  if (mark >= log.size()) return {};
  return Log(log.begin() + static_cast<std::ptrdiff_t>(mark), log.end());
}

void GreyEditRun::Send(CFirmwareEvent* event) { CFirmwareEvent::Send(event, &Ui()); }

void GreyEditRun::ChooseDevice(const CRtDevice* device) { Send(new CMenuEvent(device->GetRecordOffset())); }

void GreyEditRun::ChooseWithSoftKey(int key, const CRtDevice* device) {
  // The list is shown first, then the choice arrives while the key is still down.
  if (GreyEditingMenu* menu = parts.menus[device->GetSection()]) menu->ShowList();
  Press(key);
  ChooseDevice(device);
  Release(key);
}

// Touches the middle: left 68 and width 105 give x = 68 + 52 = 120.
void GreyEditRun::TapButton(const CWidget* button) {
  const int16_t x = static_cast<int16_t>(button->GetLeft() + button->GetWidth() / 2);
  const int16_t y = static_cast<int16_t>(button->GetTop() + button->GetHeight() / 2);
  run.host.Touch(x, y, true);
  run.host.Touch(x, y, false);
}

std::vector<std::string> GreyEditRun::TonesFrom(size_t mark) const {
  std::vector<std::string> out;
  const auto& tones = run.host.Tones();
  for (size_t i = mark; i < tones.size(); ++i) out.push_back(ToneText(tones[i]));
  // Name the tones that make up the System's sounds.
  std::vector<std::string> named;
  std::string pending;
  for (const std::string& tone : out) {
    // Grows a run of tones until it equals a learned sound. With "error" learned as "a;b;", tone a
    // waits as a prefix and b completes it. If c follows a instead, "a;c;" is reported raw as one
    // entry. The closing semicolon keeps a volume of 5 from passing as the start of 50.
    pending += tone + ";";
    const std::pair<const std::string*, const char*> sounds[] = {
        {&m_error, "error"}, {&m_attention, "attention"}, {&m_touch, "touch"}, {&m_key, "key"}};
    bool matched = false;
    for (const auto& sound : sounds) {
      if (!sound.first->empty() && pending == *sound.first) {
        named.push_back(sound.second);
        pending.clear();
        matched = true;
        break;
      }
    }
    if (!matched) {
      bool prefix = false;
      for (const auto& sound : sounds) prefix = prefix || (!sound.first->empty() && sound.first->rfind(pending, 0) == 0);
      if (!prefix) {
        named.push_back(pending);
        pending.clear();
      }
    }
  }
  // A sound cut off by the end of the records is reported raw.
  if (!pending.empty()) named.push_back(pending);
  return named;
}

// Counts from the host's first record, so the four sounds played by LearnTones are included.
std::vector<std::string> GreyEditRun::Tones() const { return TonesFrom(0); }

std::vector<uint8_t> GreyEditRun::Image() {
  // Saving first brings the store's edits into the file that is read next.
  Store().Save();
  return ReadFileBytes(run.ConfigPath());
}

// ----- Fixtures -----

void Reseal(std::vector<uint8_t>& bytes) {
  // The size field leaves out the checksum: size 1000 gives 1002 bytes, the old checksum being cut
  // off first. Call this after the last patch, since any later change breaks the checksum.
  const uint32_t size = ReadBE32(&bytes[40]);
  bytes.resize(size);
  AppendBE16(bytes, Crc16(bytes.data(), size));
}

RichGrey MakeRichGrey(const FirmwareRun& run, uint8_t macroFlags) {
  constexpr uint32_t kKeys = 20;    // key list k at +20 + 4k of a 65-byte group
  constexpr uint32_t kFlags = 64;   // the group's flags
  RichGrey r;
  r.bytes = run.FixtureBytes("rich_60001.kvf");
  std::vector<uint8_t>& b = r.bytes;
  WriteBE32(&b[64], 2);  // starts in the device section
  r.home = ReadBE32(&b[48]);
  r.tv = ReadBE32(&b[52]);
  r.macros = ReadBE32(&b[56]);
  r.timer2 = ReadBE32(&b[60]);
  // The second timer group's first word holds the offset of the other one.
  r.timer = ReadBE32(&b[r.timer2]);
  r.codeList = ReadBE32(&b[r.tv + 16]);
  WriteBE32(&b[r.home + kKeys], 0);
  WriteBE32(&b[r.tv + kKeys], 0);
  // Home key 3 (at +32) and TV keys 4 and 5 (+36, +40) now point at the same record as the TV's
  // own list at +16.
  WriteBE32(&b[r.home + kKeys + 4 * 3], r.codeList);
  WriteBE32(&b[r.tv + kKeys + 4 * 4], r.codeList);
  WriteBE32(&b[r.tv + kKeys + 4 * 5], r.codeList);
  b[r.macros + kFlags] = macroFlags;
  Reseal(b);
  return r;
}

RichGrey StartRichGrey(GreyEditRun& run, uint8_t macroFlags) {
  RichGrey rich = MakeRichGrey(run.run, macroFlags);
  run.Start(rich.bytes);
  return rich;
}

namespace {

// Walks children in z order and goes into nested frames on the way, so labels come out depth
// first.
void CollectButtonLabels(const CDovFrame& frame, std::vector<std::string>& labels) {
  for (int z = 0; z < frame.GetChildCount(); ++z) {
    const CDovItem* child = frame.GetChild(frame.GetChildSlot(z));
    if (!child) continue;
    if (child->GetKind() == kItemButton) {
      labels.push_back(static_cast<const CDovButton*>(child)->GetLabel());
    } else if (child->GetKind() == kItemFrame) {
      CollectButtonLabels(*static_cast<const CDovFrame*>(child), labels);
    }
  }
}

}  // namespace

std::vector<ModelGroup> ReadBack(const std::vector<uint8_t>& image, int section) {
  FakeModelHost host(1);
  CKVFData data;
  CMemoryStream stream(image.data(), image.size());
  std::vector<ModelGroup> groups;
  // A failed read returns an empty list, the same as a section with no groups.
  if (data.Read(stream) != kKVFOk) return groups;
  // The reader hands every group to its caller: all sections are taken and deleted.
  for (int s = 0; s < 3; ++s) {
    data.ResetSection(s);
    while (CDovDevice* g = data.GetNextGroup(s)) {
      if (s == section) {
        ModelGroup group;
        group.name = g->GetName();
        group.timerGroup = g->IsTimerGroup();
        // -1 means no list, 0 a list with no actions; the key lists below follow the same rule.
        group.ownList = g->GetActionList() ? g->GetActionList()->Count() : -1;
        for (int k = 0; k < 8; ++k) {
          CDovActionList* list = g->GetKeyActionList(k);
          group.keys[k] = list ? list->Count() : -1;
          if (list && !list->Actions().empty()) {
            group.firstKeyAction[k] = std::to_string(static_cast<int>(list->Actions().front()->GetKind()));
          }
        }
        for (const CDovPanel* panel : g->Panels()) CollectButtonLabels(*panel, group.buttonLabels);
        groups.push_back(group);
      }
      delete g;
    }
  }
  return groups;
}

}  // namespace kestro::test
