// Support for the screens' tests (see screens_support.h).

#include "screens/screens_support.h"

#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/system.h"

namespace kestro::test {

using namespace kestro::firmware;

// The kind decides which static_cast is valid, so each cast must stay under its own kind test. One
// string is appended per event, in order of arrival, and the result is true for every kind.
bool EventRecorder::HandleEvent(CFirmwareEvent* event) {
  const uint8_t kind = event->GetKind();
  if (kind == BuildTraits::kKindMenu) {
    events.push_back("menu " + std::to_string(static_cast<CMenuEvent*>(event)->GetValue()));
  } else if (kind == BuildTraits::kKindWidgetPen) {
    auto* pen = static_cast<CWidgetPenEvent*>(event);
    // A sender that is null or not a CNavButton gives null here and is recorded as key -100, so a
    // pen event from another widget still leaves an entry.
    auto* sender = dynamic_cast<CNavButton*>(pen->GetSender());
    events.push_back("pen " + std::to_string(pen->GetState()) + " key " +
                     std::to_string(sender ? sender->GetKey() : -100));
  } else if (kind == BuildTraits::kKindButton) {
    auto* button = static_cast<CButtonEvent*>(event);
    CWidget* sender = button->GetSender();
    // The null test must come before IsButton(), and IsButton() before the cast. Without a button
    // as sender the tag is recorded as 999.
    const uint32_t tag = sender && sender->IsButton() ? static_cast<CStateButton*>(sender)->GetTag() : 999;
    events.push_back("button " + std::to_string(button->GetValue()) + " tag " + std::to_string(tag));
  } else if (kind == BuildTraits::kKindMode) {
    events.push_back("mode " + std::to_string(static_cast<CModeEvent*>(event)->GetMode()));
  } else if (kind == BuildTraits::kKindKey) {
    auto* key = static_cast<CKeyEvent*>(event);
    events.push_back("key " + std::to_string(key->GetCode()) + " " + std::to_string(key->GetState()));
  } else {
    events.push_back("kind " + std::to_string(kind));
  }
  return true;
}

// The screens are registered here, before Start() runs the firmware. `run` is declared after
// `parts` and `screens`, so it is destroyed first, while they still exist.
ScreensRun::ScreensRun(uint32_t memoryKb, TestHost::Options options) : run(std::move(options), memoryKb) {
  SetFirmwareScreens(&screens);
}

void ScreensRun::Start(const std::string& fixture) { Start(run.FixtureBytes(fixture)); }

void ScreensRun::Start(const std::vector<uint8_t>& bytes) {
  // The configuration and the settings are written before run.Start(), and the splash is finished
  // last, so a test begins past it.
  run.WriteConfig(bytes);
  run.StoreSettings(SettingsBlock(240, 240));
  run.Start();
  run.FinishSplash();
}

CUserInterface& ScreensRun::Ui() {
  // The controller is looked up on each call and not kept. A null pointer and an object of another
  // type both give null from dynamic_cast, so both end in the exception.
  auto* ui = dynamic_cast<CUserInterface*>(run.System().GetController());
  if (!ui) throw std::runtime_error("no controller");
  return *ui;
}

CNavigationScreen& ScreensRun::Nav() {
  auto* nav = dynamic_cast<CNavigationScreen*>(Ui().GetNavigation());
  if (!nav) throw std::runtime_error("no navigation screen");
  return *nav;
}

CScreenFeatures& ScreensRun::Features() {
  // Casting the address makes a mismatch a null pointer, which leads to this function's own
  // message instead of std::bad_cast.
  auto* features = dynamic_cast<CScreenFeatures*>(&Ui().Features());
  if (!features) throw std::runtime_error("no features");
  return *features;
}

CMenuScreen& ScreensRun::Menu(int section) {
  auto* menu = dynamic_cast<CMenuScreen*>(Ui().GetMenuScreen(section));
  if (!menu) throw std::runtime_error("no menu");
  return *menu;
}

CModeMenu& ScreensRun::ModeMenu() {
  auto* menu = dynamic_cast<CModeMenu*>(Ui().GetModeMenu());
  if (!menu) throw std::runtime_error("no mode menu");
  return *menu;
}

CKVFStore& ScreensRun::Store() {
  CKVFStore* store = Ui().GetStore();
  if (!store) throw std::runtime_error("no store");
  return *store;
}

std::vector<uint8_t> Image(ScreensRun& s) {
  // The bytes are copied, so an image taken before an edit can be compared with one taken after
  // it.
  return std::vector<uint8_t>(s.Store().GetImage(), s.Store().GetImage() + s.Store().GetMemorySize());
}

// Depth first, a widget before its children: the match sees only buttons, and null means that none
// matched.
CStateButton* FindButton(CWidget* widget, const std::function<bool(CStateButton*)>& match) {
  if (!widget) return nullptr;
  if (widget->IsButton() && match(static_cast<CStateButton*>(widget))) return static_cast<CStateButton*>(widget);
  for (CWidget* child = widget->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (CStateButton* found = FindButton(child, match)) return found;
    // The sibling chain may be a ring. Stopping when the next sibling is the first child again
    // keeps the loop finite; a chain ending in null ends through the loop condition.
    if (child->GetNextSibling() == widget->GetFirstChild()) break;
  }
  return nullptr;
}

void Tap(ScreensRun& s, CWidget* widget) {
  // A fatal assertion leaves only this function; the calling test goes on after it.
  ASSERT_NE(widget, nullptr);
  int16_t x = 0, y = 0;
  ControllerRun::Centre(widget, &x, &y);
  s.run.host.Tap(x, y);
}

void ReturnToSection(ScreensRun& s) {
  const int section = s.Ui().GetSection();
  // The section indexes `groups` below, so any value but 0 or 1 has to stop here.
  ASSERT_TRUE(section == 0 || section == 1);
  const int groups[2] = {CNavigationScreen::kGroupHome, CNavigationScreen::kGroupDevice};
  // With section 1 shown, groups[0] (home) is tapped first and then groups[1] (device), so the
  // section really changes twice.
  Tap(s, s.Nav().GetButton(CNavigationScreen::kTopBar, groups[1 - section]));
  Tap(s, s.Nav().GetButton(CNavigationScreen::kTopBar, groups[section]));
  ASSERT_EQ(s.Ui().GetSection(), section);
}

std::unique_ptr<CKVFStore> ValidReload() {
  uint32_t size = 0, sum = 0;
  GetImageChecksum(&size, &sum);
  auto store = std::make_unique<CKVFStore>();
  // These are non-fatal checks, so the store is returned, owned by the caller, even when the sum
  // differs or Validate() gives a result other than 0.
  EXPECT_EQ(sum, store->Checksum(0, size)) << "stored pair";
  EXPECT_EQ(store->Validate(nullptr), 0) << "the edited image loads again";
  return store;
}

}  // namespace kestro::test
