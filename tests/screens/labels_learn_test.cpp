// LEARN and LABEL on the golden configuration: learned codes into hard keys and buttons, failed
// learns, and renaming through the keyboard box; the image is checked after every edit.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/edit_field.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/store_layout.h"
#include "screens/screens_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

constexpr uint32_t kHome = 862;
constexpr uint32_t kHomePanel = 777;
constexpr uint32_t kMorePanel = 805;  // hidden, no programmed button
constexpr uint32_t kMoreButton = 595;  // its one button
constexpr uint32_t kTv = 948;
constexpr uint32_t kTvKey0List = 442;
constexpr uint32_t kTvKey9List = 453;

// Once 1 pair, repeat 1 pair: 8 + 2 x 4 = 16 bytes.
const uint8_t kCode[16] = {0x00, 0x00, 0x00, 0x6D, 0x00, 0x01, 0x00, 0x01,
                           0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40};

// The golden file with the home panels writable, the configuration open for edits and the home
// group unlocked.
std::vector<uint8_t> Editable(ScreensRun& s) {
  const std::vector<uint8_t> golden = s.run.FixtureBytes("rich_60301.kvf");
  std::vector<uint8_t> bytes = RichWithSystemFlags(s.run, ReadBE32(&golden[64]) & ~6u);
  bytes[kHome + kStoreLayout.deviceFlagsAt] &= static_cast<uint8_t>(~1u);
  const uint32_t size = ReadBE32(&bytes[40]);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

// Editable, with the hidden panel's button made unprogrammed (no list).
std::vector<uint8_t> UnprogrammedButton(ScreensRun& s) {
  std::vector<uint8_t> bytes = Editable(s);
  EXPECT_NE(ReadBE32(&bytes[kMoreButton + 4]), 0u);
  WriteBE32(&bytes[kMoreButton + 4], 0);
  const uint32_t size = ReadBE32(&bytes[40]);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

// The device key reaches LEARN and LABEL when a device is chosen with it held (the controller's call).
void PressDeviceKey(ScreensRun& s) { s.Features().OnPress(nullptr, BuildTraits::kDeviceKey, true, nullptr); }

void ExpectLearnedList(CActionList* list) {
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetActionCount(), 1);
  list->Rewind();
  CAction* action = list->NextAction();
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetKind(), kActionIRCode);
  auto* code = static_cast<CIRCodeAction*>(action);
  ASSERT_GE(code->GetCodeSize(), sizeof(kCode));
  EXPECT_EQ(std::memcmp(code->GetCode(), kCode, sizeof(kCode)), 0);
  EXPECT_EQ(TextOf(code->GetName()), "Learned");
  delete list;
}

TEST(Learn, TheDeviceKeyGetsTheLearnedCodeAsTheDevicesOwnList) {
  ScreensRun s;
  s.Start(Editable(s));
  ASSERT_EQ(s.Ui().GetSection(), 1);
  CRtDevice* tv = s.Store().FindDevice(kTv);
  ASSERT_NE(tv, nullptr);
  const uint32_t old = tv->GetActionsOffset();
  ASSERT_NE(old, 0u);
  s.Ui().SetMode(BuildTraits::kModeLearn);
  PressDeviceKey(s);
  ASSERT_EQ(s.run.host.Learns().size(), 1u);
  EXPECT_EQ(s.run.host.Learns()[0].parameter, 5000);
  EXPECT_TRUE(s.Ui().IsLearning());
  // Presses wait while learning.
  s.run.Press(3);
  s.run.Release(3);
  EXPECT_EQ(s.run.host.Learns().size(), 1u);
  EXPECT_TRUE(s.run.host.IrSends().empty());
  s.run.host.Advance(800);
  std::memcpy(s.run.host.Learns()[0].buffer, kCode, sizeof(kCode));
  s.run.host.LearnResult(true);
  EXPECT_FALSE(s.Ui().IsLearning());
  EXPECT_FALSE(s.Features().IsLearnTargetSet());
  const uint32_t list = tv->GetActionsOffset();
  EXPECT_NE(list, old);
  EXPECT_EQ(tv->GetKeyActions(BuildTraits::kDeviceKey), kTvKey9List) << "the key's own list stays";
  ExpectLearnedList(s.Store().ReadDeviceActions(kTv));
  auto reloaded = ValidReload();
  ASSERT_NE(reloaded->FindDevice(kTv), nullptr);
  EXPECT_EQ(reloaded->FindDevice(kTv)->GetActionsOffset(), list);
  s.Save("learn_device_key");
}

TEST(Learn, FailedAndOversizedLearnsKeepTheOldList) {
  struct Case {
    const char* name;
    bool success;
    uint16_t oncePairs;
  };
  // 0x0200 + 1 pairs claim 2060 bytes, more than the 1248-byte buffer.
  const Case cases[] = {{"failed", false, 1}, {"oversized", true, 0x0200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreensRun s;
    s.Start(Editable(s));
    CRtDevice* tv = s.Store().FindDevice(kTv);
    s.Ui().SetMode(BuildTraits::kModeLearn);
    s.run.Press(0);
    s.run.Release(0);
    ASSERT_EQ(s.run.host.Learns().size(), 1u);
    const std::vector<uint8_t> before = Image(s);
    uint8_t* buffer = s.run.host.Learns()[0].buffer;
    std::memcpy(buffer, kCode, sizeof(kCode));
    WriteBE16(buffer + 4, c.oncePairs);
    const size_t tones = s.run.host.Tones().size();
    s.run.host.LearnResult(c.success);
    EXPECT_FALSE(s.Ui().IsLearning());
    EXPECT_EQ(tv->GetKeyActions(0), kTvKey0List);
    EXPECT_TRUE(Image(s) == before) << "nothing written";
    EXPECT_GT(s.run.host.Tones().size(), tones) << "the error beep";
    // The indicator's "FAIL" goes after a second; learning works again.
    s.run.host.Advance(1000);
    s.run.Press(0);
    s.run.Release(0);
    EXPECT_EQ(s.run.host.Learns().size(), 2u);
  }
}

// The mode indicator's pixels: the "ModeActive" image with the name or text on it.
std::vector<uint32_t> IndicatorPixels(ScreensRun& s) {
  const EmuBitmap& lcd = *s.run.host.FrameBuffer();
  std::vector<uint32_t> pixels;
  for (int y = 28; y <= 52; ++y) {
    for (int x = 89; x <= 148; ++x) pixels.push_back(lcd.Pixel(x, y));
  }
  return pixels;
}

// "locked", "OK" and "FAIL" take the indicator's place for a second, then the mode's name is back.
TEST(Learn, TheIndicatorsResultTextGivesWayToTheModesNameAfterASecond) {
  struct Case {
    const char* name;
    bool editable;  // else the golden file, whose home group is locked (it starts in the home section)
    int result;     // the learn's result: 1 success, 0 failure, -1 no learn (the refusal)
  };
  const Case cases[] = {{"locked", false, -1}, {"OK", true, 1}, {"FAIL", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreensRun s;
    if (c.editable) {
      s.Start(Editable(s));
    } else {
      s.Start("rich_60301.kvf");
    }
    // LEARN chosen on the mode menu.
    Tap(s, s.Nav().GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupMode));
    Tap(s, s.ModeMenu().GetModeButton(BuildTraits::kModeLearn));
    ASSERT_EQ(s.Ui().GetMode(), BuildTraits::kModeLearn);
    // To the other section and back: the indicator as a section change draws it.
    ReturnToSection(s);
    const std::vector<uint32_t> learn = IndicatorPixels(s);
    s.run.Press(0);
    s.run.Release(0);
    if (c.result >= 0) {
      ASSERT_EQ(s.run.host.Learns().size(), 1u);
      std::memcpy(s.run.host.Learns()[0].buffer, kCode, sizeof(kCode));
      s.run.host.LearnResult(c.result != 0);
    } else {
      EXPECT_TRUE(s.Ui().IsLockedShown());
    }
    const std::vector<uint32_t> shown = IndicatorPixels(s);
    EXPECT_NE(shown, learn) << "the text is drawn in the indicator";
    s.run.host.Advance(900);
    EXPECT_EQ(IndicatorPixels(s), shown);
    s.run.host.Advance(100);
    EXPECT_EQ(IndicatorPixels(s), learn) << "the mode's name is back";
    s.Save(std::string("indicator_after_") + c.name);
  }
}

TEST(Learn, AnUnprogrammedButtonBecomesProgrammedAndItsHiddenPanelVisible) {
  ScreensRun s;
  s.Start(UnprogrammedButton(s));
  CUserInterface& ui = s.Ui();
  ui.SetSection(0);
  ui.SetMode(BuildTraits::kModeLearn);
  CRtDevice* home = s.Store().FindDevice(kHome);
  ASSERT_NE(home, nullptr);
  s.Features().ShowPanel(home, kMorePanel, false, false);
  ASSERT_EQ(s.Features().GetShownPanel(), kMorePanel);
  ASSERT_FALSE(home->IsPanelVisible(kMorePanel));
  CStateButton* button =
      FindButton(s.Features().GetPanelWidget(), [](CStateButton* b) { return b->GetId() == kMoreButton; });
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetState(), 0);
  Tap(s, button);
  ASSERT_EQ(s.run.host.Learns().size(), 1u);
  EXPECT_FALSE(button->IsSelectionVisible());
  // The button blinks.
  s.run.host.Advance(400);
  EXPECT_EQ(button->GetState(), 1);
  s.run.host.Advance(400);
  EXPECT_EQ(button->GetState(), 0);
  std::memcpy(s.run.host.Learns()[0].buffer, kCode, sizeof(kCode));
  s.run.host.LearnResult(true);
  EXPECT_EQ(button->GetState(), 1);
  EXPECT_TRUE(button->IsSelectionVisible());
  ASSERT_NE(button->GetTag(), 0u);
  EXPECT_TRUE(home->IsPanelVisible(kMorePanel));
  EXPECT_EQ(s.Store().ReadButtonListOffset(button->GetId()), button->GetTag());
  ExpectLearnedList(s.Store().ReadActionList(button->GetTag()));
  auto reloaded = ValidReload();
  EXPECT_EQ(reloaded->ReadButtonListOffset(button->GetId()), button->GetTag());
  s.Save("learn_button");
}

TEST(Learn, AButtonWhosePanelGoesMidLearnEndsTheLearnAsFailed) {
  ScreensRun s;
  s.Start(UnprogrammedButton(s));
  s.Ui().SetSection(0);
  s.Ui().SetMode(BuildTraits::kModeLearn);
  CRtDevice* home = s.Store().FindDevice(kHome);
  s.Features().ShowPanel(home, kMorePanel, false, false);
  CStateButton* button =
      FindButton(s.Features().GetPanelWidget(), [](CStateButton* b) { return b->GetId() == kMoreButton; });
  ASSERT_NE(button, nullptr);
  Tap(s, button);
  ASSERT_TRUE(s.Ui().IsLearning());
  const std::vector<uint8_t> before = Image(s);
  s.Features().ShowPanel(home, kMorePanel, true, false);
  std::memcpy(s.run.host.Learns()[0].buffer, kCode, sizeof(kCode));
  s.run.host.LearnResult(true);
  EXPECT_FALSE(s.Ui().IsLearning());
  EXPECT_FALSE(s.Features().IsLearnTargetSet());
  EXPECT_TRUE(Image(s) == before);
  // The next learn starts as usual.
  s.run.Press(3);
  s.run.Release(3);
  EXPECT_EQ(s.run.host.Learns().size(), 2u);
}

// Opens the label editor with a press, replaces its text and answers.
// `press` opens it, `release` runs after the answer (a soft key released while the box is open
// would reach the keyboard).
void Rename(ScreensRun& s, const std::function<void()>& press, const char* text, uint8_t answer,
            const std::function<void()>& release = {}) {
  press();
  ASSERT_TRUE(s.Ui().IsKeyboardBoxOpen());
  ASSERT_TRUE(s.Features().IsLabelEditorOpen());
  CEditField* field = s.Ui().GetKeyboard()->GetEditField();
  if (text) {
    while (!field->IsEmpty()) field->Backspace();
    CTextString typed(text);
    field->Append(&typed);
  }
  s.Ui().CloseMessageBox(answer);
  EXPECT_FALSE(s.Ui().IsKeyboardBoxOpen());
  if (release) release();
}


TEST(Label, DeviceNamesSoftKeyLabelsAndButtonTextsAreRenamedAndStored) {
  ScreensRun s;
  s.Start(Editable(s));
  CRtDevice* tv = s.Store().FindDevice(kTv);
  ASSERT_NE(tv, nullptr);
  s.Ui().SetMode(BuildTraits::kModeLabel);
  Rename(s, [&s]() { PressDeviceKey(s); }, "Telly", 1);
  EXPECT_EQ(TextOf(tv->GetName()), "Telly");
  {
    auto reloaded = ValidReload();
    EXPECT_EQ(TextOf(reloaded->FindDevice(kTv)->GetName()), "Telly");
  }

  // The soft-key label: the parked label comes back as the new one when the box closes.
  ASSERT_EQ(TextOf(s.Nav().GetKeyLabel(0)), "Menu");
  Rename(s, [&s]() { s.run.Press(0); }, "Guide", 1, [&s]() { s.run.Release(0); });
  EXPECT_EQ(TextOf(tv->GetKeyLabel(0)), "Guide");
  EXPECT_EQ(TextOf(s.Nav().GetKeyLabel(0)), "Guide");
  {
    auto reloaded = ValidReload();
    std::unique_ptr<CTextString, void (*)(CTextString*)> label(reloaded->ReadKeyLabel(kTv, 0), DeleteTextString);
    EXPECT_EQ(TextOf(label.get()), "Guide");
  }

  // A button's text, in both states.
  s.Ui().SetSection(0);
  s.Features().ShowPanel(s.Store().FindDevice(kHome), kHomePanel, true, false);
  CStateButton* button = FindButton(s.Features().GetPanelWidget(), [](CStateButton* b) {
    return b->GetId() != 0 && b->GetFont() && b->GetText(0) && b->GetText(0)->GetLength() > 0;
  });
  ASSERT_NE(button, nullptr);
  Rename(s, [&s, button]() { Tap(s, button); }, "Zap", 1);
  EXPECT_EQ(TextOf(button->GetText(0)), "Zap");
  EXPECT_EQ(TextOf(button->GetText(1)), "Zap");
  {
    auto reloaded = ValidReload();
    std::unique_ptr<CTextString, void (*)(CTextString*)> label(reloaded->ReadButtonLabel(button->GetId()),
                                                                DeleteTextString);
    EXPECT_EQ(TextOf(label.get()), "Zap");
  }
  s.Save("label_renamed");
}

TEST(Label, UnchangedCancelledAndRefusedLabelsWriteNothing) {
  ScreensRun s;
  s.Start(Editable(s));
  s.Ui().SetMode(BuildTraits::kModeLabel);
  const std::vector<uint8_t> before = Image(s);
  auto pressDeviceKey = [&s]() { PressDeviceKey(s); };
  // Enter with the old text, then Cancel after typing.
  Rename(s, pressDeviceKey, nullptr, 1);
  Rename(s, pressDeviceKey, "Other", 0);
  EXPECT_EQ(TextOf(s.Store().FindDevice(kTv)->GetName()), "TV");
  // Key 7 has no list on TV: the error beep and no box.
  const size_t tones = s.run.host.Tones().size();
  s.run.Press(7);
  s.run.Release(7);
  EXPECT_FALSE(s.Ui().IsKeyboardBoxOpen());
  EXPECT_GT(s.run.host.Tones().size(), tones);
  EXPECT_TRUE(Image(s) == before);
}

// The editable file with TV marked needs programming.
std::vector<uint8_t> TvNeedsProgramming(ScreensRun& s) {
  std::vector<uint8_t> bytes = Editable(s);
  bytes[kTv + kStoreLayout.deviceFlagsAt] |= 0x10;
  const uint32_t size = ReadBE32(&bytes[40]);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

TEST(DeviceSetup, TheMarkGoesInMemoryAndStoreUnlessTheModeOrTheBatteryRefuse) {
  struct Case {
    const char* name;
    int mode;
    int battery;
    bool cleared;     // the object's mark
    bool stored;      // the record's flag and the return point
  };
  const Case cases[] = {{"use", BuildTraits::kModeUse, 100, true, true},
                        {"try", BuildTraits::kModeTry, 100, true, true},
                        {"learn", BuildTraits::kModeLearn, 100, false, false},
                        {"label", BuildTraits::kModeLabel, 100, false, false},
                        {"exhausted", BuildTraits::kModeUse, 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreensRun s;
    s.Start(TvNeedsProgramming(s));
    CRtDevice* tv = s.Store().FindDevice(kTv);
    ASSERT_NE(tv, nullptr);
    // The run starts in USE; applying USE again would start the setup itself.
    ASSERT_EQ(s.Ui().GetMode(), BuildTraits::kModeUse);
    if (c.mode != BuildTraits::kModeUse) s.Ui().SetMode(c.mode);
    s.Ui().SetBatteryLevel(c.battery);
    s.Ui().SetLastShown(nullptr, 0);
    s.Ui().SetWizardDevice(nullptr);
    tv->SetModified(true);
    const uint8_t flagsBefore = s.Store().GetImage()[kTv + kStoreLayout.deviceFlagsAt];
    s.Features().StartDeviceSetup(tv);
    EXPECT_EQ(tv->NeedsProgramming(), !c.cleared);
    EXPECT_EQ(s.Ui().GetWizardDevice() == tv, c.cleared);
    EXPECT_EQ(s.Ui().GetReturnDevice() == kTv, c.stored);
    EXPECT_EQ(s.Ui().IsBatteryBoxOpen(), c.battery == 0);
    const uint8_t flags = s.Store().GetImage()[kTv + kStoreLayout.deviceFlagsAt];
    if (c.stored) {
      EXPECT_NE(flagsBefore & 0x10, 0);
      EXPECT_EQ(flags & 0x10, 0);
      ValidReload();
    } else {
      EXPECT_EQ(flags, flagsBefore);
    }
  }
}

}  // namespace
}  // namespace kestro::test
