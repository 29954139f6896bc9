// The grey controller's edits on the rich 0x60001 configuration over the grey System: deleting
// actions, devices and groups, renaming, reordering, adding (copy with and without codes, restore,
// new groups, a full memory) and saving an edited macro; every edited image is read back with the
// editor's reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "emugrey/grey_ui_edit_support.h"
#include "kestro/common/bytes.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/grey_settings.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/edit_field.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using T = BuildTraits;
using UI = CGreyUserInterface;

std::vector<std::string> Names(const std::vector<ModelGroup>& groups) {
  std::vector<std::string> names;
  for (const ModelGroup& group : groups) names.push_back(group.name);
  return names;
}

bool Contains(const std::vector<std::string>& list, const std::string& entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

std::string BoxAnswerText(UI& ui) {
  CStateButton* button = ui.GetBoxButton(1);
  return button ? TextOf(button->GetText(0)) : std::string();
}

TEST(GreyUiEdits, DeleteByKindWritesTheImageAndCancelKeepsIt) {
  struct Case {
    const char* name;
    int kind;
    uint8_t macroFlags;
    uint8_t answer;
    const char* title;
  };
  const Case cases[] = {
      {"button actions", UI::kDeleteButtonActions, 0x02, 1, "Delete Button Action"},
      {"key actions", UI::kDeleteKeyActions, 0x02, 1, "Delete Button Action"},
      {"key actions, cancelled", UI::kDeleteKeyActions, 0x02, 0, "Delete Button Action"},
      {"device actions", UI::kDeleteDeviceActions, 0x02, 1, "Delete Device Action"},
      {"device", UI::kDeleteDevice, 0x02, 1, "Delete Device"},
      {"macro group", UI::kDeleteMacroGroup, 0x00, 1, "Delete Macro Group"},
      {"timer group", UI::kDeleteTimerGroup, 0x02, 1, "Delete Timer Group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GreyEditRun run;
    RichGrey rich = StartRichGrey(run, c.macroFlags);
    UI& ui = run.Ui();
    CKVFStore& store = run.Store();
    CRtDevice* tv = store.FindDevice(rich.tv);
    CRtDevice* macros = store.FindDevice(rich.macros);
    ASSERT_TRUE(tv && macros);
    const uint32_t button = ReadBE32(&rich.bytes[ReadBE32(&rich.bytes[rich.tv + 60]) + 14]);
    const bool group = c.kind == UI::kDeleteMacroGroup || c.kind == UI::kDeleteTimerGroup;
    if (group) ui.SetSection(kGreySectionMacro);
    ui.SetMode(T::kModeDelete);
    switch (c.kind) {
      case UI::kDeleteButtonActions: {
        ASSERT_NE(ui.GetCurrentPanel(), nullptr);
        run.TapButton(ui.GetCurrentPanel()->GetFirstChild());
        break;
      }
      case UI::kDeleteKeyActions:
        run.Press(5);
        run.Release(5);
        break;
      default:
        // Key 7: the device chosen in the menu while a soft key is held (left: the device, right:
        // its own list; any in the macro section).
        run.ChooseWithSoftKey(c.kind == UI::kDeleteDeviceActions ? 1 : 0, group ? macros : tv);
        break;
    }
    ASSERT_TRUE(ui.HasBoxMark(UI::kBoxDelete));
    EXPECT_EQ(ui.GetDeleteKind(), c.kind);
    EXPECT_EQ(BoxAnswerText(ui), c.title);
    ASSERT_NE(ui.GetBoxFrame(), nullptr);
    EXPECT_EQ(ui.GetBoxFrame()->GetTop(), 77 + 141);
    EXPECT_EQ(ui.GetBoxFrame()->GetHeight(), 78);
    const std::vector<uint8_t> before = run.Image();
    const size_t tones = run.ToneMark();
    ui.CloseMessageBox(c.answer);
    EXPECT_FALSE(ui.HasBoxMark(UI::kBoxDelete));
    const std::vector<uint8_t> after = run.Image();
    if (c.answer == 0) {
      EXPECT_EQ(after, before);
      EXPECT_TRUE(run.TonesFrom(tones).empty());
      continue;
    }
    EXPECT_EQ(run.TonesFrom(tones), (std::vector<std::string>{"attention"}));
    const std::vector<ModelGroup> devices = ReadBack(after, kGreySectionDevice);
    const std::vector<ModelGroup> groups = ReadBack(after, kGreySectionMacro);
    switch (c.kind) {
      case UI::kDeleteButtonActions:
        EXPECT_EQ(store.ReadButtonListOffset(button), 0u);
        EXPECT_FALSE(tv->IsPanelVisible(tv->GetCurrentPanel())) << "the last active button hides its panel";
        EXPECT_EQ(ui.GetCurrentPanel(), nullptr) << "no visible panel is left";
        EXPECT_TRUE(ui.IsScheduleStale()) << "the button's timers left the chain";
        break;
      case UI::kDeleteKeyActions:
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].keys[5], -1);
        EXPECT_EQ(devices[0].keys[4], 2);
        break;
      case UI::kDeleteDeviceActions:
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].ownList, -1);
        EXPECT_EQ(tv->GetActionsOffset(), 0u);
        break;
      case UI::kDeleteDevice:
        EXPECT_FALSE(tv->IsVisible());
        EXPECT_TRUE(run.Logged("Menu1 Remove TV"));
        EXPECT_EQ(ui.GetCurrentDevice(kGreySectionDevice), nullptr) << "none is left";
        EXPECT_EQ(ui.GetCurrentPanel(), nullptr);
        EXPECT_EQ(Names(groups), (std::vector<std::string>{"Macros"}));
        break;
      default:
        EXPECT_FALSE(macros->IsVisible());
        EXPECT_TRUE(run.Logged("Menu2 Remove Macros"));
        EXPECT_EQ(Names(devices), (std::vector<std::string>{"TV"}));
        break;
    }
  }
}

TEST(GreyUiEdits, InDeleteModeAButtonWithoutListAndTheMacroSoftKeysDoNothingOrRefuse) {
  GreyEditRun run;
  RichGrey rich = StartRichGrey(run);
  UI& ui = run.Ui();
  ui.SetSection(kGreySectionMacro);
  ui.SetMode(T::kModeDelete);
  const size_t tones = run.ToneMark();
  run.Press(1);
  run.Release(1);
  EXPECT_EQ(run.TonesFrom(tones), (std::vector<std::string>{"key", "error"}));
  EXPECT_FALSE(ui.IsBoxOpen());
}

void TypeText(UI& ui, const char* text) {
  CKeyboard* keyboard = ui.GetKeyboard();
  ASSERT_NE(keyboard, nullptr);
  CEditField* field = keyboard->GetEditField();
  while (!field->IsEmpty()) field->Backspace();
  CTextString typed(text);
  field->Append(&typed);
}

TEST(GreyUiEdits, RenamingADeviceWritesItsNameAndAnUnchangedTextWritesNothing) {
  for (const char* name : {"TV", "Telly"}) {
    SCOPED_TRACE(name);
    GreyEditRun run;
    RichGrey rich = StartRichGrey(run);
    UI& ui = run.Ui();
    CRtDevice* tv = run.Store().FindDevice(rich.tv);
    ui.SetMode(T::kModeLabel);
    run.ChooseWithSoftKey(0, tv);
    ASSERT_TRUE(ui.IsTextEditorOpen());
    EXPECT_EQ(ui.GetRenameKind(), UI::kRenameDevice);
    TypeText(ui, name);
    const std::vector<uint8_t> before = run.Image();
    const size_t tones = run.ToneMark();
    ui.CloseMessageBox(1);
    EXPECT_FALSE(ui.IsTextEditorOpen());
    const bool changed = std::string(name) != "TV";
    EXPECT_EQ(TextOf(tv->GetName()), name);
    if (changed) {
      EXPECT_EQ(run.TonesFrom(tones), (std::vector<std::string>{"attention"}));
      EXPECT_TRUE(run.Logged("Menu1 Rename Telly"));
      EXPECT_EQ(Names(ReadBack(run.Image(), kGreySectionDevice)), (std::vector<std::string>{"Telly"}));
    } else {
      EXPECT_TRUE(run.TonesFrom(tones).empty()) << "no tone";
      EXPECT_EQ(run.Image(), before) << "nothing written";
    }
  }
}

// A panel button renamed in LABEL mode once and twice: every face of both states shows the new
// name and the saved image holds it (a face left with the old, freed text would write that text).
TEST(GreyUiEdits, RenamingAButtonKeepsTheNewNameOnEveryFaceAndInTheSavedFile) {
  const std::vector<std::vector<std::string>> cases = {{"Clock"}, {"AAA", "BBB"}};
  for (const std::vector<std::string>& names : cases) {
    SCOPED_TRACE(names.back());
    GreyEditRun run;
    StartRichGrey(run);
    UI& ui = run.Ui();
    // The panel's first button, looked up afresh: closing the editor may build the panel again.
    auto firstButton = [&ui]() -> CStateButton* {
      return ui.GetCurrentPanel() ? dynamic_cast<CStateButton*>(ui.GetCurrentPanel()->GetFirstChild()) : nullptr;
    };
    CStateButton* button = firstButton();
    ASSERT_NE(button, nullptr);
    const std::string old = TextOf(button->GetText(0));
    ASSERT_FALSE(old.empty());
    const std::vector<ModelGroup> before = ReadBack(run.Image(), kGreySectionDevice);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(std::count(before[0].buttonLabels.begin(), before[0].buttonLabels.end(), old), 1);
    ui.SetMode(T::kModeLabel);
    for (const std::string& name : names) {
      button = firstButton();
      ASSERT_NE(button, nullptr);
      run.TapButton(button);
      ASSERT_TRUE(ui.IsTextEditorOpen());
      EXPECT_EQ(ui.GetRenameKind(), UI::kRenameButton);
      TypeText(ui, name.c_str());
      ui.CloseMessageBox(1);
      EXPECT_FALSE(ui.IsTextEditorOpen());
    }
    const std::string name = names.back();
    button = firstButton();
    ASSERT_NE(button, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
      button->SelectState(1 - button->GetState());
      EXPECT_EQ(TextOf(button->GetText(0)), name);
      EXPECT_EQ(TextOf(button->GetText(1)), name);
    }
    std::vector<std::string> expected = before[0].buttonLabels;
    std::replace(expected.begin(), expected.end(), old, name);
    const std::vector<ModelGroup> after = ReadBack(run.Image(), kGreySectionDevice);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].buttonLabels, expected);
  }
}

TEST(GreyUiEdits, RenamingASoftKeyLabelReplacesTheShownLabel) {
  GreyEditRun run;
  RichGrey rich = MakeRichGrey(run.run);
  // TV gets a list on key 1 again ("Exit").
  WriteBE32(&rich.bytes[rich.tv + 24], rich.codeList);
  Reseal(rich.bytes);
  run.Start(rich.bytes);
  UI& ui = run.Ui();
  ASSERT_EQ(TextOf(ui.GetKeyLabel(false)), "Exit");
  ui.SetMode(T::kModeLabel);
  run.Press(1);
  run.Release(1);
  ASSERT_TRUE(ui.IsTextEditorOpen());
  EXPECT_EQ(ui.GetRenameKind(), UI::kRenameSoftKey);
  TypeText(ui, "Back");
  ui.CloseMessageBox(1);
  EXPECT_EQ(TextOf(ui.GetKeyLabel(false)), "Back");
  CTextString* stored = run.Store().ReadKeyLabel(rich.tv, 1);
  EXPECT_EQ(TextOf(stored), "Back");
  DeleteTextString(stored);
}

// ADD in the device section: the choice, the source picked in the picker, the RC-codes question.
void CopyTv(GreyEditRun& run, const RichGrey& rich, uint8_t codes) {
  UI& ui = run.Ui();
  ui.SetMode(T::kModeAdd);
  ASSERT_EQ(ui.GetAddStep(), 1);
  ui.CloseMessageBox(2);  // "Copy Existing Device"
  ASSERT_EQ(ui.GetAddStep(), 2);
  ASSERT_NE(run.parts.picker, nullptr);
  ASSERT_FALSE(run.parts.picker->Names().empty());
  EXPECT_EQ(run.parts.picker->Names().front(), "TV");
  run.ChooseDevice(run.Store().FindDevice(rich.tv));
  ASSERT_EQ(ui.GetAddStep(), 3);
  EXPECT_EQ(TextOf(ui.GetBoxButton(1)->GetText(0)), "Copy RC codes, too");
  ui.CloseMessageBox(codes);
}

TEST(GreyUiEdits, CopyingADeviceWithAndWithoutItsCodes) {
  for (uint8_t codes : {1, 2}) {
    SCOPED_TRACE(codes == 1 ? "with codes" : "without codes");
    GreyEditRun run;
    RichGrey rich = StartRichGrey(run);
    UI& ui = run.Ui();
    const size_t tones = run.ToneMark();
    CopyTv(run, rich, codes);
    EXPECT_EQ(ui.GetAddStep(), 0);
    EXPECT_EQ(ui.GetMode(), T::kModeUse) << "ADD returns to USE";
    EXPECT_TRUE(run.Logged("Menu1 Insert TV2"));
    CRtDevice* copy = ui.GetCurrentDevice(kGreySectionDevice);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(TextOf(copy->GetName()), "TV2");
    EXPECT_EQ(run.TonesFrom(tones).back(), "attention");
    const std::vector<ModelGroup> devices = ReadBack(run.Image(), kGreySectionDevice);
    ASSERT_EQ(Names(devices), (std::vector<std::string>{"TV", "TV2"}));
    if (codes == 1) {
      EXPECT_EQ(devices[1].ownList, devices[0].ownList);
      EXPECT_EQ(devices[1].keys[4], 2);
    } else {
      EXPECT_LT(devices[1].ownList, devices[0].ownList) << "the codes stay behind";
    }
  }
}

// The TV deleted in DEL mode (chosen with the left soft key held, the box answered "Delete").
void DeleteTv(GreyEditRun& run, CRtDevice* tv) {
  run.Ui().SetMode(T::kModeDelete);
  run.ChooseWithSoftKey(0, tv);
  run.Ui().CloseMessageBox(1);
  ASSERT_FALSE(tv->IsVisible());
}

// The ADD steps' picker reports the chosen device to the controller, which goes on to the next
// step and puts the picker away within that report: the picker outlives its own call (the
// sanitizer build reports a use after free otherwise) and is gone once the event is over.
TEST(GreyUiEdits, APickerPutAwayWhileItReportsItsChoiceOutlivesItsCall) {
  struct Row {
    const char* name;
    uint8_t choice;  // 2 "Copy Existing Device", 3 "Restore Deleted Device"
    int stepAfter;
  };
  for (const Row& row : {Row{"copy", 2, 3}, Row{"restore", 3, 0}}) {
    SCOPED_TRACE(row.name);
    GreyEditRun run;
    RichGrey rich = StartRichGrey(run);
    UI& ui = run.Ui();
    CRtDevice* tv = run.Store().FindDevice(rich.tv);
    if (row.choice == 3) DeleteTv(run, tv);
    ui.SetMode(T::kModeAdd);
    ASSERT_EQ(ui.GetAddStep(), 1);
    ui.CloseMessageBox(row.choice);
    ASSERT_EQ(ui.GetAddStep(), 2);
    GreyEditingMenu* picker = run.parts.picker;
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(ui.GetPicker(), picker);
    const size_t mark = run.log.size();
    picker->ChooseFromWithin(tv);
    EXPECT_EQ(ui.GetAddStep(), row.stepAfter);
    EXPECT_NE(ui.GetPicker(), picker) << "put away";
    EXPECT_TRUE(Contains(run.LogFrom(mark), "Picker1 Chosen TV"));
    EXPECT_FALSE(Contains(run.LogFrom(mark), "Picker1 Deleted")) << "while the event runs";
    run.Advance(1000);  // the next event: the clock's second
    EXPECT_TRUE(Contains(run.LogFrom(mark), "Picker1 Deleted")) << "once the event is over";
    if (row.stepAfter == 3) ui.CloseMessageBox(1);
    EXPECT_EQ(ui.GetAddStep(), 0);
    EXPECT_EQ(ui.GetMode(), T::kModeUse);
  }
}

TEST(GreyUiEdits, ADeletedDeviceIsRestoredAndANewGroupIsCreatedFromTheTemplate) {
  GreyEditRun run;
  RichGrey rich = StartRichGrey(run);
  UI& ui = run.Ui();
  CRtDevice* tv = run.Store().FindDevice(rich.tv);
  // The file's chain: header word 60 -> timer 2 -> timer 1, both on TV's "Timer" button, whose list
  // names timer 1, then timer 2.
  const uint32_t timer2 = ReadBE32(&rich.bytes[60]);
  const uint32_t timer1 = ReadBE32(&rich.bytes[timer2]);
  ASSERT_NE(timer1, 0u);
  ASSERT_EQ(ReadBE32(&rich.bytes[timer1]), 0u);
  DeleteTv(run, tv);
  EXPECT_EQ(ReadBE32(&run.Image()[60]), 0u) << "TV's timers left the chain";
  EXPECT_TRUE(ui.IsScheduleStale()) << "the alarms are planned anew";
  run.Advance(3000);
  ASSERT_FALSE(ui.IsScheduleStale()) << "planned at the next tick";

  ui.SetMode(T::kModeAdd);
  ASSERT_EQ(ui.GetAddStep(), 1);
  ui.CloseMessageBox(3);  // "Restore Deleted Device"
  ASSERT_NE(run.parts.picker, nullptr);
  EXPECT_EQ(run.parts.picker->Names(), (std::vector<std::string>{"TV"}));
  run.ChooseDevice(tv);
  EXPECT_EQ(ui.GetAddStep(), 0);
  EXPECT_TRUE(tv->IsVisible());
  // Linked again in the list's order, each at the head: timer 1, then timer 2.
  const std::vector<uint8_t> restored = run.Image();
  EXPECT_EQ(ReadBE32(&restored[60]), timer2);
  EXPECT_EQ(ReadBE32(&restored[timer2]), timer1);
  EXPECT_EQ(ReadBE32(&restored[timer1]), 0u);
  EXPECT_TRUE(ui.IsScheduleStale()) << "the alarms are planned anew";
  EXPECT_EQ(ui.GetCurrentDevice(kGreySectionDevice), tv);
  EXPECT_EQ(Names(ReadBack(run.Image(), kGreySectionDevice)), (std::vector<std::string>{"TV"}));

  // A deleted group comes back the same way; a new macro group and a new timer group follow.
  ui.SetSection(kGreySectionMacro);
  CRtDevice* macros = run.Store().FindDevice(rich.macros);
  ui.SetMode(T::kModeDelete);
  run.ChooseWithSoftKey(0, macros);
  ui.CloseMessageBox(1);
  ASSERT_FALSE(macros->IsVisible());
  EXPECT_TRUE(ReadBack(run.Image(), kGreySectionMacro).empty());
  ui.SetMode(T::kModeAdd);
  ui.CloseMessageBox(3);  // "Restore Deleted Group"
  ASSERT_NE(run.parts.picker, nullptr);
  EXPECT_EQ(run.parts.picker->Names(), (std::vector<std::string>{"Macros"}));
  run.ChooseDevice(macros);
  EXPECT_TRUE(macros->IsVisible());
  EXPECT_EQ(Names(ReadBack(run.Image(), kGreySectionMacro)), (std::vector<std::string>{"Macros"}));
  for (uint8_t kind : {1, 2}) {
    ui.SetMode(T::kModeAdd);
    ASSERT_EQ(ui.GetAddStep(), 1);
    ui.CloseMessageBox(1);  // "Create New Group"
    ASSERT_EQ(ui.GetAddStep(), 2);
    EXPECT_EQ(TextOf(ui.GetBoxLine(0)->GetText()), "Create new timer or macro");
    // The group-kind box is a plain box: centred lines and Cancel at x 68 (no picker beside it).
    for (int line = 0; line < 3; ++line) EXPECT_EQ(ui.GetBoxLine(line)->GetAlignment(), kAlignCentre) << line;
    ASSERT_NE(ui.GetBoxButton(0), nullptr);
    EXPECT_EQ(ui.GetBoxButton(0)->GetLeft(), 68);
    EXPECT_EQ(ui.GetBoxButton(0)->GetTop(), 77 + 95);
    ui.CloseMessageBox(kind);
    EXPECT_EQ(ui.GetAddStep(), 0);
  }
  const std::vector<ModelGroup> groups = ReadBack(run.Image(), kGreySectionMacro);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_FALSE(groups[1].timerGroup);
  EXPECT_TRUE(groups[2].timerGroup);
  EXPECT_EQ(TextOf(ui.GetKeyLabel(true)), "OPEN");
}

TEST(GreyUiEdits, AnAcceptedMoveWritesTheNewOrderAndAnUnchangedOneWritesNothing) {
  GreyEditRun run;
  RichGrey rich = StartRichGrey(run);
  UI& ui = run.Ui();
  CopyTv(run, rich, 1);
  ASSERT_EQ(Names(ReadBack(run.Image(), kGreySectionDevice)), (std::vector<std::string>{"TV", "TV2"}));

  // Unchanged: nothing written.
  ui.SetMode(T::kModeMove);
  ASSERT_TRUE(ui.HasBoxMark(UI::kBoxMove));
  std::vector<uint8_t> before = run.Image();
  ui.CloseMessageBox(1);
  EXPECT_EQ(run.Image(), before);
  EXPECT_EQ(ui.GetMode(), T::kModeUse);

  // TV down below TV2.
  ui.SetMode(T::kModeMove);
  ASSERT_NE(run.parts.picker, nullptr);
  run.parts.picker->SelectDevice(run.Store().FindDevice(rich.tv));
  run.Press(1);
  run.Release(1);
  EXPECT_EQ(run.parts.picker->Names(), (std::vector<std::string>{"TV2", "TV"}));
  EXPECT_EQ(TextOf(ui.GetKeyLabel(false)), "") << "it cannot go further down";
  EXPECT_EQ(TextOf(ui.GetKeyLabel(true)), "UP");
  ui.CloseMessageBox(1);
  EXPECT_EQ(Names(ReadBack(run.Image(), kGreySectionDevice)), (std::vector<std::string>{"TV2", "TV"}));
  EXPECT_EQ(ui.GetMode(), T::kModeUse);
  EXPECT_EQ(ui.GetPicker(), nullptr);
}

TEST(GreyUiEdits, NotEnoughMemoryAddsNothing) {
  GreyEditRun run;
  RichGrey rich = MakeRichGrey(run.run);
  // Unreferenced bytes fill the memory but for 100 bytes: a copy of TV does not fit.
  const uint32_t size = kGreyDefaultMemoryKb * 1024 - 100;
  rich.bytes.resize(size, 0);
  WriteBE32(&rich.bytes[40], size);
  Reseal(rich.bytes);
  run.Start(rich.bytes);
  UI& ui = run.Ui();
  ASSERT_EQ(run.Store().GetMemorySize(), kGreyDefaultMemoryKb * 1024);
  ASSERT_EQ(run.Store().GetUsedMemory(), size);
  const size_t tones = run.ToneMark();
  CopyTv(run, rich, 1);
  EXPECT_EQ(run.TonesFrom(tones).back(), "error");
  ASSERT_TRUE(ui.IsBoxOpen());
  EXPECT_EQ(ui.GetAddStep(), 4);
  EXPECT_EQ(TextOf(ui.GetBoxLine(0)->GetText()), "Not enough memory");
  EXPECT_EQ(TextOf(ui.GetBoxLine(1)->GetText()), "to complete operation");
  // Nothing was added; the low memory the edit reported took the mode back to USE.
  EXPECT_EQ(run.Store().GetUsedMemory(), size);
  EXPECT_EQ(Names(ReadBack(run.Image(), kGreySectionDevice)), (std::vector<std::string>{"TV"}));
  EXPECT_TRUE(ui.IsLowMemory());
  // The box has no button: leaving the mode closes it.
  ui.SetMode(T::kModeUse);
  EXPECT_FALSE(ui.IsBoxOpen());
  EXPECT_EQ(ui.GetAddStep(), 0);
}

// EDIT mode in the macro section of the plain macro group: key 3 opens the group's (empty) list of
// key 3 for editing.
UI& StartEditingGroupKey3(GreyEditRun& run) {
  run.Start(MakeRichGrey(run.run, 0x00).bytes);
  UI& ui = run.Ui();
  ui.SetSection(kGreySectionMacro);
  ui.SetMode(T::kModeEdit);
  run.Press(3);
  run.Release(3);
  return ui;
}

TEST(GreyUiEdits, RecordingTakesKeysTwoToSixWhileTheDisplayIsOnAndASoftKeyOnlyWithItsLabel) {
  struct Case {
    int key;
    bool displayOn;
    bool recorded;
  };
  // TV has no label on key 0 in this configuration (its list is gone), "Exit" would be key 1's.
  const Case cases[] = {{4, true, true}, {4, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + (c.displayOn ? " on" : " off"));
    GreyEditRun run;
    UI& ui = StartEditingGroupKey3(run);
    ASSERT_TRUE(ui.IsMacroEditing());
    ASSERT_TRUE(ui.IsActionEditorOpen());
    // The device tab (on the right in the macro section): TV's panel and labels come.
    run.run.host.Tap(200, 50);
    ASSERT_EQ(ui.GetSection(), kGreySectionDevice);
    EXPECT_EQ(TextOf(ui.GetKeyLabel(true)), "");
    ASSERT_NE(ui.GetCurrentList(), nullptr);
    const int before = ui.GetCurrentList()->GetActionCount();
    if (!c.displayOn) Display(false);
    const size_t tones = run.ToneMark();
    // The key event as the System passes it on.
    run.Send(new CKeyEvent(static_cast<uint8_t>(c.key), 1));
    run.Send(new CKeyEvent(static_cast<uint8_t>(c.key), 0));
    EXPECT_EQ(ui.GetCurrentList()->GetActionCount(), before + (c.recorded ? 1 : 0));
    EXPECT_EQ(Contains(run.TonesFrom(tones), "attention"), c.recorded);
    Display(true);
  }
}

TEST(GreyUiEdits, TheSaveQuestionComesOnlyAfterAChangeAndSaveWritesTheList) {
  for (bool change : {false, true}) {
    SCOPED_TRACE(change ? "changed" : "unchanged");
    GreyEditRun run;
    UI& ui = StartEditingGroupKey3(run);
    ASSERT_TRUE(ui.IsMacroEditing());
    ASSERT_TRUE(ui.IsActionEditorOpen());
    if (change) {
      // Recording in the device section: key 4 of TV becomes a key alias.
      ui.SetSection(kGreySectionDevice);
      const size_t tones = run.ToneMark();
      run.Press(4);
      run.Release(4);
      EXPECT_EQ(run.TonesFrom(tones), (std::vector<std::string>{"key", "attention"}));
      EXPECT_TRUE(run.run.host.IrSends().empty()) << "recording plays nothing";
      ui.SetSection(kGreySectionMacro);
    }
    const std::vector<uint8_t> before = run.Image();
    run.Press(0);  // CLOSE
    run.Release(0);
    EXPECT_EQ(ui.HasBoxMark(UI::kBoxSave), change);
    if (!change) {
      EXPECT_FALSE(ui.IsMacroEditing());
      EXPECT_EQ(run.Image(), before);
      continue;
    }
    EXPECT_EQ(TextOf(ui.GetBoxLine(0)->GetText()), "You have edited a timer or macro.");
    EXPECT_EQ(BoxAnswerText(ui), "Save Timer or Macro...");
    ui.CloseMessageBox(1);
    EXPECT_FALSE(ui.HasBoxMark(UI::kBoxSave));
    EXPECT_FALSE(ui.IsMacroEditing());
    const std::vector<ModelGroup> groups = ReadBack(run.Image(), kGreySectionMacro);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].keys[3], 1);
    EXPECT_EQ(groups[0].firstKeyAction[3], "5") << "a key alias";
  }
}

// A saved macro ends the save question: the mode button stays hidden while the configuration locks
// the mode menu (the rich file's system flags 2) or the user turned the "Mode Menu" setting off.
TEST(GreyUiEdits, ASavedMacroLeavesTheModeButtonHiddenByLockOrSetting) {
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "locked" : "setting off");
    GreyEditRun run;
    RichGrey rich = MakeRichGrey(run.run, 0x00);
    if (!locked) {
      WriteBE32(&rich.bytes[64], 0);
      Reseal(rich.bytes);
    }
    run.Start(rich.bytes, locked ? SettingsBlock(240, 240) : GreySettingsWithModeMenuOff());
    UI& ui = run.Ui();
    CStateButton* modeButton = ui.GetStatusArea().GetModeButton();
    ASSERT_NE(modeButton, nullptr);
    ui.SetSection(kGreySectionMacro);
    ui.SetMode(T::kModeEdit);
    run.Press(3);
    run.Release(3);
    ASSERT_TRUE(ui.IsMacroEditing());
    // Recording in the device section: key 4 of TV becomes a key alias.
    ui.SetSection(kGreySectionDevice);
    run.Press(4);
    run.Release(4);
    ui.SetSection(kGreySectionMacro);
    run.Press(0);  // CLOSE
    run.Release(0);
    ASSERT_TRUE(ui.HasBoxMark(UI::kBoxSave));
    run.run.host.Tap(120, 77 + 120 + 19);  // "Save Timer or Macro..."
    run.Advance(1000);
    EXPECT_FALSE(ui.HasBoxMark(UI::kBoxSave));
    EXPECT_FALSE(ui.IsMacroEditing());
    EXPECT_FALSE(modeButton->IsShown());
    const EmuBitmap& lcd = *run.run.host.FrameBuffer();
    int dark = 0;
    for (int y = 300; y < 302; ++y) {
      for (int x = 100; x < 140; ++x) dark += lcd.Pixel(x, y) != 0xFFFFFFu;
    }
    EXPECT_EQ(dark, 0) << "the button's top rows above the bottom bar stay white";
  }
}

}  // namespace
}  // namespace kestro::test
