// The navigation screen: the bars, their tabs and soft keys, the section animation and the routing
// of tab touches and soft keys (see navigation_screen.h).

#include "kestro/screens/navigation_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/screens/mode_menu.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
constexpr uint8_t kBarColour = WidgetColours::kWhite;
// The hard key number of the top bar's tabs; GroupOfKey maps it to no group.
constexpr uint8_t kTopBarKey = 255;
constexpr int kSoftKeyFont = 0;
constexpr int kLabelFont = 1;

// Label slots of the soft keys 0, 1, 7, 8.
int SlotOfKey(int key) {
  switch (key) {
    case 0: return 0;
    case 1: return 1;
    case 7: return 2;
    case 8: return 3;
    // Callers take a negative slot as "not a soft key" and leave the label arrays alone.
    default: return -1;
  }
}

// Indexed by section; the letters are put together with a prefix to form image names such as
// "PUInH" or "BD02".
const char* const kSectionLetter[3] = {"H", "D", "M"};

// Builds nine names, prefix plus 02 to 10. Reversed, the same series of pictures serves the way
// back, so TH2D covers both directions between sections 0 and 1. A prefix may have up to 13
// characters before snprintf cuts the name.
std::vector<std::string> FrameNames(const char* prefix, bool reverse) {
  std::vector<std::string> names;
  for (int i = 2; i <= 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "%s%02d", prefix, i);
    names.emplace_back(name);
  }
  if (reverse) std::reverse(names.begin(), names.end());
  return names;
}
}  // namespace

// --- Widgets of the screen ---

CNavContainer::CNavContainer(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height)
    : CFrameWidget(parent, x, y, width, height) {
  SetColors(kBarColour, kBarColour, kBarColour, kBarColour);
}

// The picture is in place just while Invalidate runs, so this works for painting done within that
// call. Afterwards the container has its own image again.
void CNavContainer::PaintWithPicture(CBitmap* picture) {
  CBitmap* own = image_;
  image_ = picture;
  Invalidate();
  image_ = own;
}

// The tab takes its size from the image; without one it is 0 by 0. Both faces get the same image,
// so a press does not change the look unless other images are set later.
CNavTab::CNavTab(CWidget* bar, CNavigationScreen* screen, int16_t x, int16_t y, CBitmap* image, int section,
                 int key, uint8_t hardKey)
    : CStateButton(bar, x, y, image ? image->GetWidth() : 0, image ? image->GetHeight() : 0, false),
      m_screen(screen),
      m_section(section),
      m_key(key),
      m_hardKey(hardKey) {
  SetImage(0, image);
  SetImage(1, image);
  SetColors(0, kBarColour, kBarColour, kBarColour, kBarColour);
  SetColors(1, kBarColour, kBarColour, kBarColour, kBarColour);
  SetId(1);
}

// Turns a pen touch into the event the receiver expects: the mode tab sends a button event to its
// owner, the other tabs a navigation event to the screen. Soft keys ignore the pen, as they are
// worked by key events. The result is true in each case, so the touch counts as handled.
bool CNavTab::HandleEvent(CFirmwareEvent* event) {
  if (!event || event->GetKind() != BuildTraits::kKindPen) return true;
  const uint8_t down = static_cast<CPenEvent*>(event)->IsDown() ? 1 : 0;
  if (m_key == kSoftKey) return true;
  if (m_key == kModeTab) {
    CFirmwareEvent::Send(new CButtonEvent(down, this), GetOwner());
  } else {
    CFirmwareEvent::Send(new CNavigationEvent(down, this), m_screen);
  }
  return true;
}

// This form holds one picture of a section change; AddTransition creates it and BarStep reads its
// image and position.
CNavButton::CNavButton(CWidget* bar, int16_t x, int16_t y, CBitmap* image)
    : CFrameWidget(bar, x, y, image ? image->GetWidth() : 0, image ? image->GetHeight() : 0) {
  SetImage(image);
  SetColors(kBarColour, kBarColour, kBarColour, kBarColour);
}

// This form is the short-lived sender that SendTabTouch creates; it has no parent and no size and
// carries the key of the touched tab.
CNavButton::CNavButton(CNavigationScreen* screen, int16_t x, int16_t y, int32_t value, int32_t key, uint8_t flag)
    : CFrameWidget(nullptr, x, y, 0, 0), m_screen(screen), m_value(value), m_key(key), m_flag(flag) {
  SetColors(kBarColour, kBarColour, kBarColour, kBarColour);
  SetOwner(screen);
  SetEnabled(true);
}

// --- Construction ---

CNavigationScreen::CNavigationScreen(CUserInterface& ui, CWidget* parent, int section) : m_ui(ui) {
  static const char* const kFixed[] = {"HNotInH", "DInH", "DInD", "DInM", "MInH", "MInD", "MInM",
                                       "CInH",    "CInD", "CInM", "TH",   "TD",   "TM"};
  // The full list of picture names is put together first, because the bars built below look their
  // images up by name.
  std::vector<std::string> names(std::begin(kFixed), std::end(kFixed));
  for (const char* prefix : {"TH2D", "TM2D", "TH2M"}) {
    for (const std::string& n : FrameNames(prefix, false)) names.push_back(n);
  }
  for (const char* key : {"PU", "LM", "RM", "PD"}) {
    for (const char* look : {"Down", "InH", "InD", "InM"}) names.push_back(std::string(key) + look);
  }
  for (const char* n : {"BBlank", "BH", "BH02", "BH03", "BH04", "BD", "BD02", "BD03", "BD04", "BM", "BM02", "BM03",
                        "BM04"}) {
    names.emplace_back(n);
  }
  for (const std::string& n : names) {
    // m_images and m_names grow together, so one index fits both; Image depends on that.
    m_images.push_back(new CBitmap(n.c_str()));
    m_names.push_back(n);
  }
  BuildTopBar(parent);
  BuildBottomBar(parent);
  // No transition starts at -1, so this runs a single step without a pause and simply shows the
  // tabs of the given section.
  AnimateSection(-1, section);
  m_pdReceiver = nullptr;
  m_puReceiver = nullptr;
}

// Tabs and frames are deleted before the bars and the images last, since the widgets hold pointers
// to them.
CNavigationScreen::~CNavigationScreen() {
  for (int bar = 0; bar < 2; ++bar) {
    for (Group& group : m_barData[bar].groups) {
      for (CNavTab* button : group.buttons) delete button;
    }
    for (Transition& transition : m_barData[bar].transitions) {
      for (CNavButton* frame : transition.frames) delete frame;
    }
    delete m_bars[bar];
  }
  for (CBitmap* image : m_images) delete image;
}

// An unknown name gives null. A tab built with that has no size, and a frame without an image is
// passed over by BarStep.
CBitmap* CNavigationScreen::Image(const char* name) const {
  for (size_t i = 0; i < m_names.size(); ++i) {
    if (m_names[i] == name) return m_images[i];
  }
  return nullptr;
}

void CNavigationScreen::BuildTopBar(CWidget* parent) {
  m_bars[kTopBar] = new CNavContainer(parent, 0, 0, GetScreenWidth(), CUserInterface::kTopBarHeight);
  CNavContainer* bar = m_bars[kTopBar];
  struct Row {
    int group, key, section;
    const char* image;
    int16_t x, y;
  };
  // One row for each tab and section. Section 0 has no home tab, so GetButton returns null for
  // that pair.
  static const Row kRows[] = {
      {kGroupHome, 0, 1, "HNotInH", 141, 0}, {kGroupHome, 0, 2, "HNotInH", 141, 0},
      {kGroupDevice, 1, 0, "DInH", 157, 15}, {kGroupDevice, 1, 1, "DInD", 142, 27},
      {kGroupDevice, 1, 2, "DInM", 0, 7},    {kGroupMacro, 2, 0, "MInH", 0, 15},
      {kGroupMacro, 2, 1, "MInD", 0, 7},     {kGroupMacro, 2, 2, "MInM", 142, 27},
      {kGroupMode, 9, 0, "CInH", 83, 8},     {kGroupMode, 9, 1, "CInD", 83, 8},
      {kGroupMode, 9, 2, "CInM", 83, 8},
  };
  for (const Row& row : kRows) {
    auto* tab = new CNavTab(bar, this, row.x, row.y, Image(row.image), row.section, row.key, kTopBarKey);
    tab->SetOwner(this);
    // The mode tab is the one that gets its tag here and is enabled at once.
    if (row.key == CNavTab::kModeTab) {
      tab->SetTag(CUserInterface::kIdModeTab);
      tab->SetEnabled(true);
    }
    // The group is looked up afresh for each row, because push_back may move the vector and make
    // an older pointer invalid.
    Group* group = nullptr;
    for (Group& g : m_barData[kTopBar].groups) {
      if (g.id == row.group) group = &g;
    }
    if (!group) {
      m_barData[kTopBar].groups.push_back(Group{row.group, {}});
      group = &m_barData[kTopBar].groups.back();
    }
    group->buttons.push_back(tab);
  }
  // Nine moving frames plus the resting picture of the target section. SectionPicture relies on
  // the resting picture being last.
  auto frames = [](const char* prefix, bool reverse, const char* last) {
    std::vector<std::string> names = FrameNames(prefix, reverse);
    names.emplace_back(last);
    return names;
  };
  AddTransition(kTopBar, 0, 1, frames("TH2D", false, "TD"));
  AddTransition(kTopBar, 1, 0, frames("TH2D", true, "TH"));
  AddTransition(kTopBar, 2, 1, frames("TM2D", false, "TD"));
  AddTransition(kTopBar, 1, 2, frames("TM2D", true, "TM"));
  AddTransition(kTopBar, 0, 2, frames("TH2M", false, "TM"));
  AddTransition(kTopBar, 2, 0, frames("TH2M", true, "TH"));
  bar->Show(true);
}

// Each of the four soft keys gets three tabs at the same place, one per section, and BarStep shows
// the one that belongs to the current section.
void CNavigationScreen::BuildBottomBar(CWidget* parent) {
  m_bars[kBottomBar] = new CNavContainer(parent, 0, kBottomBarY, GetScreenWidth(), kBarHeight);
  CNavContainer* bar = m_bars[kBottomBar];
  struct Row {
    int group;
    uint8_t hardKey;
    int16_t x;
    const char* prefix;
    bool font;
  };
  static const Row kRows[] = {{kGroupUp, 7, 0, "PU", true},
                              {kGroupLeft, 0, 60, "LM", false},
                              {kGroupRight, 1, 120, "RM", false},
                              {kGroupDown, 8, 180, "PD", true}};
  for (const Row& row : kRows) {
    Group group{row.group, {}};
    CBitmap* pressed = Image((std::string(row.prefix) + "Down").c_str());
    for (int section = 0; section < 3; ++section) {
      CBitmap* released = Image((std::string(row.prefix) + "In" + kSectionLetter[section]).c_str());
      auto* key = new CNavTab(bar, this, row.x, 0, released, section, CNavTab::kSoftKey, row.hardKey);
      // State 1 has the two faces the other way round from state 0: face 0 shows the pressed
      // picture and face 1 the released one. State 0 is left selected, and the font and colours
      // are set after that.
      key->SelectState(1);
      key->SetImage(0, pressed);
      key->SetImage(1, released);
      key->SelectState(0);
      if (row.font) key->SetFont(WidgetSystem().GetFont(kSoftKeyFont));
      key->SetImage(0, released);
      key->SetImage(1, pressed);
      key->SetColors(0, kBarColour, kBarColour, kBarColour, kBarColour);
      key->SetColors(1, kBarColour, kBarColour, kBarColour, kBarColour);
      key->SetOwner(this);
      group.buttons.push_back(key);
    }
    // The group is copied into the vector, so it has to be complete by now.
    m_barData[kBottomBar].groups.push_back(group);
  }
  // Three steps out, three blank ones, three steps in and the full bar make ten frames. From 0 to
  // 1 these are BH02, BH03, BH04, three times BBlank, BD04, BD03, BD02 and BD. The top bar's
  // transitions have ten as well, so both bars move in step.
  auto fade = [](int from, int to) {
    std::vector<std::string> names;
    const std::string a = std::string("B") + kSectionLetter[from];
    const std::string b = std::string("B") + kSectionLetter[to];
    for (const char* step : {"02", "03", "04"}) names.push_back(a + step);
    for (int i = 0; i < 3; ++i) names.emplace_back("BBlank");
    for (const char* step : {"04", "03", "02"}) names.push_back(b + step);
    names.push_back(b);
    return names;
  };
  static const int kPairs[6][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {0, 2}};
  for (const auto& pair : kPairs) AddTransition(kBottomBar, pair[0], pair[1], fade(pair[0], pair[1]));
  bar->Show(true);
}

void CNavigationScreen::AddTransition(int bar, int from, int to, const std::vector<std::string>& frames) {
  Transition transition{from, to, {}};
  const int16_t y = bar == kTopBar ? 0 : kBottomBarY;
  for (const std::string& name : frames) {
    // Frames are image holders only: no parent, never shown.
    auto* frame = new CNavButton(nullptr, 0, y, Image(name.c_str()));
    // The name is kept with the frame so that GetTransitionFrames can report the sequence.
    frame->SetName(name);
    transition.frames.push_back(frame);
  }
  m_barData[bar].transitions.push_back(transition);
}

const CNavigationScreen::Transition* CNavigationScreen::FindTransition(int bar, int from, int to) const {
  for (const Transition& t : m_barData[bar].transitions) {
    if (t.from == from && t.to == to) return &t;
  }
  return nullptr;
}

// An unknown bar or a pair without a transition gives an empty list.
std::vector<std::string> CNavigationScreen::GetTransitionFrames(int bar, int from, int to) const {
  std::vector<std::string> names;
  if (bar != kTopBar && bar != kBottomBar) return names;
  if (const Transition* t = FindTransition(bar, from, to)) {
    for (const CNavButton* frame : t->frames) names.push_back(frame->GetName());
  }
  return names;
}

// --- Section animation ---

void CNavigationScreen::AnimateSection(int from, int to) {
  int ends[2];
  for (int bar = 0; bar < 2; ++bar) {
    const Transition* t = FindTransition(bar, from, to);
    // One step more than there are frames, because the last step shows the tabs. Ten frames give
    // 11 steps, and no transition gives 1.
    ends[bar] = t ? static_cast<int>(t->frames.size()) + 1 : 1;
  }
  const int steps = ends[0] > ends[1] ? ends[0] : ends[1];
  for (int i = 0; i < steps; ++i) {
    BarStep(kTopBar, from, to, i, steps);
    BarStep(kBottomBar, from, to, i, steps);
    // There is no pause after the last step, so the caller goes on as soon as the tabs are shown.
    if (i + 1 < steps) SleepMs(kStepPauseMs);
  }
  // The bar now has a new picture, so the background kept for the mode indicator has to be taken
  // again. The constructor's call, with -1, leaves this out.
  if (from != -1) {
    if (IModeMenu* menu = m_ui.GetModeMenu()) menu->SaveIndicatorArea();
  }
}

// Draws one step for one bar: frames go straight onto the display, and once they are used up the
// tabs of the new section are shown.
void CNavigationScreen::BarStep(int bar, int from, int to, int step, int steps) {
  const Transition* t = FindTransition(bar, from, to);
  const int count = t ? static_cast<int>(t->frames.size()) : 0;
  const int end = count + 1;
  // Spreads a shorter sequence over the common number of steps. With 10 frames and 11 steps k
  // equals step; with 4 frames step 10 gives 5.0 / 11 * 10 = 4.5, cut to 4. As step stays below
  // steps, k does not go past count.
  const int k = static_cast<int>(static_cast<double>(end) / steps * step);
  // The tabs of every section are hidden first, so the old section's tabs are not left showing.
  if (step == 0) {
    for (Group& group : m_barData[bar].groups) {
      for (CNavTab* button : group.buttons) button->Show(false);
    }
  }
  if (t && k < count) {
    const CNavButton* frame = t->frames[static_cast<size_t>(k)];
    if (CBitmap* image = frame->GetImage()) {
      LcdBlit(frame->GetLeft(), frame->GetTop(), image, 0, 0, static_cast<int16_t>(image->GetWidth() - 1),
              static_cast<int16_t>(image->GetHeight() - 1));
    }
  }
  // In a bar without a transition count is 0, so this is reached from the first step on.
  if (k == count) {
    for (Group& group : m_barData[bar].groups) {
      for (CNavTab* button : group.buttons) {
        if (button->GetSection() == to) button->Show(true);
      }
    }
  }
  m_bars[bar]->Show(true);
}

CBitmap* CNavigationScreen::SectionPicture() const {
  const int section = m_ui.GetSection();
  for (const Transition& t : m_barData[kTopBar].transitions) {
    // Transitions into the same section end on the same picture, so the first match is enough.
    if (t.to == section && !t.frames.empty()) return t.frames.back()->GetImage();
  }
  return nullptr;
}

// Repaints part of the top bar from its resting picture. The bar starts at 0, 0, so the same
// coordinates serve for source and display.
void CNavigationScreen::DrawBarPicture(const CScreenRect& area) {
  CBitmap* image = SectionPicture();
  if (!image) return;
  // The edges are inclusive: a picture 240 wide limits a right edge of 300 to 239.
  const auto right = static_cast<int16_t>(area.right < image->GetWidth() ? area.right : image->GetWidth() - 1);
  const auto bottom = static_cast<int16_t>(area.bottom < image->GetHeight() ? area.bottom : image->GetHeight() - 1);
  // An area that starts left of or above the bar is dropped, not clipped.
  if (area.left > right || area.top > bottom || area.left < 0 || area.top < 0) return;
  LcdBlit(area.left, area.top, image, area.left, area.top, right, bottom);
}

void CNavigationScreen::RepaintTopBar() {
  CBitmap* image = SectionPicture();
  if (image && image->GetWidth() > 0 && image->GetHeight() > 0) m_bars[kTopBar]->PaintWithPicture(image);
}

// --- Buttons ---

CNavTab* CNavigationScreen::GetButton(int bar, int group) const { return GetButton(bar, group, m_ui.GetSection()); }

// Returns null for an unknown bar or group, or if the group has no tab in that section; callers
// have to test for it.
CNavTab* CNavigationScreen::GetButton(int bar, int group, int section) const {
  if (bar != kTopBar && bar != kBottomBar) return nullptr;
  for (const Group& g : m_barData[bar].groups) {
    if (g.id != group) continue;
    for (CNavTab* button : g.buttons) {
      if (button->GetSection() == section) return button;
    }
  }
  return nullptr;
}

int CNavigationScreen::GroupOfKey(int key) {
  switch (key) {
    case 0: return kGroupLeft;
    case 1: return kGroupRight;
    case 7: return kGroupUp;
    case 8: return kGroupDown;
    default: return -1;
  }
}

// Takes the section first, unlike GetButton. It draws into the current target, which
// CModeMenu::Close uses to get the mode tab into its saved picture.
void CNavigationScreen::DrawButtonImage(int section, int bar, int group) {
  CNavTab* button = GetButton(bar, group, section);
  if (!button) return;
  CBitmap* image = button->GetImage(1);
  if (!image) return;
  // Taken relative to the bar; for the bottom bar its display row is added again below.
  const int16_t y = static_cast<int16_t>(button->GetTop() - m_bars[bar]->GetTop());
  const int16_t x = static_cast<int16_t>(button->GetLeft() - m_bars[bar]->GetLeft());
  LcdBlit(x, static_cast<int16_t>(y + (bar == kBottomBar ? kBottomBarY : 0)), image, 0, 0,
          static_cast<int16_t>(image->GetWidth() - 1), static_cast<int16_t>(image->GetHeight() - 1));
}

// Changes just the tab of the current section, on both faces, so the text stays when the tab is
// pressed. SetKeyLabel is the one that covers all three sections.
void CNavigationScreen::SetButtonText(int bar, int group, const CTextString* text, int32_t alignment, int16_t dx,
                                      int16_t dy) {
  CNavTab* button = GetButton(bar, group);
  if (!button) return;
  auto* shown = const_cast<CTextString*>(text);
  button->SetText(1, shown, alignment, dx, dy);
  button->SetText(0, shown, alignment, dx, dy);
  if (bar != kTopBar || !text) return;
  IModeMenu* menu = m_ui.GetModeMenu();
  if (menu && menu->GetMode() != 0) {
    // The text may have covered the indicator: draw it again, forced.
    if (auto* modeMenu = dynamic_cast<CModeMenu*>(menu)) {
      modeMenu->DrawIndicator(nullptr, true);
    } else {
      menu->DrawIndicator(nullptr);
    }
  } else {
    // In mode 0 there is no indicator to bring back, so the mode tab's own picture is drawn
    // instead.
    DrawButtonImage(m_ui.GetSection(), kTopBar, kGroupMode);
  }
}

void CNavigationScreen::SetButtonFont(int bar, int group, CDeviceFont* font) {
  if (CNavTab* button = GetButton(bar, group)) button->SetFont(font);
}

// A null handler gives the button back to this screen. OnPageKey goes by the owner when it decides
// where a page key is sent.
void CNavigationScreen::SetButtonHandler(int bar, int group, CEventHandler* handler, uint32_t tag) {
  CNavTab* button = GetButton(bar, group);
  if (!button) return;
  button->SetOwner(handler ? handler : this);
  button->SetTag(tag);
  button->SetId(tag);
}

void CNavigationScreen::PressButton(int bar, int group, bool pressed) {
  if (CNavTab* button = GetButton(bar, group)) button->SetSelected(pressed, true);
}

// --- INavigationScreen ---

int CNavigationScreen::GetTabCode(const CWidget* sender) {
  // Valid just during SendTabTouch: outside of it m_sender is null and the result is kTabNone.
  // Keys 0 to 2 are their own codes.
  if (!sender || sender != m_sender) return kTabNone;
  const int key = m_sender->GetKey();
  if (key == CNavTab::kModeTab) return kTabModeCode;
  return key >= 0 && key < 3 ? key : kTabNone;
}

void CNavigationScreen::SetKeyLabel(int key, const CTextString* text, CDeviceFont* font, CEventHandler* handler,
                                    uint32_t value) {
  const int slot = SlotOfKey(key);
  if (slot < 0) return;
  // A text without a font gets the default of its key: kLabelFont for 0 and 1, kSoftKeyFont for 7
  // and 8. With neither text nor font the tabs keep their font.
  if (text && !font) font = WidgetSystem().GetFont(key == 0 || key == 1 ? kLabelFont : kSoftKeyFont);
  const int group = GroupOfKey(key);
  // The label goes on all three sections' keys, so that it stays through a section change.
  for (int section = 0; section < 3; ++section) {
    CNavTab* button = GetButton(kBottomBar, group, section);
    if (!button) continue;
    if (font) button->SetFont(font);
    auto* shown = const_cast<CTextString*>(text);
    button->SetText(1, shown, 1, 0, 0);
    button->SetText(0, shown, 1, 0, 0);
    // Without a handler the earlier owner and tag stay, so changing a text does not redirect the
    // key.
    if (handler) {
      button->SetOwner(handler);
      button->SetTag(value);
      button->SetId(value);
    }
  }
  // The pointer is stored, not a copy, so the text has to live as long as it is the label.
  m_labels[slot] = text;
  m_labelFonts[slot] = font;
}

const CTextString* CNavigationScreen::GetKeyLabel(int key) const {
  const int slot = SlotOfKey(key);
  return slot < 0 ? nullptr : m_labels[slot];
}

CDeviceFont* CNavigationScreen::GetKeyFont(int key) const {
  const int slot = SlotOfKey(key);
  return slot < 0 ? nullptr : m_labelFonts[slot];
}

void CNavigationScreen::ShowSoftKeyPressed(int key, bool pressed) {
  const int group = GroupOfKey(key);
  if (group >= 0) PressButton(kBottomBar, group, pressed);
}

void CNavigationScreen::SetNameButtonText(int button, const CTextString* text) {
  SetButtonText(kTopBar, button, text, 2, -10, 0);
}

void CNavigationScreen::UpdatePageButtons() { m_ui.Features().UpdatePagingLabels(); }

// --- Events ---

void CNavigationScreen::SendTabTouch(uint8_t state, int16_t x, int16_t y, int key) {
  // The receiver can ask GetTabCode about the sender while Send runs. The sender is deleted
  // straight afterwards, so a receiver must not keep it.
  auto* sender = new CNavButton(this, x, y, 1, key, 255);
  m_sender = sender;
  CFirmwareEvent::Send(new CWidgetPenEvent(0, 0, state, sender, 1), m_target);
  m_sender = nullptr;
  delete sender;
}

bool CNavigationScreen::HandleEvent(CFirmwareEvent* event) {
  if (!event) return true;
  const uint8_t kind = event->GetKind();
  if (kind == BuildTraits::kKindKey) return OnKey(event);
  if (kind == BuildTraits::kKindButton) {
    auto* button = static_cast<CButtonEvent*>(event);
    auto* tab = static_cast<CNavTab*>(button->GetSender());
    IModeMenu* menu = m_ui.GetModeMenu();
    if (button->GetValue() != 0) {
      // The mode at the press is remembered for the test on release.
      m_modeAtPress = menu ? menu->GetMode() : 0;
      SendTabTouch(1, 0, 0, CNavTab::kModeTab);
    } else {
      SendTabTouch(0, 0, 0, CNavTab::kModeTab);
      // The tab counts as pressed just when no mode was set at the press and none is set now. A
      // touch that began in a mode, or whose handling set one, sends no further event.
      if (menu && menu->GetMode() == 0 && m_modeAtPress == 0) {
        CFirmwareEvent::Send(new CButtonEvent(1, tab), m_target);
      }
    }
    return true;
  }
  if (kind == BuildTraits::kKindWidgetPen) return true;
  if (kind == BuildTraits::kKindNavigation) {
    auto* nav = static_cast<CNavigationEvent*>(event);
    auto* tab = static_cast<CNavTab*>(nav->GetSender());
    // The position is passed on relative to the bar, not to the display.
    const int16_t x = static_cast<int16_t>(tab->GetLeft() - tab->GetParent()->GetLeft());
    const int16_t y = static_cast<int16_t>(tab->GetTop() - tab->GetParent()->GetTop());
    SendTabTouch(nav->GetValue(), x, y, tab->GetKey());
    return true;
  }
  if (m_target) CFirmwareEvent::Forward(event, m_target);
  return true;
}

// Keys 0 and 1 are shown pressed and passed on to the target as they are. The page keys 7 and 8
// may belong to another handler, and each has its own receiver pointer for that.
bool CNavigationScreen::OnKey(CFirmwareEvent* event) {
  auto* key = static_cast<CKeyEvent*>(event);
  const int code = key->GetCode();
  const bool pressed = key->IsPressed();
  const int group = GroupOfKey(code);
  CNavTab* button = group >= 0 ? GetButton(kBottomBar, group) : nullptr;
  // Codes that are not soft keys end here and are not passed on.
  if (!button) return true;
  if (code == 0 || code == 1) {
    button->SetSelected(pressed, true);
    CFirmwareEvent::Forward(event, m_target);
    return true;
  }
  return OnPageKey(button, pressed, code == 7 ? &m_puReceiver : &m_pdReceiver, event);
}

bool CNavigationScreen::OnPageKey(CNavTab* button, bool pressed, CEventHandler** receiver, CFirmwareEvent* event) {
  // A page key given to another handler sends it a button event, and the target does not get the
  // key event.
  if (button->GetOwner() != this) {
    button->SetSelected(pressed, true);
    CFirmwareEvent::Send(new CButtonEvent(pressed ? 1 : 0, button), button->GetOwner());
    // The owner is read again, because the handler may have handed the key back or on during Send.
    if (button->GetOwner() != this) {
      *receiver = pressed ? button->GetOwner() : nullptr;
    } else {
      *receiver = nullptr;
    }
    return true;
  }
  // Reached when the screen owns the key again while a receiver is still noted, for example if the
  // owner changed between press and release; the release then goes to the handler that had the
  // press.
  if (*receiver) {
    button->SetSelected(pressed, true);
    CEventHandler* stored = *receiver;
    *receiver = nullptr;
    CFirmwareEvent::Send(new CButtonEvent(pressed ? 1 : 0, button), stored);
    if (pressed) {
      button->SetSelected(pressed, true);
      CFirmwareEvent::Forward(event, m_target);
    }
    return true;
  }
  // The plain case: no other handler is involved and the target gets the key event itself.
  button->SetSelected(pressed, true);
  CFirmwareEvent::Forward(event, m_target);
  return true;
}

}  // namespace kestro::firmware
