#pragma once
// CNavigationScreen: the permanent frame of the remote's user interface. A top bar (240 x 77) with
// the section tabs and the mode tab, a bottom bar (240 x 24 at y 296) with the labels of the soft
// keys 7, 0, 1 and 8, and the animation that runs when the section changes. The screen is an event
// handler, not a widget: its bars are children of the controller's root. Tab touches reach the
// event target (the controller, or a screen that took it over) as widget pen events whose sender
// is a short-lived CNavButton carrying the tab's key; hard keys 0, 1, 7 and 8 select the soft keys
// and go to the key's holder or to the event target.

#include <cstdint>
#include <string>
#include <vector>

#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/screens/controller_parts.h"

namespace kestro::firmware {

class CBitmap;
class CNavigationScreen;

// One bar: a plain fill of colour 215 that swallows every event.
class CNavContainer : public CFrameWidget {
 public:
  CNavContainer(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height);
  bool HandleEvent(CFirmwareEvent*) override { return true; }
  // Paints the bar's visible part once with the picture in place of its fill, its shown buttons
  // over it; later repaints give the plain fill again.
  void PaintWithPicture(CBitmap* picture);
};

// A section tab (key 0 home, 1 device, 2 macro), the mode tab (key 9) or a soft key (key 4).
class CNavTab : public CStateButton {
 public:
  static constexpr int kSoftKey = 4;
  static constexpr int kModeTab = 9;
  CNavTab(CWidget* bar, CNavigationScreen* screen, int16_t x, int16_t y, CBitmap* image, int section, int key,
          uint8_t hardKey);
  bool HandleEvent(CFirmwareEvent* event) override;
  int GetSection() const { return m_section; }
  int GetKey() const { return m_key; }
  uint8_t GetHardKey() const { return m_hardKey; }

 private:
  CNavigationScreen* m_screen;
  int m_section;
  int m_key;
  uint8_t m_hardKey;
};

// A transition frame, and the temporary sender of the screen's tab events.
class CNavButton : public CFrameWidget {
 public:
  // A frame of a transition (never shown as a widget).
  CNavButton(CWidget* bar, int16_t x, int16_t y, CBitmap* image);
  // A sender: no parent, size 0 x 0.
  CNavButton(CNavigationScreen* screen, int16_t x, int16_t y, int32_t value, int32_t key, uint8_t flag);
  bool HandleEvent(CFirmwareEvent*) override { return true; }
  CNavigationScreen* GetScreen() const { return m_screen; }
  int32_t GetValue() const { return m_value; }
  int32_t GetKey() const { return m_key; }
  uint8_t GetFlag() const { return m_flag; }
  // The image's name (frames only).
  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }

 private:
  std::string m_name;
  CNavigationScreen* m_screen = nullptr;
  int32_t m_value = 0;
  int32_t m_key = -1;
  uint8_t m_flag = 255;
};

class CNavigationScreen : public INavigationScreen {
 public:
  static constexpr int kTopBar = 0;
  static constexpr int kBottomBar = 1;
  // Group ids.
  static constexpr int kGroupLeft = 0;
  static constexpr int kGroupRight = 1;
  static constexpr int kGroupUp = 2;
  static constexpr int kGroupDown = 3;
  static constexpr int kGroupHome = 4;
  static constexpr int kGroupDevice = 5;
  static constexpr int kGroupMacro = 6;
  static constexpr int kGroupMode = 7;
  static constexpr int16_t kBottomBarY = 296;
  static constexpr int16_t kBarHeight = 24;
  static constexpr uint32_t kStepPauseMs = 50;
  static constexpr int kImageCount = 69;

  CNavigationScreen(CUserInterface& ui, CWidget* parent, int section);
  ~CNavigationScreen() override;
  CNavigationScreen(const CNavigationScreen&) = delete;
  CNavigationScreen& operator=(const CNavigationScreen&) = delete;

  // --- INavigationScreen ---
  bool HandleEvent(CFirmwareEvent* event) override;
  void SetListener(CEventHandler* listener) override { m_target = listener; }
  CWidget* GetBar() override { return m_bars[kTopBar]; }
  int GetTabCode(const CWidget* sender) override;
  void AnimateTabChange(int from, int to) override { AnimateSection(from, to); }
  void SetKeyLabel(int key, const CTextString* text, CDeviceFont* font, CEventHandler* handler,
                   uint32_t value) override;
  const CTextString* GetKeyLabel(int key) const override;
  CDeviceFont* GetKeyFont(int key) const override;
  void ShowSoftKeyPressed(int key, bool pressed) override;
  void SetNameButtonText(int button, const CTextString* text) override;
  void UpdatePageButtons() override;
  void DrawBarPicture(const CScreenRect& area) override;
  void RepaintTopBar() override;

  // --- The screen's own operations ---
  void AnimateSection(int from, int to);
  CEventHandler* GetEventTarget() const { return m_target; }
  CNavContainer* GetTopBar() const { return m_bars[kTopBar]; }
  CNavContainer* GetBottomBar() const { return m_bars[kBottomBar]; }
  // The button of the group for the current section, or null.
  CNavTab* GetButton(int bar, int group) const;
  CNavTab* GetButton(int bar, int group, int section) const;
  void DrawButtonImage(int section, int bar, int group);
  void SetButtonText(int bar, int group, const CTextString* text, int32_t alignment, int16_t dx, int16_t dy);
  void SetButtonFont(int bar, int group, CDeviceFont* font);
  // Null handler: the screen itself.
  void SetButtonHandler(int bar, int group, CEventHandler* handler, uint32_t tag);
  void PressButton(int bar, int group, bool pressed);
  // The soft-key group of a hard key (0, 1, 7, 8), or -1.
  static int GroupOfKey(int key);
  // The frame names of the (from, to) transition of a bar, in showing order (for tests and tools).
  std::vector<std::string> GetTransitionFrames(int bar, int from, int to) const;

 private:
  struct Group {
    int id;
    std::vector<CNavTab*> buttons;
  };
  struct Transition {
    int from;
    int to;
    std::vector<CNavButton*> frames;
  };
  struct Bar {
    std::vector<Group> groups;
    std::vector<Transition> transitions;
  };

  CBitmap* Image(const char* name) const;
  // The current section's top-bar picture (the last frame of every transition into it), or null.
  CBitmap* SectionPicture() const;
  void BuildTopBar(CWidget* parent);
  void BuildBottomBar(CWidget* parent);
  void AddTransition(int bar, int from, int to, const std::vector<std::string>& frames);
  const Transition* FindTransition(int bar, int from, int to) const;
  void BarStep(int bar, int from, int to, int step, int steps);
  bool OnKey(CFirmwareEvent* event);
  bool OnPageKey(CNavTab* button, bool pressed, CEventHandler** receiver, CFirmwareEvent* event);
  // Sends a widget pen event with a temporary sender carrying the tab's key.
  void SendTabTouch(uint8_t state, int16_t x, int16_t y, int key);

  CUserInterface& m_ui;
  std::vector<std::string> m_names;
  std::vector<CBitmap*> m_images;
  CNavContainer* m_bars[2] = {nullptr, nullptr};
  Bar m_barData[2];
  CEventHandler* m_target = nullptr;
  CEventHandler* m_pdReceiver = nullptr;
  CEventHandler* m_puReceiver = nullptr;
  int m_modeAtPress = 0;
  const CNavButton* m_sender = nullptr;
  const CTextString* m_labels[4] = {};
  CDeviceFont* m_labelFonts[4] = {};
};

}  // namespace kestro::firmware
