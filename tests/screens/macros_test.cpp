// Macro and timer editing on the real screens: the macro section's list editor in USE mode (OPEN,
// PLAY, STOP), EDIT mode's in-place editing that records presses as aliases, the timer entries,
// and the save question. Saved lists are checked in the image by hand and read back with the
// editor's reader.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "fakes/fake_model_context.h"
#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/store_layout.h"
#include "screens/screens_support.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

constexpr uint32_t kHome = 862;
constexpr uint32_t kTv = 948;
constexpr int kMacroSection = 2;
constexpr uint32_t kAttentionHz = 3200;
constexpr uint32_t kErrorHz = 100;

// The golden file with the home panels writable, the configuration open for edits, the home group
// unlocked, and two new groups in the macro section made from the template panel: a macro group
// and a timer group, each with five panels holding one button without a list ("New").
std::vector<uint8_t> WithNewGroups() {
  ScreensRun a;
  const std::vector<uint8_t> golden = a.run.FixtureBytes("rich_60301.kvf");
  std::vector<uint8_t> bytes = RichWithSystemFlags(a.run, ReadBE32(&golden[64]) & ~6u);
  bytes[kHome + kStoreLayout.deviceFlagsAt] &= static_cast<uint8_t>(~1u);
  const uint32_t size = ReadBE32(&bytes[40]);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  a.Start(bytes);
  CKVFStore& store = a.Store();
  store.BeginEdit(false);
  EXPECT_NE(store.CreateGroup(false), nullptr);
  EXPECT_NE(store.CreateGroup(true), nullptr);
  store.EndEdit(true, true);
  store.Save();
  return ReadFileBytes(a.run.ConfigPath());
}

const std::vector<uint8_t>& Fixture() {
  static const std::vector<uint8_t> bytes = WithNewGroups();
  return bytes;
}

// The new macro group (timer false) or timer group.
CRtDevice* NewGroup(ScreensRun& s, bool timer) {
  CItemList* list = s.Store().GetDeviceList(kMacroSection);
  for (ListPosition p = list->GetHeadPosition(); p;) {
    auto* device = static_cast<CRtDevice*>(list->GetNext(p));
    if (device->IsVisible() && device->GetPanelCount(false) > 0 && device->IsTimerGroup() == timer) return device;
  }
  return nullptr;
}

CStateButton* PanelButton(ScreensRun& s, const std::string& label) {
  return FindButton(s.Features().GetPanelWidget(),
                    [&](CStateButton* b) { return b->GetText(0) && TextOf(b->GetText(0)) == label; });
}

std::string Label(ScreensRun& s, int key) {
  const CTextString* text = s.Nav().GetKeyLabel(key);
  return text ? TextOf(text) : "";
}

size_t CountTones(ScreensRun& s, uint32_t hz, size_t from = 0) {
  size_t n = 0;
  const auto& tones = s.run.host.Tones();
  for (size_t i = from; i < tones.size(); ++i) n += tones[i].tone.frequency == hz ? 1 : 0;
  return n;
}

// The group's first panel shown in EDIT mode, from the device section as a user gets there.
void EditGroup(ScreensRun& s, CRtDevice* group) {
  ASSERT_NE(group, nullptr);
  s.Features().ShowPanel(group, 0, false, false);
  ASSERT_EQ(s.Ui().GetSection(), kMacroSection);
  s.Ui().SetMode(BuildTraits::kModeEdit);
  ASSERT_NE(s.Features().GetPanelWidget(), nullptr);
}

// A list of these delays written and made the button's list in one edit; the list's offset (0 when
// it was not stored).
uint32_t StoreDelayList(ScreensRun& s, uint32_t record, const std::vector<uint32_t>& delays) {
  CKVFStore& store = s.Store();
  auto* list = new CActionList(0);
  for (uint32_t delay : delays) list->AddAction(new CDelayAction(delay), false);
  store.BeginEdit(false);
  uint32_t offset = 0;
  if (store.WriteActionList(list) && store.SetButtonActions(record, list->GetRecordOffset())) {
    offset = list->GetRecordOffset();
  }
  store.EndEdit(false, true);
  delete list;
  return offset;
}

// The group's "New" button pressed with soft key 0 held in USE mode: its list opens in the editor.
void OpenNewButtonList(ScreensRun& s, CRtDevice* group) {
  s.Ui().SetMode(BuildTraits::kModeUse);
  s.Features().ShowPanel(group, group->GetFirstPanel(false), true, false);
  s.run.Press(0);
  Tap(s, PanelButton(s, "New"));
  s.run.Release(0);
}

// The run started on the fixture (made before the run) with the first panel of the new macro group
// (timer false) or timer group in EDIT mode; the panel's "New" button.
CStateButton* StartGroupEdit(ScreensRun& s, const std::vector<uint8_t>& bytes, bool timer, CRtDevice*& group) {
  s.Start(bytes);
  group = NewGroup(s, timer);
  EditGroup(s, group);
  return PanelButton(s, "New");
}

// The run started on the fixture with the device's panels shown in EDIT mode; the device.
CRtDevice* StartDeviceEdit(ScreensRun& s, const std::vector<uint8_t>& bytes, uint32_t record) {
  s.Start(bytes);
  CRtDevice* device = s.Store().FindDevice(record);
  s.Ui().SetMode(BuildTraits::kModeEdit);
  s.Features().ShowPanel(device, 0, false, false);
  return device;
}

// Entries of a stored list as "kind:a:b" (9-byte entries after the two count bytes).
std::string StoredEntries(ScreensRun& s, uint32_t list) {
  const uint8_t* image = s.Store().GetImage();
  std::ostringstream out;
  const int count = image[list + 1];
  out << int(image[list]) << "/" << count;
  for (int i = 0; i < count; ++i) {
    const uint8_t* entry = image + list + 2 + 9 * i;
    out << " " << int(entry[0]) << ":" << ReadBE32(entry + 1) << ":" << ReadBE32(entry + 5);
  }
  return out.str();
}

// The editor's reader on the saved file: the list of the first button of the group's first panel.
std::string ModelButtonList(const std::vector<uint8_t>& file, bool timerGroup) {
  FakeModelHost host(3);
  CKVFData data;
  CMemoryStream stream(file.data(), file.size());
  EXPECT_EQ(data.Read(stream), kKVFOk);
  std::string text = "?";
  // The reader hands every group over; all are deleted at the end.
  std::vector<CDovDevice*> groups;
  std::vector<CDovDevice*> all;
  for (int section = 0; section < 3; ++section) {
    data.ResetSection(section);
    while (CDovDevice* g = data.GetNextGroup(section)) (section == kMacroSection ? groups : all).push_back(g);
  }
  for (CDovDevice* g : groups) {
    if (g->IsTimerGroup() != timerGroup || g->Panels().empty() || text != "?") continue;
    CDovPanel* panel = g->Panels().front();
    for (int z = 0; z < panel->GetChildCount(); ++z) {
      const CDovItem* item = panel->GetChild(panel->GetChildSlot(z));
      if (!item || item->GetKind() != kItemButton) continue;
      const CDovActionList* list = static_cast<const CDovButton*>(item)->GetActionList();
      if (!list) {
        text = "-";
        break;
      }
      text.clear();
      for (const CDovAction* action : list->Actions()) {
        if (!text.empty()) text += "; ";
        switch (action->GetKind()) {
          case kestro::ActionKind::ButtonAlias:
            text += "button " + static_cast<const CDovAlias*>(action)->GetButton()->GetLabel();
            break;
          case kestro::ActionKind::KeyAlias: {
            auto* alias = static_cast<const CDovAlias*>(action);
            text += "key " + alias->GetDevice()->GetName() + " " + std::to_string(alias->GetKey());
            break;
          }
          case kestro::ActionKind::DeviceAlias:
            text += "device " + static_cast<const CDovAlias*>(action)->GetDevice()->GetName();
            break;
          case kestro::ActionKind::Timer: {
            auto* timer = static_cast<const CDovTimerAction*>(action);
            text += "timer";
            for (bool start : {true, false}) {
              const CDovAction* entry = timer->Action(start);
              text += start ? " start " : " stop ";
              text += entry ? std::to_string(static_cast<int>(entry->GetKind())) : "none";
            }
            break;
          }
          default:
            text += std::to_string(static_cast<int>(action->GetKind()));
        }
      }
      JumpTarget jump = list->GetJumpTarget();
      if (jump.IsPanel()) text += " jump " + jump.GetPanel()->GetGroup()->GetName();
      break;
    }
  }
  for (CDovDevice* g : groups) delete g;
  for (CDovDevice* g : all) delete g;
  return text;
}

std::vector<uint8_t> SavedFile(ScreensRun& s) {
  s.Store().Save();
  return ReadFileBytes(s.run.ConfigPath());
}

// --- EDIT mode: recording presses into a macro ---

TEST(MacroEdit, PressesElsewhereAreRecordedAndSavedIntoTheButton) {
  const std::vector<uint8_t>& bytes = Fixture();
  ScreensRun s;
  CRtDevice* group = nullptr;
  CStateButton* button = StartGroupEdit(s, bytes, false, group);
  ASSERT_NE(button, nullptr);
  const uint32_t record = button->GetId();
  ASSERT_EQ(ReadBE32(s.Store().GetImage() + record + 4), 0u);
  Tap(s, button);
  ASSERT_TRUE(s.Ui().HasActionList());
  EXPECT_TRUE(s.Ui().IsListEditorOpen());
  EXPECT_TRUE(s.Ui().IsInPlaceEdit());
  EXPECT_FALSE(s.Ui().IsEditingTimerList());
  EXPECT_EQ(s.Ui().GetEditedDevice(), group);
  EXPECT_FALSE(s.Menu(kMacroSection).IsOpen()) << "a plain list closes the macro menu";
  EXPECT_EQ(Label(s, 0), "CLOSE");
  EXPECT_EQ(Label(s, 1), "") << "nothing to play yet";
  ASSERT_NE(s.Features().GetActionList(), nullptr);
  EXPECT_EQ(s.Features().GetActionList()->GetActionCount(), 0);

  // To the TV: a button, a hard key (key 1 "Exit" has a label), and the device key with soft key 0.
  CRtDevice* tv = s.Store().FindDevice(kTv);
  s.Features().ShowPanel(tv, 0, false, false);
  ASSERT_EQ(s.Ui().GetSection(), 1);
  EXPECT_FALSE(s.Ui().IsListEditorOpen());
  EXPECT_TRUE(s.Ui().HasActionList()) << "the list lives on while editing in place";
  EXPECT_TRUE(s.Ui().GetIndicatorTimer()->IsRunning()) << "\"EDIT\" blinks away from the edited group";
  size_t tones = s.run.host.Tones().size();
  ASSERT_NE(PanelButton(s, "Timer"), nullptr);
  const uint32_t tvButton = PanelButton(s, "Timer")->GetId();
  Tap(s, PanelButton(s, "Timer"));
  s.run.KeyTap(3);
  EXPECT_EQ(CountTones(s, kAttentionHz, tones), 2u);
  s.run.Press(0);  // soft key 0 "Menu" is itself recorded
  s.Features().OnPress(nullptr, BuildTraits::kDeviceKey, true, nullptr);
  s.run.Release(0);
  CActionList* list = s.Features().GetActionList();
  ASSERT_EQ(list->GetActionCount(), 4);
  EXPECT_EQ(list->GetJumpDevice(), kTv);
  EXPECT_EQ(list->GetJumpPanel(), tv->GetCurrentPanel()) << "the macro ends on the device's panel";

  // Leaving EDIT asks.
  const std::vector<uint8_t> before = Image(s);
  s.Ui().SetMode(BuildTraits::kModeUse);
  ASSERT_TRUE(s.Ui().HasBoxMark(CUserInterface::kBoxSave));
  ASSERT_NE(s.Ui().GetBoxLine(0), nullptr);
  EXPECT_EQ(TextOf(s.Ui().GetBoxLine(0)->GetText()), "You have edited a timer or macro.");
  EXPECT_TRUE(Image(s) == before) << "nothing written before the answer";
  tones = s.run.host.Tones().size();
  s.Ui().CloseMessageBox(1);
  EXPECT_EQ(CountTones(s, kAttentionHz, tones), 1u);
  EXPECT_FALSE(s.Ui().HasBoxMark(CUserInterface::kBoxSave));
  EXPECT_FALSE(s.Ui().IsInPlaceEdit());
  EXPECT_FALSE(s.Ui().HasActionList());
  EXPECT_EQ(s.Ui().GetMode(), BuildTraits::kModeUse);

  const uint32_t saved = ReadBE32(s.Store().GetImage() + record + 4);
  ASSERT_NE(saved, 0u);
  // Button alias (TV, its "Timer" button), key aliases (TV, 3) and (TV, 0), device alias (TV), the
  // jump (TV, its panel); every entry 9 bytes.
  EXPECT_EQ(StoredEntries(s, saved), "13/5 2:" + std::to_string(kTv) + ":" + std::to_string(tvButton) + " 5:" +
                                         std::to_string(kTv) + ":3 5:" + std::to_string(kTv) + ":0 6:" +
                                         std::to_string(kTv) + ":0 3:" + std::to_string(kTv) + ":" +
                                         std::to_string(tv->GetCurrentPanel()));
  EXPECT_TRUE(group->IsPanelVisible(group->GetFirstPanel(false))) << "the panel now holds a programmed button";
  EXPECT_EQ(ModelButtonList(SavedFile(s), false), "button Timer; key TV 3; key TV 0; device TV jump TV");
  s.Save("macro_recorded");
}

TEST(MacroEdit, UnchangedAndCancelledEditsWriteNothing) {
  struct Case {
    const char* name;
    bool change;
    uint8_t answer;
  };
  const Case cases[] = {{"unchanged asks nothing", false, 0}, {"cancel discards", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t>& bytes = Fixture();
    ScreensRun s;
    // The TV's key 2 list, edited from the device section (key 2 loads it).
    CRtDevice* tv = StartDeviceEdit(s, bytes, kTv);
    s.run.KeyTap(2);
    ASSERT_TRUE(s.Ui().HasActionList());
    EXPECT_EQ(s.Features().GetOwnerKey(), 2);
    const std::vector<uint8_t> before = Image(s);
    if (c.change) {
      s.Features().ShowPanel(tv, 0, true, false);
      s.run.KeyTap(3);
      ASSERT_EQ(s.Features().GetActionList()->GetActionCount(), 1);
    }
    s.Ui().SetMode(BuildTraits::kModeLearn);
    EXPECT_EQ(s.Ui().HasBoxMark(CUserInterface::kBoxSave), c.change);
    if (c.change) s.Ui().CloseMessageBox(c.answer);
    EXPECT_FALSE(s.Ui().IsBoxOpen());
    EXPECT_FALSE(s.Ui().IsInPlaceEdit());
    EXPECT_FALSE(s.Ui().HasActionList());
    EXPECT_EQ(s.Ui().GetMode(), BuildTraits::kModeLearn) << "the chosen mode";
    EXPECT_EQ(tv->GetKeyActions(2), 0u);
    EXPECT_TRUE(Image(s) == before);
  }
}

// A save that does not fit in memory is not reported as done: the error beep, nothing written,
// the stored list stays.
TEST(MacroEdit, ASaveWithoutRoomGivesTheErrorBeepAndKeepsTheStoredList) {
  const std::vector<uint8_t>& bytes = Fixture();
  ScreensRun s;
  // The home group's key 2 list (the TV would be offered its code setup back in USE).
  CRtDevice* home = StartDeviceEdit(s, bytes, kHome);
  s.run.KeyTap(2);
  s.Features().ShowPanel(home, 0, true, false);
  s.run.KeyTap(3);
  ASSERT_EQ(s.Features().GetActionList()->GetActionCount(), 1);
  // Memory filled up with texts until not even a one-letter text fits.
  CKVFStore& store = s.Store();
  store.BeginEdit(false);
  const std::string filler(127, 'x');  // the text keeps a pointer to it
  const CTextString big(filler.c_str());
  const CTextString small("x");
  while (store.WriteText(&big) != 0) {
  }
  while (store.WriteText(&small) != 0) {
  }
  store.EndEdit(true, true);
  s.Ui().SetMode(BuildTraits::kModeLearn);
  ASSERT_TRUE(s.Ui().HasBoxMark(CUserInterface::kBoxSave));
  const std::vector<uint8_t> before = Image(s);
  const size_t tones = s.run.host.Tones().size();
  s.Ui().CloseMessageBox(1);
  EXPECT_EQ(CountTones(s, kErrorHz, tones), 1u);
  EXPECT_EQ(CountTones(s, kAttentionHz, tones), 0u);
  EXPECT_EQ(home->GetKeyActions(2), 0u);
  EXPECT_TRUE(Image(s) == before);
  EXPECT_FALSE(s.Ui().IsInPlaceEdit());
  // The end of the edit reported the full memory: the controller went back to USE.
  EXPECT_TRUE(s.Ui().IsLowMemory());
  EXPECT_EQ(s.Ui().GetMode(), BuildTraits::kModeUse);
  ValidReload();
}

// A key's list and the device's own list (the device key) are saved into the device's record; a
// list that outgrows its record moves and the reference follows.
TEST(MacroEdit, SavedKeyListsAndTheDevicesOwnListGoToTheirOwner) {
  struct Case {
    const char* name;
    int key;
    uint32_t field;  // in the device record
    int oldCount;
  };
  const Case cases[] = {{"key 2, no list before", 2, kStoreLayout.keyListsAt + 4 * 2, 0},
                        {"device key, own list full", BuildTraits::kDeviceKey, kStoreLayout.deviceActionsAt, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t>& bytes = Fixture();
    ScreensRun s;
    CRtDevice* tv = StartDeviceEdit(s, bytes, kTv);
    const uint32_t old = ReadBE32(s.Store().GetImage() + kTv + c.field);
    s.Features().OnPress(nullptr, c.key, true, nullptr);
    ASSERT_EQ(s.Features().GetActionList()->GetActionCount(), c.oldCount);
    s.Features().ShowPanel(tv, 0, true, false);
    s.run.KeyTap(4);
    s.Ui().SetMode(BuildTraits::kModeUse);
    ASSERT_TRUE(s.Ui().HasBoxMark(CUserInterface::kBoxSave));
    s.Ui().CloseMessageBox(1);
    const uint32_t saved = ReadBE32(s.Store().GetImage() + kTv + c.field);
    EXPECT_NE(saved, old) << "a new record";
    EXPECT_EQ(c.key == BuildTraits::kDeviceKey ? tv->GetActionsOffset() : tv->GetKeyActions(c.key), saved);
    // The old entries first, then the key alias (TV, 4).
    const uint8_t* entry = s.Store().GetImage() + saved + 2 + 9 * c.oldCount;
    EXPECT_EQ(s.Store().GetImage()[saved + 1], c.oldCount + 1);
    EXPECT_EQ(entry[0], kEntryKeyAlias);
    EXPECT_EQ(ReadBE32(entry + 1), kTv);
    EXPECT_EQ(ReadBE32(entry + 5), 4u);
    ValidReload();
  }
}

TEST(MacroEdit, AnAliasThatWouldPlayItsOwnListIsRefused) {
  const std::vector<uint8_t>& bytes = Fixture();
  ScreensRun s;
  CRtDevice* tv = StartDeviceEdit(s, bytes, kTv);
  // The device key loads the TV's own list.
  s.Features().OnPress(nullptr, BuildTraits::kDeviceKey, true, nullptr);
  ASSERT_TRUE(s.Ui().HasActionList());
  EXPECT_EQ(s.Features().GetOwnerKey(), BuildTraits::kDeviceKey);
  CActionList* list = s.Features().GetActionList();
  EXPECT_EQ(TextOf(list->GetName()), "TV");
  const int count = list->GetActionCount();
  s.Features().ShowPanel(tv, 0, true, false);
  const size_t tones = s.run.host.Tones().size();
  s.run.Press(0);  // records key 0 ("Menu")
  s.Features().OnPress(nullptr, BuildTraits::kDeviceKey, true, nullptr);  // the TV's own list in itself
  s.run.Release(0);
  EXPECT_EQ(CountTones(s, kErrorHz, tones), 1u);
  EXPECT_EQ(CountTones(s, kAttentionHz, tones), 1u);
  EXPECT_EQ(list->GetActionCount(), count + 1);
  EXPECT_EQ(list->GetJumpPanel(), 0u) << "no jump from a refused alias";
}

TEST(MacroEdit, ChoosingEditWithTheEditorOpenEditsThatListInPlace) {
  const std::vector<uint8_t>& bytes = Fixture();
  ScreensRun s;
  // The new group's button with a list of one delay, opened read-only in USE mode.
  CRtDevice* group = nullptr;
  CStateButton* button = StartGroupEdit(s, bytes, false, group);
  ASSERT_NE(button, nullptr);
  const uint32_t record = button->GetId();
  const uint32_t first = StoreDelayList(s, record, {500});
  ASSERT_NE(first, 0u);
  OpenNewButtonList(s, group);
  ASSERT_TRUE(s.Ui().IsListEditorOpen());
  EXPECT_FALSE(CActionList::GetEditorButton(5)->IsShown()) << "read-only: no \"Delay\"";

  s.Ui().SetMode(BuildTraits::kModeEdit);
  EXPECT_TRUE(s.Ui().IsInPlaceEdit());
  EXPECT_TRUE(s.Ui().IsListEditorOpen());
  ASSERT_TRUE(CActionList::GetEditorButton(5)->IsShown()) << "editable now";
  Tap(s, CActionList::GetEditorButton(5));
  ASSERT_EQ(s.Features().GetActionList()->GetActionCount(), 2);
  EXPECT_EQ(Label(s, 1), "PLAY");
  s.Save("macro_editor");

  // CLOSE ends the edit with the save question.
  s.run.KeyTap(0);
  ASSERT_TRUE(s.Ui().HasBoxMark(CUserInterface::kBoxSave));
  s.Ui().CloseMessageBox(1);
  EXPECT_EQ(s.Ui().GetMode(), BuildTraits::kModeEdit);
  EXPECT_FALSE(s.Ui().IsInPlaceEdit());
  const uint32_t saved = ReadBE32(s.Store().GetImage() + record + 4);
  EXPECT_EQ(saved, first) << "written in place: a new record has eight spare slots";
  EXPECT_EQ(StoredEntries(s, saved), "9/2 4:0:500 4:0:500");
}

// --- Timers ---

TEST(TimerEdit, AButtonWithoutAListInATimerGroupStartsANewTimer) {
  const std::vector<uint8_t>& bytes = Fixture();
  ScreensRun s;
  CRtDevice* group = nullptr;
  CStateButton* button = StartGroupEdit(s, bytes, true, group);
  ASSERT_NE(button, nullptr);
  const uint32_t record = button->GetId();
  const uint32_t chainBefore = ReadBE32(s.Store().GetImage() + 60);
  Tap(s, button);
  CActionList* list = s.Features().GetActionList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(CScreenFeatures::IsTimerList(list));
  EXPECT_TRUE(s.Ui().IsEditingTimerList());
  EXPECT_EQ(list->GetTimerEntryMode(), 1) << "START shown";
  // The paging keys switch the entries; the counter is hidden.
  EXPECT_EQ(Label(s, 7), "");
  EXPECT_EQ(Label(s, 8), "down");
  EXPECT_EQ(s.Ui().GetPageCounter()->GetParent(), nullptr);
  EXPECT_EQ(Label(s, 1), "") << "the entry has no action";
  s.Features().StepPanel(true, false);
  EXPECT_EQ(list->GetTimerEntryMode(), 2) << "STOP shown";
  EXPECT_EQ(Label(s, 7), "up");
  EXPECT_EQ(Label(s, 8), "");
  s.Features().StepPanel(false, false);
  EXPECT_EQ(list->GetTimerEntryMode(), 1);

  // A press on the TV becomes the START entry's action; a second one replaces it.
  CRtDevice* tv = s.Store().FindDevice(kTv);
  s.Features().ShowPanel(tv, 0, false, false);
  s.run.KeyTap(3);
  s.run.KeyTap(4);
  ASSERT_EQ(list->GetActionCount(), 1);
  // Back on the timer group the editor shows the entry again, with "DEL".
  s.Features().ShowPanel(group, 0, false, false);
  s.Ui().Features().ShowListEditor();
  EXPECT_TRUE(list->TimerEntryHasActions());
  EXPECT_EQ(Label(s, 1), "DEL");

  s.Ui().SetMode(BuildTraits::kModeUse);
  ASSERT_TRUE(s.Ui().HasBoxMark(CUserInterface::kBoxSave));
  s.Ui().CloseMessageBox(1);
  const uint32_t saved = ReadBE32(s.Store().GetImage() + record + 4);
  ASSERT_NE(saved, 0u);
  const uint8_t* image = s.Store().GetImage();
  EXPECT_EQ(image[saved + 1], 1) << "one entry";
  EXPECT_EQ(image[saved + 2], kEntryTimer);
  const uint32_t timer = ReadBE32(image + saved + 2 + 5);
  EXPECT_EQ(ReadBE32(image + 60), timer) << "the new timer heads the chain";
  EXPECT_EQ(ReadBE32(image + timer), chainBefore);
  EXPECT_EQ(ModelButtonList(SavedFile(s), true), "timer start 5 stop none");
}

TEST(TimerEdit, DelClearsTheShownEntry) {
  const std::vector<uint8_t>& bytes = Fixture();
  ScreensRun s;
  CRtDevice* group = nullptr;
  Tap(s, StartGroupEdit(s, bytes, true, group));
  CActionList* list = s.Features().GetActionList();
  CRtDevice* tv = s.Store().FindDevice(kTv);
  s.Features().ShowPanel(tv, 0, false, false);
  s.run.KeyTap(3);
  s.Features().ShowPanel(group, 0, false, false);
  s.Ui().Features().ShowListEditor();
  ASSERT_EQ(Label(s, 1), "DEL");
  s.run.KeyTap(1);
  EXPECT_FALSE(list->TimerEntryHasActions());
  EXPECT_EQ(Label(s, 1), "");
  EXPECT_EQ(s.Features().GetSavedLabel(1), nullptr);
}

// A field of the editor that holds the input focus (the minute spinner) takes soft keys 0 and 1:
// they step the minute instead of closing the editor or clearing the entry.
TEST(TimerEdit, TheSelectedMinuteSpinnerTakesSoftKeys0And1) {
  const std::vector<uint8_t>& bytes = Fixture();
  ScreensRun s;
  CRtDevice* group = nullptr;
  Tap(s, StartGroupEdit(s, bytes, true, group));
  CActionList* list = s.Features().GetActionList();
  ASSERT_NE(list, nullptr);
  list->Rewind();
  auto* timer = static_cast<CTimerAction*>(list->NextAction());
  ASSERT_EQ(timer->GetKind(), kActionTimer);
  CSpinner* spinner = nullptr;
  std::function<void(CWidget*)> find = [&](CWidget* w) {
    if (auto* found = dynamic_cast<CSpinner*>(w)) spinner = found;
    for (CWidget* child = w->GetFirstChild(); child; child = child->GetNextSibling()) {
      find(child);
      if (child->GetNextSibling() == w->GetFirstChild()) break;
    }
  };
  find(CActionList::GetEditorRoot());
  ASSERT_NE(spinner, nullptr);
  Tap(s, spinner);
  ASSERT_TRUE(CActionList::HasSelectedWidget());
  const int16_t minute = timer->GetSelectedMinutes();
  s.run.KeyTap(1);
  EXPECT_EQ(timer->GetSelectedMinutes(), (minute + 1) % 1440);
  s.run.KeyTap(0);
  s.run.KeyTap(0);
  EXPECT_EQ(timer->GetSelectedMinutes(), (minute + 1439) % 1440);
  EXPECT_TRUE(s.Ui().IsListEditorOpen()) << "key 0 did not close the editor";
  EXPECT_FALSE(s.Ui().HasBoxMark(CUserInterface::kBoxSave));
}

// --- USE mode: OPEN, PLAY, STOP ---

TEST(MacroUse, OpenShowsTheListWithoutPlayingThenPlayAndStop) {
  const std::vector<uint8_t>& bytes = Fixture();
  ScreensRun s;
  // A macro of two delays and a beep on the new group's button, saved through EDIT mode.
  CRtDevice* group = nullptr;
  CStateButton* button = StartGroupEdit(s, bytes, false, group);
  ASSERT_NE(button, nullptr);
  const uint32_t record = button->GetId();
  ASSERT_NE(StoreDelayList(s, record, {3000, 3000}), 0u);
  s.Ui().SetMode(BuildTraits::kModeUse);
  group->SetCurrentPanelVisible(true);
  s.Features().ShowPanel(group, group->GetFirstPanel(false), true, false);
  EXPECT_EQ(Label(s, 0), "OPEN");
  s.run.Press(0);
  Tap(s, PanelButton(s, "New"));
  s.run.Release(0);
  EXPECT_TRUE(s.Ui().IsListEditorOpen());
  EXPECT_FALSE(s.Ui().IsPlaying()) << "OPEN shows the list without playing it";
  EXPECT_FALSE(s.Ui().IsInPlaceEdit());
  EXPECT_EQ(Label(s, 0), "CLOSE");
  EXPECT_EQ(Label(s, 1), "PLAY");
  EXPECT_EQ(CActionList::GetEditedList(), s.Features().GetActionList());

  s.run.KeyTap(1);
  EXPECT_TRUE(s.Ui().IsPlaying());
  EXPECT_TRUE(CActionList::IsPlaying());
  EXPECT_EQ(Label(s, 0), "");
  EXPECT_EQ(Label(s, 1), "STOP");
  s.run.KeyTap(0);
  EXPECT_TRUE(s.Ui().IsListEditorOpen()) << "CLOSE waits while the list plays";
  s.run.KeyTap(1);
  EXPECT_FALSE(s.Ui().IsPlaying());
  EXPECT_FALSE(CActionList::IsPlaying());
  EXPECT_EQ(Label(s, 0), "CLOSE");
  EXPECT_EQ(Label(s, 1), "PLAY");
  EXPECT_TRUE(s.Ui().HasActionList()) << "the editor keeps the list";

  s.run.KeyTap(0);
  EXPECT_FALSE(s.Ui().IsListEditorOpen());
  EXPECT_FALSE(s.Ui().HasActionList());
  EXPECT_EQ(CActionList::GetEditedList(), nullptr);
  EXPECT_EQ(Label(s, 0), "OPEN");
  EXPECT_EQ(Label(s, 1), "");

  // OPEN with a send key the group has no list for: the error beep.
  const size_t tones = s.run.host.Tones().size();
  s.run.Press(0);
  s.run.KeyTap(5);
  s.run.Release(0);
  EXPECT_EQ(CountTones(s, kErrorHz, tones), 1u);
  EXPECT_FALSE(s.Ui().IsListEditorOpen());
}

// While the editor shows a plain list, soft keys 7 and 8 stay the editor's scroll keys when the
// paging labels are updated (as after the section menu closes); they do not page the panels.
TEST(MacroUse, PagingLabelsLeaveTheEditorItsScrollKeys) {
  const std::vector<uint8_t>& bytes = Fixture();
  ScreensRun s;
  CRtDevice* group = nullptr;
  CStateButton* button = StartGroupEdit(s, bytes, false, group);
  ASSERT_NE(button, nullptr);
  const uint32_t record = button->GetId();
  ASSERT_NE(StoreDelayList(s, record, {100, 200, 300, 400, 500, 600, 700, 800}), 0u);
  OpenNewButtonList(s, group);
  ASSERT_TRUE(s.Ui().IsListEditorOpen());
  ASSERT_EQ(Label(s, 8), "down");
  const uint32_t panel = s.Features().GetShownPanel();
  s.Ui().Features().UpdatePagingLabels();
  EXPECT_EQ(Label(s, 8), "down");
  EXPECT_EQ(s.Ui().GetPageCounter()->GetParent(), nullptr) << "no page counter over the editor";
  s.run.KeyTap(8);
  EXPECT_EQ(CActionList::GetTopRow(), 1) << "the editor scrolled";
  EXPECT_EQ(s.Features().GetShownPanel(), panel);
  EXPECT_TRUE(s.Ui().IsListEditorOpen());
}

// Showing the panel that is already shown still closes the list editor.
TEST(MacroUse, ShowingTheShownPanelAgainClosesTheEditor) {
  const std::vector<uint8_t>& bytes = Fixture();
  ScreensRun s;
  CRtDevice* group = nullptr;
  CStateButton* button = StartGroupEdit(s, bytes, false, group);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(StoreDelayList(s, button->GetId(), {500}), 0u);
  OpenNewButtonList(s, group);
  ASSERT_TRUE(s.Ui().IsListEditorOpen());
  const uint32_t panel = s.Features().GetShownPanel();
  s.Features().ShowPanel(group, panel, false, false);
  EXPECT_EQ(s.Features().GetShownPanel(), panel);
  EXPECT_FALSE(s.Ui().IsListEditorOpen());
}

// The top bar (240 x 77) without the page counter's box (42 x 18 at (4, 45)), and the colours seen
// in that box.
struct TopBar {
  std::vector<uint32_t> around;
  std::set<uint32_t> counter;
};
TopBar TopBarPixels(ScreensRun& s) {
  TopBar bar;
  for (int y = 0; y < CUserInterface::kTopBarHeight; ++y) {
    for (int x = 0; x < 240; ++x) {
      const uint32_t pixel = s.run.host.FrameBuffer()->Pixel(x, y);
      const bool inCounter = x >= CScreenFeatures::kCounterX && x < CScreenFeatures::kCounterX + 42 &&
                             y >= CScreenFeatures::kCounterY && y < CScreenFeatures::kCounterY + 18;
      if (inCounter) {
        bar.counter.insert(pixel);
      } else {
        bar.around.push_back(pixel);
      }
    }
  }
  return bar;
}

// The save question answered in USE mode redraws what its box covered: the top bar stays as it was
// before the edit, and the page counter is its white box with the black text over the bar's picture.
TEST(MacroEdit, TheSaveQuestionLeavesTheTopBarAsItWas) {
  struct Case {
    const char* name;
    bool onTv;       // the edit ends on the TV's panel, else on the group's own
    uint8_t answer;  // 1 save, 0 cancel
  };
  const Case cases[] = {{"saved in the macro section", false, 1},
                        {"cancelled in the macro section", false, 0},
                        {"saved on the TV", true, 1}};
  const std::set<uint32_t> box{0xFFFFFF, 0x000000};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t>& bytes = Fixture();
    ScreensRun s;
    s.Start(bytes);
    CRtDevice* group = NewGroup(s, false);
    ASSERT_NE(group, nullptr);
    CRtDevice* tv = s.Store().FindDevice(kTv);
    CRtDevice* last = c.onTv ? tv : group;
    s.Features().ShowPanel(last, 0, false, false);
    if (c.onTv) ReturnToSection(s);  // the TV's tab and bar as a user reaches them
    const TopBar before = TopBarPixels(s);
    EditGroup(s, group);
    Tap(s, PanelButton(s, "New"));
    ASSERT_TRUE(s.Ui().IsListEditorOpen());
    if (c.onTv) {
      s.Features().ShowPanel(tv, 0, false, false);
      s.run.KeyTap(3);
    } else {
      Tap(s, CActionList::GetEditorButton(5));  // "Delay"
    }
    ASSERT_EQ(s.Features().GetActionList()->GetActionCount(), 1);
    s.Ui().SetMode(BuildTraits::kModeUse);
    ASSERT_TRUE(s.Ui().HasBoxMark(CUserInterface::kBoxSave));
    s.Ui().CloseMessageBox(c.answer);
    ASSERT_EQ(s.Ui().GetMode(), BuildTraits::kModeUse);
    ASSERT_EQ(s.Ui().GetCurrentDevice(s.Ui().GetSection()), last);
    // A cancel leaves the new group's panel without a programmed button: no counter.
    ASSERT_EQ(s.Ui().GetPageCounter()->GetParent() != nullptr, c.answer == 1) << "the counter is shown";
    const TopBar after = TopBarPixels(s);
    EXPECT_TRUE(after.around == before.around) << "the top bar as before the edit";
    EXPECT_TRUE(after.counter == (c.answer == 1 ? box : before.counter)) << "the counter's box: white with black text";
    s.Save(std::string("macro_answered_") + (c.onTv ? "tv" : "group") + std::to_string(c.answer));
  }
}

}  // namespace
}  // namespace kestro::test
