/*
 * Builds one configuration in memory whose content varies with a format id: small predicates turn
 * the id into choices of images, key slots and database ids, and the builder follows them. It
 * creates one group for each of three sections, ties them together with aliases, jump targets and
 * shared IR codes, and opens the result on the host as its last step. The write options come from
 * the same id and the host's model, so both calls need the same pair.
 */
#include "kvf/kvf_rich.h"

namespace kestro::test {
namespace {

bool ColourFormat(uint32_t id) { return id == 0xB01 || id == 0x60301; }
// The mask drops bits 8 to 15, so 0x60001, 0x60201 and 0x60301 all pass, while 0x20001 stays
// 0x20001 and fails.
bool DatabaseIds(uint32_t id) { return (id & 0xFFFF00FF) == 0x60001; }
bool ExtendedGroups(uint32_t id) { return id == 0xA01 || id == 0xB01 || id == 0x60201 || id == 0x60301; }
int KeyLists(uint32_t id) {
  if (id == 0xA01 || id == 0xB01) return 16;
  return id == 0x60301 ? 10 : 8;
}

// The first two bytes give the length of the whole vector, high byte first, and must follow any
// change to the data: 8 + 2 = 10 without colour.
std::vector<uint8_t> Image1(bool colour) {
  if (colour) {
    // 8x2 palette indices; size 8 + 2 x 8.
    std::vector<uint8_t> r = {0, 24, 0, 8, 0, 2, 0x07, 1};
    for (int i = 0; i < 16; ++i) r.push_back(static_cast<uint8_t>(i * 13));
    return r;
  }
  return {0, 10, 0, 8, 0, 2, 0x18, 0, 0xA5, 0x5A};
}

std::vector<uint8_t> Image2(bool colour) {
  if (colour) return {0, 16, 0, 4, 0, 1, 0x07, 1, 215, 0, 86, 172, 0, 0, 0, 0};
  return {0, 10, 0, 4, 0, 1, 0x01, 0, 0x1B, 0x00};
}

}  // namespace

// The template panel is in none of the groups, so the reference taken in BuildRich is dropped
// separately; the pointer is still null if BuildRich never ran.
RichConfig::~RichConfig() {
  groups.Clear();
  if (macroTemplate) macroTemplate->Release();
}

// Expects a fresh config, because groups are appended to the sections and the piece pointers are
// overwritten.
void BuildRich(KvfHost& host, uint32_t formatId, RichConfig* c) {
  const bool colour = ColourFormat(formatId);
  const bool timers = (formatId & kKVFFormatTimers) != 0;
  // Both the model and the format must allow jumps; either one alone rules them out.
  const bool jumps = host.context.TargetOrCurrentModel().hasJumpActions && (formatId & kKVFFormatNoJumps) == 0;
  const bool ids = DatabaseIds(formatId);
  const int height = host.context.GetScreenHeight();

  CDovBitmap* b1 = BitmapFrom(Image1(colour));
  CDovBitmap* b2 = BitmapFrom(Image2(colour));

  c->tvOn = RawCode("TV On", {0x0000, 0x0073, 1, 1, 0x10, 0x20, 0x30, 0x40});
  c->database = ids ? RawCode("Db", {0x8000, 0, 2, 0, 1, 2, 3, 0}, 0x0102, 0x0304, 5, 6)
                    : RawCode("Db", {0x8000, 0, 2, 0, 1, 2, 3, 0});

  c->home = new CDovDevice();
  c->tv = new CDovDevice();
  c->macros = new CDovDevice();
  c->groups.section[0].push_back(c->home);
  c->groups.section[1].push_back(c->tv);
  c->groups.section[2].push_back(c->macros);

  // HOME
  c->home->SetName("Home");
  c->home->SetReadOnly(true);
  c->home->SetIcon(0, b1);
  c->home->SetKeyActionList(0, NewList({new CDovDelay(1000)}));
  c->home->SetKeyLabel(0, "Prev");
  c->homePanel = new CDovPanel(240, height);
  c->homePanel->SetName("home");
  c->morePanel = new CDovPanel(240, height);
  c->morePanel->SetName("more");
  c->morePanel->SetHidden(true);
  c->home->AddPanel(c->homePanel, nullptr, false);
  c->home->AddPanel(c->morePanel, nullptr, false);

  c->power = new CDovButton(40, 20);
  c->power->SetLabel("Power");
  c->power->SetId("pwr");
  c->power->SetFont(1);
  c->power->SetActionList(NewList({c->tvOn, new CDovDelay(1000)}, JumpTarget(c->morePanel)));
  const uint32_t idle[4] = {colour ? 215u : 3u, 0u, colour ? 86u : 1u, colour ? 172u : 2u};
  for (int k = 0; k < 4; ++k) c->power->SetColour(false, false, k, idle[k]);
  c->homePanel->AddChild(c->power, 10, 20);

  auto* frame = new CDovFrame(100, 50);
  frame->SetLabel("Grp");
  frame->SetFont(2);
  c->volume = new CDovButton(30, 15);
  c->volume->SetLabel("Vol+");
  c->volume->SetActionList(NewList({new CDovAlias(c->tv, 3)},
                                   jumps ? JumpTarget::Special(kJumpBackward) : JumpTarget()));
  frame->AddChild(c->volume, 5, 5);
  c->homePanel->AddChild(frame, 0, 100);

  c->more = new CDovButton(20, 10);
  c->more->SetBitmap(true, false, b1);
  // The jump action is added only where jumps are possible, giving three actions instead of two;
  // the list's own SCROLL UP target is set in either case.
  std::vector<CDovAction*> moreActions = {new CDovAlias(c->power), new CDovAlias(c->tv)};
  if (jumps) moreActions.push_back(new CDovJump(JumpTarget(c->homePanel)));
  c->more->SetActionList(NewList(moreActions, JumpTarget::Special(kJumpScrollUp)));
  c->morePanel->AddChild(c->more, 0, 0);

  // DEVICE TV
  c->tv->SetName("TV");
  c->tv->SetSeparator(true);
  c->tv->SetNeedsProgramming(true);
  c->tv->SetIcon(1, b2);
  c->tv->SetActionList(NewList({c->tvOn, c->database}));
  c->tv->SetKeyActionList(0, NewList({new CDovDelay(500)}));
  // Fills the highest key slot of the format, index 15, 9 or 7, so both ends of the key range
  // carry a list.
  c->tv->SetKeyActionList(KeyLists(formatId) - 1, NewList({new CDovDelay(300)}));
  c->tv->SetKeyLabel(0, "Menu");
  c->tv->SetKeyLabel(1, "Exit");
  if (formatId == 0x60301) {
    c->tv->SetKeyLabel(7, "Left");
    c->tv->SetKeyLabel(8, "Right");
  }
  if (ExtendedGroups(formatId)) {
    c->tv->SetRFSetting(3);
    // The value is two bytes wide for 0xA01 and 0xB01, and four bytes wide for 0x60201 and
    // 0x60301.
    c->tv->SetExtraWord(formatId == 0xA01 || formatId == 0xB01 ? 0x2211 : 0x44332211);
  }
  c->tvPanel = new CDovPanel(240, height);
  c->tvPanel->SetName("tv");
  c->tv->AddPanel(c->tvPanel, nullptr, false);
  c->timerButton = new CDovButton(60, 30);
  c->timerButton->SetLabel("Timer");
  if (timers) {
    auto* timer = new CDovTimerAction();
    timer->SetDay(0x81, true);
    timer->SetTime(450, true);
    timer->SetAction(c->tvOn, true);
    // The flag picks the half of the timer: true sets the start, false the stop. The second timer
    // below gets no stop half, so both shapes occur.
    timer->SetDay(0x1F, false);
    timer->SetTime(1320, false);
    timer->SetAction(new CDovDelay(200), false);
    auto* weekend = new CDovTimerAction();
    weekend->SetDay(0x60, true);
    weekend->SetTime(540, true);
    weekend->SetAction(c->database, true);
    c->timerButton->SetActionList(NewList({timer, weekend}));
  } else {
    c->timerButton->SetActionList(NewList({c->database}));
  }
  c->tvPanel->AddChild(c->timerButton, 50, 60);

  // MACRO GROUP
  c->macros->SetName("Macros");
  c->macros->SetTimerGroup(true);
  c->macros->SetKeyActionList(1, NewList({new CDovBeep(1000, 500, 50)}));

  // Macro template panel.
  c->macroTemplate = new CDovPanel(240, height);
  // Keeps the panel alive for the config, whose destructor gives this reference back.
  c->macroTemplate->AddRef();
  c->macroTemplate->SetName("Template");
  auto* fresh = new CDovButton(20, 20);
  fresh->SetLabel("New");
  c->macroTemplate->AddChild(fresh, 0, 0);
  host.context.macroTemplate = c->macroTemplate;

  host.Open(c->groups.section[0], c->groups.section[1], c->groups.section[2]);
}

WriteOptions RichWriteOptions(const KvfHost& host, uint32_t formatId) {
  WriteOptions o;
  o.formatId = formatId;
  o.capability = host.context.TargetOrCurrentModel().capabilities;
  o.version = "v1.0";
  o.writeProtected = true;
  o.homeWriteProtected = true;
  o.extraFlag = (formatId & kKVFFormatExtraByte) ? 9 : 0;
  return o;
}

}  // namespace kestro::test
