// ADD, DEL and MOVE on the remote over tests/fixtures/kvf/edits_60301.kvf (template, ordinary and
// deleted devices, a macro group and a timer group): devices created from templates, copied with
// and without their codes, restored; new groups; full memory; every kind of deletion; reordering.
// After each edit the image must load again and the saved file is read back with the editor's
// reader.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/fake_model_context.h"
#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/store_layout.h"
#include "kestro/screens/device_edits.h"
#include "kestro/screens/mode_menu.h"
#include "screens/picker_tap.h"
#include "screens/screens_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

constexpr int kDevices = 1;
constexpr int kMacros = 2;
constexpr uint32_t kAttention = 3200;
constexpr uint32_t kError = 100;

// Counts the timer plans the edits ask for.
class PlanFeatures : public CScreenFeatures {
 public:
  using CScreenFeatures::CScreenFeatures;
  void RescheduleTimers(bool request) override {
    if (request) ++plans;
  }
  int plans = 0;
};

class EditParts : public CScreenParts {
 public:
  IControllerFeatures* CreateFeatures(CUserInterface& ui) override { return features = new PlanFeatures(ui); }
  PlanFeatures* features = nullptr;
};

class EditRun {
 public:
  explicit EditRun(uint32_t memoryKb = 64) : run(TestHost::Options(), memoryKb) { SetFirmwareScreens(&screens); }

  void Start(const char* fixture = "edits_60301.kvf") {
    run.WriteConfig(run.FixtureBytes(fixture));
    run.StoreSettings(SettingsBlock(240, 240));
    run.Start();
    run.FinishSplash();
  }
  CUserInterface& Ui() {
    auto* ui = dynamic_cast<CUserInterface*>(run.System().GetController());
    if (!ui) throw std::runtime_error("no controller");
    return *ui;
  }
  PlanFeatures& Features() { return *parts.features; }
  CKVFStore& Store() { return *Ui().GetStore(); }
  CMenuScreen* Menu(int section) { return dynamic_cast<CMenuScreen*>(Ui().GetMenuScreen(section)); }
  CMenuScreen* Picker() { return dynamic_cast<CMenuScreen*>(Ui().GetPicker()); }

  CRtDevice* Device(int section, const std::string& name) {
    CItemList* list = Store().GetDeviceList(section);
    for (ListPosition pos = list->GetHeadPosition(); pos;) {
      auto* device = static_cast<CRtDevice*>(list->GetNext(pos));
      if (TextOf(device->GetName()) == name) return device;
    }
    return nullptr;
  }
  void Tap(const CWidget* widget) {
    ASSERT_NE(widget, nullptr);
    int16_t x = 0, y = 0;
    ControllerRun::Centre(widget, &x, &y);
    run.host.Tap(x, y);
  }
  // Presses a button of the open box (0 Cancel, then the answers in order).
  void Answer(int answer) {
    ASSERT_TRUE(Ui().IsBoxOpen());
    Tap(Ui().GetBoxButton(answer));
  }
  // Taps the named device in the ADD or MOVE picker.
  void Choose(const std::string& name) {
    CMenuScreen* picker = Picker();
    ASSERT_NE(picker, nullptr);
    for (int i = 0; i < picker->GetItemCount(); ++i) {
      if (TextOf(picker->GetItem(i)->GetName()) == name) return Tap(picker->GetItemButton(i));
    }
    FAIL() << "no " << name << " in the picker";
  }
  int Tones(uint32_t frequency) const {
    int n = 0;
    for (const ToneRecord& tone : run.host.Tones()) n += tone.tone.frequency == frequency ? 1 : 0;
    return n;
  }
  std::string Save(const std::string& name) { return SaveScreen(run.host, name); }
  std::vector<uint8_t> Image() { return {Store().GetImage(), Store().GetImage() + Store().GetMemorySize()}; }

  EditParts parts;
  CControllerScreens screens{&parts};
  FirmwareRun run;
};

std::string Names(const std::vector<CRtDevice*>& devices) {
  std::string text;
  for (CRtDevice* device : devices) text += (text.empty() ? "" : " ") + TextOf(device->GetName());
  return text;
}

std::string Names(IMenuScreen* menu) { return menu ? Names(menu->GetDeviceOrder()) : "-"; }

// What the editor's reader sees of the file: per section "name[panels, buttons with a list, key
// lists, own list, flags]".
std::string EditorView(const std::vector<uint8_t>& file) {
  FakeModelHost host(3);
  CKVFData data;
  CMemoryStream stream(file.data(), file.size());
  EXPECT_EQ(data.Read(stream), kKVFOk);
  std::ostringstream out;
  for (int s = 0; s < 3; ++s) {
    data.ResetSection(s);
    out << s << ":";
    while (CDovDevice* g = data.GetNextGroup(s)) {
      int buttons = 0;
      for (const CDovPanel* panel : g->Panels()) {
        for (int z = 0; z < panel->GetChildCount(); ++z) {
          auto* button = dynamic_cast<const CDovButton*>(panel->GetChild(panel->GetChildSlot(z)));
          if (button && button->GetActionList() && button->GetActionList()->HasActions()) ++buttons;
        }
      }
      int keys = 0;
      for (int k = 0; k < 10; ++k) keys += g->GetKeyActionList(k) && g->GetKeyActionList(k)->HasActions() ? 1 : 0;
      const bool own = g->GetActionList() && g->GetActionList()->HasActions();
      out << " " << g->GetName() << "[" << g->Panels().size() << " " << buttons << " " << keys << " " << own
          << (g->IsTemplate() ? " tpl" : "") << (g->IsTimerGroup() ? " T" : "") << "]";
      delete g;
    }
    out << (s < 2 ? " | " : "");
  }
  return out.str();
}

// The image is valid and loads again; the saved file is what the editor reads.
std::string SavedView(EditRun& r) {
  uint32_t size = 0, sum = 0;
  GetImageChecksum(&size, &sum);
  CKVFStore reloaded;
  EXPECT_EQ(sum, reloaded.Checksum(0, size)) << "stored pair";
  EXPECT_EQ(reloaded.Validate(nullptr), 0) << "the edited image loads again";
  r.Store().Save();
  return EditorView(ReadFileBytes(r.run.ConfigPath()));
}

// Whether the saved view holds this piece (the whole view in the message).
::testing::AssertionResult SavedViewHas(EditRun& r, const std::string& piece) {
  const std::string view = SavedView(r);
  if (view.find(piece) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << view;
}

// The timer records of the chain, from header word 60.
int ChainLength(EditRun& r) {
  const uint8_t* image = r.Store().GetImage();
  int n = 0;
  for (uint32_t at = ReadBE32(image + kStoreLayout.timerChainAt); at != 0 && n < 100; at = ReadBE32(image + at)) ++n;
  return n;
}

const char* const kStartView =
    "0: Home[1 1 0 0] | 1: TV[2 2 2 1] VCR[1 1 0 0 tpl] Amp[0 0 0 0] | 2: Macros[1 1 0 0] Timers[1 1 0 0 T]";

TEST(DeviceEdits, TheFixtureAsTheEditorAndTheRemoteSeeIt) {
  EditRun r;
  r.Start();
  EXPECT_EQ(r.Ui().GetSection(), kDevices);
  EXPECT_EQ(Names(r.Menu(kDevices)), "TV Amp");
  EXPECT_EQ(Names(r.Menu(kMacros)), "Macros Timers");
  EXPECT_EQ(ChainLength(r), 2);
  EXPECT_EQ(EditorView(r.run.FixtureBytes("edits_60301.kvf")), kStartView);
}

// --- ADD ---

TEST(DeviceEdits, AddOffersTheChoicesTheSectionHas) {
  struct Case {
    const char* name;
    int section;
    uint8_t vcrFlags;
    bool create, copy, restore;
  };
  const Case cases[] = {
      {"devices", kDevices, 0x40, true, true, true},
      {"no template device: create greyed", kDevices, 0x00, false, true, true},
      {"groups: the template panel, nothing deleted", kMacros, 0x40, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditRun r;
    std::vector<uint8_t> bytes = r.run.FixtureBytes("edits_60301.kvf");
    const uint32_t vcr = ReadBE32(&bytes[ReadBE32(&bytes[52])]);  // TV's next
    bytes[vcr + kStoreLayout.deviceFlagsAt] = c.vcrFlags;
    const uint32_t size = ReadBE32(&bytes[40]);
    WriteBE16(&bytes[size], Crc16(bytes.data(), size));
    r.run.WriteConfig(bytes);
    r.run.StoreSettings(SettingsBlock(240, 240));
    r.run.Start();
    r.run.FinishSplash();
    if (c.section == kMacros) r.Ui().SetSection(kMacros);
    r.Ui().SetMode(BuildTraits::kModeAdd);
    ASSERT_TRUE(r.Ui().IsBoxOpen());
    EXPECT_EQ(r.Ui().GetAddStep(), 1);
    const bool offered[3] = {c.create, c.copy, c.restore};
    const char* const texts[2][3] = {{"Create New Device", "Copy Existing Device", "Restore Deleted Device"},
                                     {"Create New Group", "Copy Existing Group", "Restore Deleted Group"}};
    for (int i = 0; i < 3; ++i) {
      CStateButton* button = r.Ui().GetBoxButton(i + 1);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->IsEnabled(), offered[i]) << i;
      EXPECT_EQ(TextOf(button->GetText(1)), texts[c.section == kMacros ? 1 : 0][i]);
    }
    if (c.section == kDevices && c.create) r.Save("add_choices");
    // Cancel ends ADD: USE again, nothing written.
    const std::vector<uint8_t> before = r.Image();
    r.Answer(0);
    EXPECT_EQ(r.Ui().GetMode(), BuildTraits::kModeUse);
    EXPECT_EQ(r.Ui().GetAddStep(), 0);
    EXPECT_FALSE(r.Ui().IsBoxOpen());
    EXPECT_EQ(r.Image(), before);
  }
}


// Create, copy and restore in the device section, through the boxes and the picker as the user
// goes: the new device joins the menu and is shown, the mode is USE again, and the file holds it.
TEST(DeviceEdits, AddCreatesCopiesAndRestoresDevices) {
  struct Case {
    const char* name;
    int choice;          // 1 create, 2 copy, 3 restore
    const char* picker;  // what the picker offers
    const char* source;
    int codes;           // the codes question's answer (0: no question)
    bool firstOffered;   // its first choice is offered
    const char* menu;    // the menu afterwards
    const char* shown;   // the device shown
    const char* devices; // the device section as the editor reads the saved file
    int plans;
    int chain;
  };
  const Case cases[] = {
      {"create with codes", 1, "VCR", "VCR", 1, true, "TV Amp VCR", "VCR",
       "1: TV[2 2 2 1] VCR[1 1 0 0 tpl] Amp[0 0 0 0] VCR[1 1 0 0]", 0, 2},
      {"create without codes", 1, "VCR", "VCR", 2, true, "TV Amp VCR", "VCR",
       "1: TV[2 2 2 1] VCR[1 1 0 0 tpl] Amp[0 0 0 0] VCR[1 0 0 0]", 0, 2},
      // The timer button's list is copied with a timer of its own.
      {"copy with codes", 2, "TV Amp", "TV", 1, true, "TV Amp TV2", "TV2",
       "1: TV[2 2 2 1] VCR[1 1 0 0 tpl] Amp[0 0 0 0] TV2[2 2 2 1]", 1, 3},
      // Lists of IR codes only are left out; the delay on key 0 and the timer stay.
      {"copy without codes", 2, "TV Amp", "TV", 2, true, "TV Amp TV2", "TV2",
       "1: TV[2 2 2 1] VCR[1 1 0 0 tpl] Amp[0 0 0 0] TV2[2 1 1 0]", 1, 3},
      {"copy of a device without actions", 2, "TV Amp", "Amp", 1, false, "TV Amp Amp2", "Amp2",
       "1: TV[2 2 2 1] VCR[1 1 0 0 tpl] Amp[0 0 0 0] Amp2[0 0 0 0]", 0, 2},
      // Back at its old place, its timer in the chain again.
      {"restore", 3, "DVD", "DVD", 0, false, "TV DVD Amp", "DVD",
       "1: TV[2 2 2 1] VCR[1 1 0 0 tpl] DVD[1 1 0 0] Amp[0 0 0 0]", 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditRun r;
    r.Start();
    const int plans = r.Features().plans;
    r.Ui().SetMode(BuildTraits::kModeAdd);
    r.Answer(c.choice);
    ASSERT_EQ(r.Ui().GetAddStep(), 2);
    EXPECT_EQ(Names(r.Picker()), c.picker);
    EXPECT_EQ(TextOf(r.Ui().GetBoxLine(0)->GetText()), "Select device");
    if (c.choice == 2) r.Save("add_picker");
    r.Choose(c.source);
    EXPECT_EQ(r.Ui().GetPicker(), nullptr);
    if (c.codes) {
      ASSERT_EQ(r.Ui().GetAddStep(), 3);
      ASSERT_TRUE(r.Ui().IsBoxOpen());
      EXPECT_EQ(TextOf(r.Ui().GetBoxButton(1)->GetText(1)), c.choice == 1 ? "Create with RC codes" : "Copy RC codes, too");
      EXPECT_EQ(r.Ui().GetBoxButton(1)->IsEnabled(), c.firstOffered);
      EXPECT_TRUE(r.Ui().GetBoxButton(2)->IsEnabled());
      if (c.choice == 2 && c.codes == 1 && c.firstOffered) r.Save("add_codes_question");
      const int attention = r.Tones(kAttention);
      r.Answer(c.firstOffered ? c.codes : 2);
      EXPECT_EQ(r.Tones(kAttention), attention + 1);
    }
    EXPECT_EQ(r.Ui().GetAddStep(), 0);
    EXPECT_FALSE(r.Ui().IsBoxOpen());
    EXPECT_EQ(r.Ui().GetMode(), BuildTraits::kModeUse);
    EXPECT_EQ(r.Ui().GetModeMenu()->GetMode(), BuildTraits::kModeUse);
    EXPECT_EQ(Names(r.Menu(kDevices)), c.menu);
    CRtDevice* shown = r.Ui().GetCurrentDevice(kDevices);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(TextOf(shown->GetName()), c.shown);
    EXPECT_TRUE(shown->IsVisible());
    EXPECT_FALSE(shown->IsSkipped());
    EXPECT_EQ(r.Menu(kDevices)->GetSelected(), shown);
    EXPECT_EQ(r.Features().plans - plans, c.plans);
    EXPECT_EQ(ChainLength(r), c.chain);
    EXPECT_TRUE(SavedViewHas(r, c.devices));
  }
}

// The ADD picker reports the device tapped; the controller goes on to the next step and puts the
// picker away within that report. The picker and the pressed row outlive the report (the sanitizer
// build stops at a read after free otherwise) and are gone once the pen-down event is over.
TEST(DeviceEdits, APickerPutAwayWhileItReportsItsChoiceOutlivesItsCall) {
  struct Row {
    const char* name;
    int choice;  // 2 copy, 3 restore
    const char* source;
    int items;  // the picker's rows
    int stepAfter;
  };
  for (const Row& row : {Row{"copy", 2, "TV", 2, 3}, Row{"restore", 3, "DVD", 1, 0}}) {
    SCOPED_TRACE(row.name);
    EditRun r;
    r.Start();
    r.Ui().SetMode(BuildTraits::kModeAdd);
    r.Answer(row.choice);
    ASSERT_EQ(r.Ui().GetAddStep(), 2);
    CMenuScreen* picker = r.Picker();
    ASSERT_NE(picker, nullptr);
    int index = -1;
    for (int i = 0; i < picker->GetItemCount(); ++i) {
      if (TextOf(picker->GetItem(i)->GetName()) == row.source) index = i;
    }
    ASSERT_GE(index, 0);
    const uint32_t source = picker->GetItem(index)->GetRecordOffset();
    const PickerTap tap = TapPickerRow(r.run.host, *picker, index);
    EXPECT_TRUE(tap.reported);
    EXPECT_TRUE(tap.rowDuringEvent) << "the row is deleted while its own event runs";
    EXPECT_EQ(tap.items, row.items);
    EXPECT_EQ(tap.rowDevice, source);
    EXPECT_FALSE(tap.rowAfterEvent) << "the row is kept once the event is over";
    EXPECT_EQ(r.Ui().GetPicker(), nullptr);
    EXPECT_EQ(r.Ui().GetAddStep(), row.stepAfter);
    if (row.stepAfter == 3) r.Answer(1);
    EXPECT_EQ(r.Ui().GetAddStep(), 0);
    EXPECT_EQ(r.Ui().GetMode(), BuildTraits::kModeUse);
    CRtDevice* shown = r.Ui().GetCurrentDevice(kDevices);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(TextOf(shown->GetName()), row.choice == 2 ? "TV2" : "DVD");
  }
}

// Groups are created from the template panel (five copies) or copied with their macros without the
// codes question.
TEST(DeviceEdits, AddMakesAndCopiesGroups) {
  struct Case {
    const char* name;
    int choice;
    int answer;  // the new-group box's answer, or the group chosen in the picker
    const char* source;
    const char* menu;
    const char* groups;
    int plans;
  };
  const Case cases[] = {
      {"macro group", 1, 1, nullptr, "Macros Timers macro",
       "2: Macros[1 1 0 0] Timers[1 1 0 0 T] macro[5 0 0 0]", 0},
      {"timer group", 1, 2, nullptr, "Macros Timers timer",
       "2: Macros[1 1 0 0] Timers[1 1 0 0 T] timer[5 0 0 0 T]", 0},
      {"copy of the timer group", 2, 0, "Timers", "Macros Timers Timers2",
       "2: Macros[1 1 0 0] Timers[1 1 0 0 T] Timers2[1 1 0 0 T]", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditRun r(128);  // room for five copies of the template panel
    r.Start();
    const int plans = r.Features().plans;
    r.Ui().SetSection(kMacros);
    r.Ui().SetMode(BuildTraits::kModeAdd);
    r.Answer(c.choice);
    if (c.source) {
      EXPECT_EQ(TextOf(r.Ui().GetBoxLine(0)->GetText()), "Select group");
      r.Choose(c.source);
    } else {
      ASSERT_TRUE(r.Ui().IsBoxOpen());
      EXPECT_EQ(TextOf(r.Ui().GetBoxLine(0)->GetText()), "Create new timer or macro");
      EXPECT_EQ(TextOf(r.Ui().GetBoxButton(1)->GetText(1)), "Create Macro Group");
      EXPECT_EQ(TextOf(r.Ui().GetBoxButton(2)->GetText(1)), "Create Timer Group");
      // The third button stands above the second: 2 x 135 - 175.
      EXPECT_LT(r.Ui().GetBoxButton(2)->GetTop(), r.Ui().GetBoxButton(1)->GetTop());
      if (c.answer == 1) r.Save("add_new_group");
      r.Answer(c.answer);
    }
    EXPECT_EQ(r.Ui().GetAddStep(), 0);
    EXPECT_FALSE(r.Ui().IsBoxOpen());
    EXPECT_EQ(r.Ui().GetMode(), BuildTraits::kModeUse);
    EXPECT_EQ(Names(r.Menu(kMacros)), c.menu);
    EXPECT_EQ(r.Features().plans - plans, c.plans);
    EXPECT_EQ(TextOf(r.Ui().GetNavigation()->GetKeyLabel(0)), "OPEN");
    EXPECT_TRUE(SavedViewHas(r, c.groups));
  }
}

// Five copies of the template panel do not fit into 64 KB: the error beep, the notice without
// buttons, nothing added and the image as it was; leaving the mode ends it.
TEST(DeviceEdits, FullMemoryShowsTheNoticeAndAddsNothing) {
  EditRun r(64);
  r.Start();
  ASSERT_FALSE(r.Store().IsLowOnMemory());
  ASSERT_EQ(r.Store().GetMemorySize(), 64u * 1024);
  r.Ui().SetSection(kMacros);
  r.Ui().SetMode(BuildTraits::kModeAdd);
  r.Answer(1);
  const std::vector<uint8_t> before = r.Image();
  const int errors = r.Tones(kError);
  r.Answer(1);
  EXPECT_EQ(r.Tones(kError), errors + 1);
  EXPECT_EQ(r.Ui().GetAddStep(), 4);
  ASSERT_TRUE(r.Ui().IsBoxOpen());
  EXPECT_EQ(TextOf(r.Ui().GetBoxLine(0)->GetText()), "Not enough memory");
  EXPECT_EQ(TextOf(r.Ui().GetBoxLine(1)->GetText()), "to complete operation");
  for (int i = 0; i < 4; ++i) {
    CStateButton* button = r.Ui().GetBoxButton(i);
    EXPECT_TRUE(!button || !button->IsShown() || button->GetBottom() < CUserInterface::kTopBarHeight) << i;
  }
  r.Save("add_memory_notice");
  EXPECT_EQ(r.Image(), before) << "not even marked modified";
  EXPECT_FALSE(r.Store().IsModified());
  EXPECT_EQ(Names(r.Menu(kMacros)), "Macros Timers");
  // It stays until the mode changes.
  r.run.host.Advance(2000);
  EXPECT_TRUE(r.Ui().IsBoxOpen());
  r.Ui().SetMode(BuildTraits::kModeUse);
  EXPECT_FALSE(r.Ui().IsBoxOpen());
  EXPECT_EQ(r.Ui().GetAddStep(), 0);
  EXPECT_EQ(r.Image(), before);
}

// --- DEL ---

CStateButton* FindButton(CWidget* widget, const std::string& label) {
  if (!widget) return nullptr;
  for (CWidget* child = widget->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->IsButton() && TextOf(static_cast<CStateButton*>(child)->GetText(0)) == label) {
      return static_cast<CStateButton*>(child);
    }
    if (CStateButton* found = FindButton(child, label)) return found;
    if (child->GetNextSibling() == widget->GetFirstChild()) break;
  }
  return nullptr;
}

uint32_t PanelAt(CRtDevice* device, int index) {
  ListPosition pos = device->GetPanelHead();
  uint32_t panel = 0;
  for (int i = 0; i <= index; ++i) panel = device->GetNextPanelEntry(pos, nullptr);
  return panel;
}

void TapButton(EditRun& r, const std::string& label) {
  CStateButton* button = FindButton(r.Features().GetPanelWidget(), label);
  ASSERT_NE(button, nullptr) << label;
  r.Tap(button);
}

// The device key is the System's light key: the controller sees it only as a device chosen with a
// soft key held (ChooseWithSoftKey), or called as here.
void PressDeviceKey(EditRun& r) { r.Features().OnPress(nullptr, BuildTraits::kDeviceKey, true, nullptr); }

// Holds a soft key while a device is chosen in the dropped section menu: the device key's press.
void ChooseWithSoftKey(EditRun& r, int softKey, const std::string& name) {
  CMenuScreen* menu = r.Menu(r.Ui().GetSection());
  ASSERT_NE(menu, nullptr);
  menu->Show();
  ASSERT_TRUE(menu->IsDropped());
  r.run.Press(softKey);
  for (int i = 0; i < menu->GetItemCount(); ++i) {
    if (TextOf(menu->GetItem(i)->GetName()) == name) r.Tap(menu->GetItemButton(i));
  }
  r.run.Release(softKey);
}

TEST(DeviceEdits, DeleteEveryKindAfterTheConfirmation) {
  struct Case {
    const char* name;
    int section;
    std::function<void(EditRun&)> press;
    const char* text;
    std::function<void(EditRun&)> check;
    const char* view;  // part of what the editor reads from the saved file
    int plans;
    int chain;
  };
  const Case cases[] = {
      // The panel's only button goes: the panel is hidden and the next one shown.
      {"button action", kDevices, [](EditRun& r) { TapButton(r, "Power"); }, "Delete Button Action",
       [](EditRun& r) {
         CRtDevice* tv = r.Device(kDevices, "TV");
         EXPECT_FALSE(tv->IsPanelVisible(PanelAt(tv, 0)));
         EXPECT_EQ(r.Features().GetShownPanel(), PanelAt(tv, 1));
         EXPECT_EQ(FindButton(r.Features().GetPanelWidget(), "Power"), nullptr);
       },
       "1: TV[2 1 2 1]", 0, 2},
      {"button with a timer", kDevices,
       [](EditRun& r) {
         CRtDevice* tv = r.Device(kDevices, "TV");
         r.Features().ShowPanel(tv, PanelAt(tv, 1), false, false);
         TapButton(r, "On");
       },
       "Delete Button Action",
       [](EditRun& r) {
         CRtDevice* tv = r.Device(kDevices, "TV");
         EXPECT_EQ(r.Features().GetShownPanel(), PanelAt(tv, 0));
       },
       "1: TV[2 1 2 1]", 1, 1},
      {"hard key", kDevices, [](EditRun& r) { r.run.KeyTap(2); }, "Delete Button Action",
       [](EditRun& r) { EXPECT_EQ(r.Device(kDevices, "TV")->GetKeyActions(2), 0u); }, "1: TV[2 2 1 1]", 0, 2},
      // The soft key's label falls back to the home group's, which has no list for it.
      {"soft key", kDevices, [](EditRun& r) { r.run.KeyTap(0); }, "Delete Button Action",
       [](EditRun& r) {
         EXPECT_EQ(r.Device(kDevices, "TV")->GetKeyActions(0), 0u);
         EXPECT_EQ(r.Ui().GetNavigation()->GetKeyLabel(0), nullptr);
       },
       "1: TV[2 2 1 1]", 0, 2},
      {"device action", kDevices, [](EditRun& r) { ChooseWithSoftKey(r, 1, "TV"); }, "Delete Device Action",
       [](EditRun& r) { EXPECT_EQ(r.Device(kDevices, "TV")->GetActionsOffset(), 0u); }, "1: TV[2 2 2 0]", 0, 2},
      // The first device left is shown; the deleted one's timer leaves the chain.
      {"device", kDevices, [](EditRun& r) { ChooseWithSoftKey(r, 0, "TV"); }, "Delete Device",
       [](EditRun& r) {
         EXPECT_FALSE(r.Device(kDevices, "TV")->IsVisible());
         EXPECT_EQ(Names(r.Menu(kDevices)), "Amp");
         EXPECT_EQ(r.Ui().GetCurrentDevice(kDevices), r.Device(kDevices, "Amp"));
       },
       "1: VCR[1 1 0 0 tpl] Amp[0 0 0 0] |", 1, 1},
      {"macro group", kMacros, [](EditRun& r) { ChooseWithSoftKey(r, 0, "Macros"); }, "Delete Macro Group",
       [](EditRun& r) {
         EXPECT_EQ(Names(r.Menu(kMacros)), "Timers");
         EXPECT_EQ(r.Ui().GetCurrentDevice(kMacros), r.Device(kMacros, "Timers"));
       },
       "2: Timers[1 1 0 0 T]", 0, 2},
      {"timer group", kMacros,
       [](EditRun& r) { ChooseWithSoftKey(r, 1, "Timers"); }, "Delete Timer Group", [](EditRun& r) { EXPECT_EQ(Names(r.Menu(kMacros)), "Macros"); },
       "2: Macros[1 1 0 0]", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditRun r;
    r.Start();
    if (c.section == kMacros) r.Ui().SetSection(kMacros);
    r.Ui().SetMode(BuildTraits::kModeDelete);
    const int plans = r.Features().plans;
    c.press(r);
    ASSERT_TRUE(r.Ui().IsBoxOpen());
    ASSERT_TRUE(r.Ui().HasBoxMark(CUserInterface::kBoxDelete));
    EXPECT_EQ(TextOf(r.Ui().GetBoxButton(1)->GetText(1)), c.text);
    EXPECT_EQ(r.Ui().GetBoxFrame()->GetTop(), CUserInterface::kTopBarHeight + 141) << "a strip at the bottom";
    if (c.section == kDevices && std::string(c.name) == "device") r.Save("delete_strip");
    const int attention = r.Tones(kAttention);
    r.Answer(1);
    EXPECT_FALSE(r.Ui().IsBoxOpen());
    EXPECT_EQ(r.Tones(kAttention), attention + 1);
    EXPECT_EQ(r.Ui().GetMode(), BuildTraits::kModeDelete);
    c.check(r);
    EXPECT_EQ(r.Features().plans - plans, c.plans);
    EXPECT_EQ(ChainLength(r), c.chain);
    EXPECT_TRUE(SavedViewHas(r, c.view));
  }
}

TEST(DeviceEdits, DeleteRefusalsAndCancel) {
  struct Case {
    const char* name;
    int section;
    std::function<void(EditRun&)> press;
    bool errorBeep;
  };
  const Case cases[] = {
      {"a key without a list", kDevices, [](EditRun& r) { r.run.KeyTap(5); }, true},
      {"the device key alone", kDevices, [](EditRun& r) { PressDeviceKey(r); }, false},
      {"a soft key in the macro section", kMacros, [](EditRun& r) { r.run.KeyTap(0); }, true},
      {"a device without its own list", kDevices,
       [](EditRun& r) {
         r.Features().ShowPanel(r.Device(kDevices, "Amp"), 0, false, false);
         ChooseWithSoftKey(r, 1, "Amp");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditRun r;
    r.Start();
    if (c.section == kMacros) r.Ui().SetSection(kMacros);
    r.Ui().SetMode(BuildTraits::kModeDelete);
    const std::vector<uint8_t> before = r.Image();
    const int errors = r.Tones(kError);
    c.press(r);
    EXPECT_FALSE(r.Ui().IsBoxOpen());
    EXPECT_EQ(r.Tones(kError) - errors, c.errorBeep ? 1 : 0);
    EXPECT_EQ(r.Image(), before);
  }
  // Cancel deletes nothing.
  EditRun r;
  r.Start();
  r.Ui().SetMode(BuildTraits::kModeDelete);
  const std::vector<uint8_t> before = r.Image();
  r.run.KeyTap(2);
  ASSERT_TRUE(r.Ui().IsBoxOpen());
  r.Answer(0);
  EXPECT_FALSE(r.Ui().IsBoxOpen());
  EXPECT_EQ(r.Image(), before);
  EXPECT_NE(r.Device(kDevices, "TV")->GetKeyActions(2), 0u);
}

// A locked device refuses with "locked"; deleting the section's last device leaves no panel.
TEST(DeviceEdits, DeleteTheLastDeviceLeavesTheSectionEmpty) {
  EditRun r;
  r.Start();
  r.Ui().SetMode(BuildTraits::kModeDelete);
  for (const char* name : {"TV", "Amp"}) {
    ChooseWithSoftKey(r, 0, name);
    r.Answer(1);
  }
  EXPECT_EQ(Names(r.Menu(kDevices)), "");
  EXPECT_EQ(r.Ui().GetCurrentDevice(kDevices), nullptr);
  EXPECT_EQ(r.Features().GetShownPanel(), 0u);
  EXPECT_EQ(r.Features().GetPanelWidget(), nullptr);
  EXPECT_TRUE(SavedViewHas(r, "1: VCR[1 1 0 0 tpl] |"));
  // Both come back with ADD's restore.
  r.Ui().SetMode(BuildTraits::kModeAdd);
  r.Answer(3);
  EXPECT_EQ(Names(r.Picker()), "TV DVD Amp");
}

// A deleted timer group comes back with ADD's restore: at its old place, its timer in the chain
// again (a plan each way), and the file holds it as before.
TEST(DeviceEdits, ADeletedTimerGroupIsRestoredWithItsTimer) {
  EditRun r;
  r.Start();
  r.Ui().SetSection(kMacros);
  r.Ui().SetMode(BuildTraits::kModeDelete);
  const int plans = r.Features().plans;
  ChooseWithSoftKey(r, 0, "Timers");
  r.Answer(1);
  EXPECT_EQ(ChainLength(r), 1);
  r.Ui().SetMode(BuildTraits::kModeAdd);
  EXPECT_TRUE(r.Ui().GetBoxButton(3)->IsEnabled()) << "restore is offered";
  r.Answer(3);
  EXPECT_EQ(TextOf(r.Ui().GetBoxLine(1)->GetText()), "to restore");
  EXPECT_EQ(Names(r.Picker()), "Timers");
  r.Choose("Timers");
  EXPECT_EQ(r.Ui().GetMode(), BuildTraits::kModeUse);
  EXPECT_EQ(Names(r.Menu(kMacros)), "Macros Timers");
  EXPECT_EQ(r.Ui().GetCurrentDevice(kMacros), r.Device(kMacros, "Timers"));
  EXPECT_EQ(r.Features().plans - plans, 2);
  EXPECT_EQ(ChainLength(r), 2);
  EXPECT_TRUE(SavedViewHas(r, "2: Macros[1 1 0 0] Timers[1 1 0 0 T]"));
}

TEST(DeviceEdits, ChooseDeleteKindTable) {
  CRtDevice plain(100, kDevices);
  CRtDevice withLists(200, kDevices);
  withLists.SetActionsOffset(300);
  withLists.SetKeyActions(3, 400);
  CRtDevice timerGroup(500, kMacros);
  timerGroup.SetFlags(0x02);
  CRtDevice macroGroup(600, kMacros);
  struct Case {
    const char* name;
    DeletePress press;
    int kind;
  };
  auto press = [](int section, const CRtDevice* device, int key, bool s0, bool s1) {
    DeletePress p;
    p.section = section;
    p.device = device;
    p.key = key;
    p.deviceKey = 9;
    p.softKey0Held = s0;
    p.softKey1Held = s1;
    return p;
  };
  DeletePress button = press(kDevices, &plain, -1, false, false);
  button.button = true;
  DeletePress buttonWithList = button;
  buttonWithList.buttonHasList = true;
  const Case cases[] = {
      {"button with a list", buttonWithList, kDeleteButtonActions},
      {"button without one", button, kDeleteRefused},
      {"key with a list", press(kDevices, &withLists, 3, false, false), kDeleteKeyActions},
      {"key without one", press(kDevices, &withLists, 4, false, false), kDeleteRefused},
      {"no device", press(kDevices, nullptr, 3, false, false), kDeleteRefused},
      {"device key alone", press(kDevices, &withLists, 9, false, false), kDeleteNothing},
      {"device key, soft key 0", press(kDevices, &plain, 9, true, false), kDeleteDevice},
      {"device key, soft key 0, no device", press(kDevices, nullptr, 9, true, false), kDeleteRefused},
      {"device key, soft key 1", press(kDevices, &withLists, 9, false, true), kDeleteDeviceActions},
      {"device key, soft key 1, no own list", press(kDevices, &plain, 9, false, true), kDeleteRefused},
      {"macro group", press(kMacros, &macroGroup, 9, false, false), kDeleteMacroGroup},
      {"timer group, soft key held", press(kMacros, &timerGroup, 9, true, false), kDeleteTimerGroup},
      {"macro section without a group", press(kMacros, nullptr, 9, false, false), kDeleteNothing},
      {"macro section soft key 0", press(kMacros, &macroGroup, 0, false, false), kDeleteRefused},
      {"macro section soft key 1", press(kMacros, &macroGroup, 1, false, false), kDeleteRefused},
      {"home soft key", press(0, &withLists, 1, false, false), kDeleteRefused},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseDeleteKind(c.press), c.kind) << c.name;
}

// --- MOVE ---

TEST(DeviceEdits, MoveWritesTheNewOrder) {
  EditRun r;
  r.Start();
  r.Ui().SetMode(BuildTraits::kModeMove);
  ASSERT_TRUE(r.Ui().IsBoxOpen());
  EXPECT_TRUE(r.Ui().HasBoxMark(CUserInterface::kBoxMove));
  EXPECT_EQ(TextOf(r.Ui().GetBoxButton(1)->GetText(1)), "Accept");
  EXPECT_EQ(Names(r.Picker()), "TV Amp");
  r.Choose("Amp");
  INavigationScreen* nav = r.Ui().GetNavigation();
  EXPECT_EQ(TextOf(nav->GetKeyLabel(0)), "UP");
  EXPECT_EQ(nav->GetKeyLabel(1), nullptr);
  r.Save("move_box");
  r.run.Press(0);
  EXPECT_EQ(Names(r.Picker()), "Amp TV");
  EXPECT_EQ(nav->GetKeyLabel(0), nullptr) << "it cannot move further up";
  EXPECT_FALSE(r.Ui().IsSoftKeyHeld(0));
  EXPECT_EQ(TextOf(nav->GetKeyLabel(1)), "DOWN");
  r.run.Release(0);
  const int attention = r.Tones(kAttention);
  r.Answer(1);
  EXPECT_EQ(r.Tones(kAttention), attention + 1);
  EXPECT_FALSE(r.Ui().IsBoxOpen());
  EXPECT_EQ(r.Ui().GetPicker(), nullptr);
  EXPECT_EQ(r.Ui().GetMode(), BuildTraits::kModeUse);
  EXPECT_EQ(Names(r.Menu(kDevices)), "Amp TV");
  EXPECT_EQ(r.Menu(kDevices)->GetSelected(), r.Ui().GetCurrentDevice(kDevices));
  EXPECT_EQ(TextOf(nav->GetKeyLabel(0)), "Menu") << "the labels are back";
  // The template and the deleted device keep their places behind the device they followed.
  std::vector<CRtDevice*> all;
  CItemList* list = r.Store().GetDeviceList(kDevices);
  for (ListPosition pos = list->GetHeadPosition(); pos;) all.push_back(static_cast<CRtDevice*>(list->GetNext(pos)));
  EXPECT_EQ(Names(all), "Amp TV VCR DVD");
  EXPECT_TRUE(SavedViewHas(r, "1: Amp[0 0 0 0] TV[2 2 2 1] VCR[1 1 0 0 tpl] |"));
}

TEST(DeviceEdits, MoveAcceptedUnchangedOrCancelledWritesNothing) {
  for (int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    EditRun r;
    r.Start();
    r.Ui().SetSection(kMacros);
    r.Ui().SetMode(BuildTraits::kModeMove);
    EXPECT_EQ(Names(r.Picker()), "Macros Timers");
    const std::vector<uint8_t> before = r.Image();
    r.Choose("Timers");
    if (answer == 0) {
      r.run.KeyTap(0);
      EXPECT_EQ(Names(r.Picker()), "Timers Macros");
    }
    const int attention = r.Tones(kAttention);
    r.Answer(answer);
    EXPECT_EQ(r.Tones(kAttention), attention);
    EXPECT_EQ(r.Image(), before);
    EXPECT_FALSE(r.Store().IsModified());
    EXPECT_EQ(r.Ui().GetMode(), BuildTraits::kModeUse);
    EXPECT_EQ(Names(r.Menu(kMacros)), "Macros Timers");
    EXPECT_EQ(TextOf(r.Ui().GetNavigation()->GetKeyLabel(0)), "OPEN");
  }
}

// MOVE and ADD chosen in the mode menu and ended leave the top bar as USE chosen there leaves it:
// no white strip stays under the section's tab (x 143 to 239, y 59 to 76) where a picker's list
// rolled up (a device moved and accepted, a copy cancelled), and no mode pill stands on the mode
// tab after ADD's boxes were cancelled, nor after the return to USE in a section without groups.
TEST(DeviceEdits, TheTopBarAfterAMoveOrAnAddIsAsUseLeavesIt) {
  struct Row {
    const char* name;
    int section;
    int mode;
    std::function<void(EditRun&)> end;
    const char* fixture = "edits_60301.kvf";
  };
  // ADD's choice `choice`, then the Cancel of the box that follows it.
  auto cancelSecondBox = [](int choice) {
    return [choice](EditRun& r) {
      r.Answer(choice);
      r.run.host.Advance(500);
      r.Answer(0);
    };
  };
  const Row rows[] = {
      {"device section, a device moved and accepted", kDevices, BuildTraits::kModeMove,
       [](EditRun& r) {
         r.Choose("Amp");
         r.run.KeyTap(0);
         ASSERT_EQ(Names(r.Picker()), "Amp TV");
         r.Answer(1);
       }},
      {"macro section, the ADD box cancelled", kMacros, BuildTraits::kModeAdd, [](EditRun& r) { r.Answer(0); }},
      {"macro section, ADD's new-group box cancelled", kMacros, BuildTraits::kModeAdd, cancelSecondBox(1)},
      // The copy's picker, dropped beside its prompt, rolls up under the tab as MOVE's does.
      {"macro section, ADD's copy cancelled", kMacros, BuildTraits::kModeAdd, cancelSecondBox(2)},
      {"device section, ADD's copy cancelled", kDevices, BuildTraits::kModeAdd, cancelSecondBox(2)},
      // No group in the section: no current group's name is written on the top bar after the box.
      {"empty macro section, the ADD box cancelled", kMacros, BuildTraits::kModeAdd, [](EditRun& r) { r.Answer(0); },
       "empty_60301.kvf"},
      // The System's return to USE after the idle pause, from a mode without a box.
      {"empty macro section, back to USE after the pause", kMacros, BuildTraits::kModeEdit,
       [](EditRun& r) { r.Ui().ResetToUseMode(); }, "empty_60301.kvf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EditRun r;
    r.Start(row.fixture);
    if (row.section == kMacros) {
      r.run.host.Tap(40, 20);  // the macro tab, at the left
      r.run.host.Advance(500);
    }
    ASSERT_EQ(r.Ui().GetSection(), row.section);
    // The mode tab (48 x 48 at (96, 6)) opens the mode menu; a mode's slot is chosen by a tap.
    auto choose = [&r](int mode) {
      r.run.host.Tap(120, 30);
      r.run.host.Advance(500);
      ASSERT_TRUE(r.Ui().GetModeMenu()->IsOpen());
      const int slot = dynamic_cast<CModeMenu*>(r.Ui().GetModeMenu())->GetSlot(r.Ui().GetSection(), mode);
      ASSERT_GE(slot, 0);
      r.run.host.Tap(119, static_cast<int16_t>(28 + slot * 268 / 8 + 12));
      r.run.host.Advance(500);
      ASSERT_EQ(r.Ui().GetMode(), mode);
    };
    auto topBar = [&r] {
      const EmuBitmap& lcd = *r.run.host.FrameBuffer();
      std::vector<uint32_t> pixels;
      for (int y = 0; y < CUserInterface::kTopBarHeight; ++y) {
        for (int x = 0; x < 240; ++x) pixels.push_back(lcd.Pixel(x, y));
      }
      return pixels;
    };
    choose(BuildTraits::kModeUse);
    const std::vector<uint32_t> use = topBar();
    choose(row.mode);
    row.end(r);
    r.run.host.Advance(1000);
    EXPECT_EQ(r.Ui().GetMode(), BuildTraits::kModeUse);
    EXPECT_FALSE(r.Ui().IsBoxOpen());
    const std::vector<uint32_t> after = topBar();
    int strip = 0, tab = 0;
    for (int y = 0; y < CUserInterface::kTopBarHeight; ++y) {
      for (int x = 0; x < 240; ++x) {
        const size_t i = static_cast<size_t>(y * 240 + x);
        if (after[i] == use[i]) continue;
        strip += x >= 143 && y >= 59;
        tab += x >= 89 && x < 149 && y >= 6 && y < 54;
      }
    }
    EXPECT_EQ(strip, 0) << "pixels under the section's tab";
    EXPECT_EQ(tab, 0) << "pixels of the mode tab";
    EXPECT_TRUE(after == use) << "the top bar as USE leaves it";
  }
}

// Holding DOWN moves the device every 100 ms until it is last; then the label goes and the repeat
// stops.
TEST(DeviceEdits, HeldDownRepeatsUntilTheEnd) {
  EditRun r;
  r.Start();
  r.Ui().SetMode(BuildTraits::kModeAdd);
  r.Answer(2);
  r.Choose("TV");
  r.Answer(1);
  ASSERT_EQ(Names(r.Menu(kDevices)), "TV Amp TV2");
  r.Ui().SetMode(BuildTraits::kModeMove);
  r.Choose("TV");
  r.run.Press(1);
  EXPECT_EQ(Names(r.Picker()), "Amp TV TV2");
  EXPECT_EQ(TextOf(r.Ui().GetNavigation()->GetKeyLabel(1)), "DOWN");
  r.run.host.Advance(99);
  EXPECT_EQ(Names(r.Picker()), "Amp TV TV2");
  r.run.host.Advance(1);
  EXPECT_EQ(Names(r.Picker()), "Amp TV2 TV");
  EXPECT_EQ(r.Ui().GetNavigation()->GetKeyLabel(1), nullptr);
  EXPECT_EQ(TextOf(r.Ui().GetNavigation()->GetKeyLabel(0)), "UP");
  EXPECT_FALSE(r.Ui().IsSoftKeyHeld(1));
  r.run.host.Advance(500);
  EXPECT_EQ(Names(r.Picker()), "Amp TV2 TV");
  r.run.Release(1);
  r.Answer(1);
  EXPECT_EQ(Names(r.Menu(kDevices)), "Amp TV2 TV");
}

}  // namespace
}  // namespace kestro::test
