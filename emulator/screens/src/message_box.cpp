// The controller's single box: message boxes, choice boxes and the label keyboard box.

#include <algorithm>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/box_parts.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {

constexpr int16_t kButtonHeight = 38;
constexpr int16_t kNarrowWidth = 105;
constexpr int16_t kWideWidth = 228;
constexpr int kButtonFont = 3;
constexpr int kMacroSection = 2;
// Image slots of the box.
constexpr int kNarrowNormal = 0;
constexpr int kNarrowPressed = 1;
constexpr int kWideNormal = 2;
constexpr int kWidePressed = 3;
// OpenChoiceBox fills this slot; OpenMessageBox loads slots 0 to 3 and the label editor just the
// two narrow ones.
constexpr int kNotOffered = 4;

CFrameWidget* WhiteFrame(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height) {
  auto* frame = new CFrameWidget(parent, x, y, width, height);
  const uint8_t white = WidgetColours::kWhite;
  frame->SetColors(white, white, white, WidgetColours::kBlack);
  return frame;
}

}  // namespace

// Clears each entry after deleting it, so a second call on the same array finds null pointers and
// does nothing.
void CUserInterface::DeleteBoxTexts(CTextString** texts, int count) {
  for (int i = 0; i < count; ++i) {
    delete texts[i];
    texts[i] = nullptr;
  }
}

// The keyboard was created as a child of m_boxFrame, so it goes first, before the frame is handed
// to DeleteBoxParts.
void CUserInterface::DeleteBoxWidgets() {
  delete m_keyboard;
  m_keyboard = nullptr;
  DeleteBoxParts(m_boxFrame, m_boxLines, m_boxButtons, m_boxTexts, m_boxImages);
}

// The frame and the images of the chosen width must be in place before this runs. The index fixes
// the answer: the tag is kIdCancel plus index, so 0 is Cancel, 1 the second button and 2 the
// third. The text is passed to the button but not stored in m_boxTexts; the caller does that.
void CUserInterface::MakeBoxButton(int index, int16_t x, int16_t y, int16_t width, CTextString* text, bool wide) {
  auto* button = new CStateButton(m_boxFrame, x, y, width, kButtonHeight, false);
  DressBoxButton(button, m_boxImages[wide ? kWideNormal : kNarrowNormal],
                 m_boxImages[wide ? kWidePressed : kNarrowPressed], WidgetColours::kWhite, WidgetColours::kBlack, WidgetColours::kWhite, Font(kButtonFont), text);
  button->SetOwner(this);
  button->SetEnabled(true);
  button->SetTag(kIdCancel + static_cast<uint32_t>(index));
  button->Show(true);
  m_boxButtons[index] = button;
}

// A message box with at most two buttons: the third text is passed on as null.
void CUserInterface::ShowMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                                    const int16_t* positions, CTextString* buttonText, CEventHandler* handler,
                                    int16_t top, int16_t height, int16_t buttonY, int16_t cancelY) {
  OpenMessageBox(font, lineCount, lineHeight, lines, positions, buttonText, nullptr, handler, top, height, buttonY,
                 cancelY);
}

void CUserInterface::OpenMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                                    const int16_t* positions, CTextString* secondText, CTextString* thirdText,
                                    CEventHandler* handler, int16_t top, int16_t height, int16_t secondY,
                                    int16_t cancelY) {
  // One box at a time: with a box open or no root widget the call returns before it stores the
  // handler or the texts.
  if (m_boxOpen || !m_root) return;
  if (IMenuScreen* menu = GetMenuScreen(m_section)) {
    if (menu->IsDropped()) menu->Close();
  }
  m_features->HidePagingLabels();
  m_boxOpen = 1;
  m_answerHandler = handler;
  // The box leaves part of the panel area uncovered if it starts lower or is shorter than that
  // area; the striped panel is then shown.
  if (top > 0 || height < kPanelAreaHeight) ShowStripedPanel(true);

  // The caller's top counts from the lower edge of the top bar, not from the top of the display.
  m_boxFrame = WhiteFrame(m_root, 0, static_cast<int16_t>(kTopBarHeight + top), GetScreenWidth(), height);
  // The marks are read here, so a caller has to set them before it opens the box.
  const bool narrow = m_boxMarks[kBoxMove] || m_boxMarks[kBoxAddPrompt] || m_boxMarks[kBoxWizardMenu];
  // Without lines or positions no line is made; a negative count becomes 0 and a large one stops
  // at kMaxBoxLines, the bound for writing m_boxLines.
  const int count = lines && positions ? std::min(std::max(lineCount, 0), kMaxBoxLines) : 0;
  for (int i = 0; i < count; ++i) {
    CFrameWidget* line = WhiteFrame(m_boxFrame, 0, positions[i], GetScreenWidth(), lineHeight);
    line->SetFont(font);
    if (narrow) {
      line->SetText(lines[i], kAlignLeft, 12);
    } else {
      line->SetText(lines[i], kAlignCentre, 0);
    }
    line->Show(true);
    m_boxLines[i] = line;
  }

  // With a wizard box open the frame gets its lines but no images, texts or buttons from here.
  // CloseMessageBox makes the same test and then leaves the widgets in the members.
  if (!m_features->IsWizardBoxOpen()) {
    static const char* const kImages[4] = {"Button32", "Button33", "Button52", "Button53"};
    for (int i = 0; i < 4; ++i) m_boxImages[i] = new CBitmap(kImages[i]);
    m_boxTexts[0] = new CTextString("Cancel");
    m_boxTexts[1] = secondText;
    // A move box has no third button, even if the caller passes a text for it.
    m_boxTexts[2] = m_boxMarks[kBoxMove] ? nullptr : thirdText;
    const int16_t x = narrow ? 12 : 68;
    MakeBoxButton(0, x, cancelY, kNarrowWidth, m_boxTexts[0], false);
    if (secondText) {
      if (m_boxMarks[kBoxMove]) {
        MakeBoxButton(1, x, secondY, kNarrowWidth, secondText, false);
      } else {
        MakeBoxButton(1, 6, secondY, kWideWidth, secondText, true);
      }
    }
    if (m_boxTexts[2]) {
      // Puts the third button as far from the second as the second is from Cancel: secondY 130 and
      // cancelY 170 give 2 * 130 - 170 = 90.
      MakeBoxButton(2, 6, static_cast<int16_t>(2 * secondY - cancelY), kWideWidth, m_boxTexts[2], true);
    }
  }
  m_boxFrame->Show(true);
}

// Shows Cancel and up to three choices and sends the answer to this object. A null text leaves its
// choice out; a choice that is not offered stays visible but grey and disabled.
void CUserInterface::OpenChoiceBox(CTextString* first, bool firstOffered, CTextString* second, bool secondOffered,
                                   CTextString* third, bool thirdOffered) {
  if (m_boxOpen || !m_root) return;
  m_features->HidePagingLabels();
  m_boxOpen = 1;
  m_answerHandler = this;
  m_boxFrame = WhiteFrame(m_root, 0, kTopBarHeight, GetScreenWidth(), kPanelAreaHeight);
  static const char* const kImages[5] = {"Button32", "Button33", "Button52", "Button53", "Panel5"};
  for (int i = 0; i < 5; ++i) m_boxImages[i] = new CBitmap(kImages[i]);
  m_boxTexts[0] = new CTextString("Cancel");
  CTextString* choices[3] = {first, second, third};
  const bool offered[3] = {firstOffered, secondOffered, thirdOffered};
  for (int i = 0; i < 3; ++i) m_boxTexts[i + 1] = choices[i];

  CDeviceFont* font = Font(kButtonFont);
  for (int i = 0; i < 4; ++i) {
    // A left-out choice keeps its row and its number, so the tags of the choices after it do not
    // shift.
    if (!m_boxTexts[i]) continue;
    const bool cancel = i == 0;
    // Cancel sits at y 170; the choices 1, 2 and 3 get y 40, 80 and 120, two rows apart at a
    // height of 38.
    auto* button = cancel ? new CStateButton(m_boxFrame, 68, 170, kNarrowWidth, kButtonHeight, false)
                          : new CStateButton(m_boxFrame, 6, static_cast<int16_t>(40 + 40 * (i - 1)), kWideWidth,
                                             kButtonHeight, false);
    // Both looks are prepared up front: state 0 for a choice that is not offered, state 1 for one
    // that can be pressed. The state picked last, further down, is the one that shows.
    button->SelectState(0);
    DressBoxButton(button, m_boxImages[kNotOffered], m_boxImages[kNotOffered], WidgetColours::kWhite,
                   WidgetColours::kDarkGrey, WidgetColours::kDarkGrey, font, m_boxTexts[i]);
    button->SelectState(1);
    DressBoxButton(button, m_boxImages[cancel ? kNarrowNormal : kWideNormal],
                   m_boxImages[cancel ? kNarrowPressed : kWidePressed], WidgetColours::kWhite, WidgetColours::kBlack, WidgetColours::kWhite, font, m_boxTexts[i]);
    // Cancel is tested first, which also keeps i = 0 from reading offered[-1].
    const bool on = cancel || offered[i - 1];
    button->SelectState(on ? 1 : 0);
    button->SetEnabled(on);
    button->SetOwner(this);
    button->SetTag(kIdCancel + static_cast<uint32_t>(i));
    button->Show(true);
    m_boxButtons[i] = button;
  }
  m_boxFrame->Show(true);
}

// Opens the keyboard with Cancel and Enter below it. CloseMessageBox undoes the steps made here:
// it clears m_keyboardBoxOpen, frees the Enter text and restores the parked soft key labels.
void CUserInterface::OpenLabelEditor(CEventHandler* handler, const CTextString* text, CDeviceFont* font,
                                     int32_t alignment, int16_t offset, int16_t width, int16_t height, CBitmap* image,
                                     uint8_t fill, uint8_t light, uint8_t dark, uint8_t textColour) {
  if (m_boxOpen || !m_root) return;
  m_keyboardBoxOpen = 1;
  m_features->HidePagingLabels();
  m_boxOpen = 1;
  m_answerHandler = handler;
  m_features->ParkSoftKeyLabels();
  m_boxFrame = WhiteFrame(m_root, 0, kTopBarHeight, GetScreenWidth(), kPanelAreaHeight);
  // The keyboard is placed by its lower edge: a total height of 140 would start it at y 41, so
  // that it ends where the buttons begin at 181.
  m_keyboard = new CKeyboard(m_boxFrame, 0, static_cast<int16_t>(181 - CKeyboard::GetTotalHeight()), text, font,
                             alignment, offset, width, height, image, fill, light, dark, textColour);
  m_keyboard->Show(true);
  m_boxImages[kNarrowNormal] = new CBitmap("Button32");
  m_boxImages[kNarrowPressed] = new CBitmap("Button33");
  m_boxTexts[0] = new CTextString("Cancel");
  // The Enter text lives in its own member and not in m_boxTexts, so it has to be deleted
  // separately, here and on closing.
  delete m_enterText;
  m_enterText = new CTextString("Enter");
  MakeBoxButton(0, 10, 181, kNarrowWidth, m_boxTexts[0], false);
  MakeBoxButton(1, 125, 181, kNarrowWidth, m_enterText, false);
  m_boxFrame->Show(true);
}

// Moves the widgets into a local object, sends the answer, and tidies up the screen only if the
// handler has left this object usable.
void CUserInterface::CloseMessageBox(uint8_t answer) {
  if (!m_boxOpen) return;
  // Cleared before the answer goes out: a nested close then returns at once, and the handler is
  // free to open the next box.
  m_boxOpen = 0;
  // This copy of the shared pointer outlives the object, so SendBoxAnswer can still consult it if
  // the handler deletes the user interface.
  const std::shared_ptr<bool> alive = m_alive;
  // Read before the handler runs, because the handler may change the wizard's state.
  const bool wizardBox = m_features->IsWizardBoxOpen();

  // Whatever the handler deletes is not touched afterwards.
  CClosedBox box;
  if (!wizardBox) {
    box.keyboard = m_keyboard;
    m_keyboard = nullptr;
    box.Take(m_boxFrame, m_boxLines, m_boxButtons, m_boxTexts, m_boxImages);
  }

  // The member is emptied before sending, so a handler set by a box opened during the answer is
  // not wiped afterwards.
  CEventHandler* handler = m_answerHandler;
  m_answerHandler = nullptr;
  // On a result other than kHandled just the local box is released and no member is touched again.
  if (SendBoxAnswer(answer, handler, box.keyboard, m_answeredKeyboard, alive, m_lastOwnButton) != BoxAnswer::kHandled) {
    box.Release();
    return;
  }

  if (m_keyboardBoxOpen) {
    m_keyboardBoxOpen = 0;
    delete m_enterText;
    m_enterText = nullptr;
    m_features->RestoreSoftKeyLabels();
    // Deleted ahead of the frame's release and set to null, so that Release does not meet the
    // keyboard a second time.
    delete box.keyboard;
    box.keyboard = nullptr;
    if (m_mode == BuildTraits::kModeBrand && m_brandSearchOpen) m_features->CloseBrandSearch(answer);
  }
  box.Release();

  if (!IsMouseMode() && (m_mode == BuildTraits::kModeUse || m_mode == BuildTraits::kModeDelete) && m_addStep == 0) {
    m_features->RunAddStep();
  }
  // The step is read again here, since RunAddStep just above may have changed it.
  if (m_addStep == 0) {
    if (!m_setupOpen) m_features->UpdatePagingLabels();
    ShowStripedPanel(false);
  } else {
    m_features->RunAddStep();
  }

  // The mark is cleared first, so this part runs once for each time it is set.
  if (m_boxMarks[kBoxSave]) {
    m_boxMarks[kBoxSave] = 0;
    if (m_section == kMacroSection) SetKeyLabel(0, m_softKeyWords[kWordOpen], Font(1), nullptr, 0);
    // The mode is kept in a local because the first SetMode may overwrite m_mode; the second call
    // brings it back.
    const int mode = m_mode;
    SetMode(BuildTraits::kModeEdit);
    SetMode(mode);
    // In USE the panel area the box covered is drawn again; the bars keep the pictures the section
    // change drew straight onto the display (a redraw of the whole root would paint them over).
    if (m_mode == BuildTraits::kModeUse && m_root) {
      m_root->InvalidateArea(0, kTopBarHeight, GetScreenWidth(), kPanelAreaHeight);
    }
    if (m_section == kMacroSection) m_features->ShowPanel(GetCurrentDevice(kMacroSection), 0, false, false);
  }
}

// Unlike DeleteBoxWidgets this leaves m_keyboard alone and lets the caller give the counts of
// texts and buttons.
void CUserInterface::FreeBoxWidgets(int texts, int buttons) {
  FreeBoxParts(m_boxFrame, m_boxLines, m_boxButtons, m_boxTexts, m_boxImages, texts, buttons);
}

}  // namespace kestro::firmware
