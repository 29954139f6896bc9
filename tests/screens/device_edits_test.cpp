// ADD, DEL and MOVE on the remote over tests/fixtures/kvf/edits_60301.kvf (template, ordinary and
// deleted devices, a macro group and a timer group): devices created from templates, copied with
// and without their codes, restored; new groups; full memory; every kind of deletion; reordering.
// After each edit the image must load again and the saved file is read back with the editor's
// reader.

#include <gtest/gtest.h>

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

  void Start() {
    run.WriteConfig(run.FixtureBytes("edits_60301.kvf"));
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

std::string Names(IMenuScreen* menu) { return menu ? Names(menu->ListDevices()) : "-"; }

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
    const std::string view = SavedView(r);
    EXPECT_NE(view.find(c.devices), std::string::npos) << view;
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
    const std::string view = SavedView(r);
    EXPECT_NE(view.find(c.groups), std::string::npos) << view;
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

}  // namespace
}  // namespace kestro::test
