#pragma once
// The grey top area's three section tabs as the controller draws them, pixel by pixel, straight
// onto the LCD: each tab is normal or greyed (a greyed tab cannot be pressed); the current
// section's tab is open, joined to the centre icon, the two others closed. A tab is drawn only
// when its state changes, and not while the touch calibration screen is up (RedrawAll draws every
// tab again afterwards).

#include <cstdint>

#include "kestro/emugrey/grey_tabs.h"

namespace kestro::firmware {

class CBitmap;

class CGreyTabStrip {
 public:
  // Loads the centre and tab images; `homeIcon` (owned from now on) is the first home device's
  // icon, or null for the built-in "HomeIcon".
  explicit CGreyTabStrip(CBitmap* homeIcon);
  ~CGreyTabStrip();
  CGreyTabStrip(const CGreyTabStrip&) = delete;
  CGreyTabStrip& operator=(const CGreyTabStrip&) = delete;

  // Where the tabs sit and how: the current section, whether the whole centre icon shows (false
  // while a mode indicator is drawn over it) and whether the calibration screen is up.
  struct View {
    int section = kGreySectionDevice;
    bool icon = true;
    bool calibrating = false;
  };

  // Stores the tab's state and draws it; nothing when the state is unchanged, and only the store
  // while calibrating. `highlighted` draws a greyed tab black (the one being opened).
  void Draw(const View& view, int tab, uint8_t greyed, bool highlighted);
  // Draws every tab again in its state.
  void RedrawAll(const View& view);
  // The change of section from view.section to `to` (not the same): the tabs are greyed, the open
  // tab folds into the centre icon and the new one unfolds out of it, frame after frame with no
  // pause, and the tabs are drawn again in their former states around the new open tab.
  void ChangeSection(const View& view, int to);
  // The animation alone, from the open tab of section `from` to that of `to`.
  void AnimateChange(int from, int to);
  // The centre icon's four-frame animation at (100,28), opening (frames 1 to 4) or closing (5, 6,
  // 7, 0), 80 ms after each frame.
  void AnimateCentreIcon(bool opening);
  // Whether an open tab was drawn with the whole centre icon (over the mode indicator's place)
  // since the last call.
  bool TakeCentreDrawn();
  // Every tab greyed, so that the first normal Draw of each happens.
  void MarkAllGreyed();
  uint8_t GetState(int tab) const { return m_states[tab]; }
  const uint8_t* GetStates() const { return m_states; }
  int HitTest(int section, int x, int y) const { return HitTestGreyTabs(section, m_states, x, y); }
  CBitmap* GetHomeIcon() const { return m_homeIcon; }
  // A new home icon (owned from now on; null keeps the current one), drawn with the next change of
  // the home tab.
  void SetHomeIcon(CBitmap* homeIcon);

 private:
  enum Image {
    kDovIcon0, kDovIconFlat, kHomeButton, kHomeGrey, kHomeBlack, kMacroButton, kMacroGrey, kMacroBlack,
    kDeviceButton, kDeviceGrey, kDeviceBlack, kLozengeLeft, kLozengeRight, kImageCount
  };
  void DrawClosed(const View& view, int tab, bool normal, bool highlighted);
  void DrawOpen(const View& view, int tab, bool normal, bool highlighted);
  // The centre icon's image, whole with the icon, else its top and bottom rows only.
  void DrawCentre(const CBitmap* image, bool icon);
  void Fold(int from, int to);
  void Unfold(int to);
  const CBitmap* Pick(bool normal, bool highlighted, Image normalImage, Image black, Image grey) const;

  CBitmap* m_images[kImageCount] = {};
  CBitmap* m_homeIcon = nullptr;
  // The 43 x 28 strip the animation moves.
  CBitmap* m_strip = nullptr;
  uint8_t m_states[3] = {kGreyTabGreyed, kGreyTabGreyed, kGreyTabGreyed};
  bool m_centreDrawn = false;
};

}  // namespace kestro::firmware
