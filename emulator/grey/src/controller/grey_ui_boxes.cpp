// The grey controller's single box: message boxes, the choice box and the text editor, and their
// closing with an answer.

#include <algorithm>

#include "kestro/emugrey/grey_user_interface.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/box_parts.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/state_button.h"

namespace kestro::firmware {

namespace {

constexpr uint8_t kBlack = 0;
constexpr uint8_t kDarkGrey = 1;
constexpr uint8_t kWhite = 3;
constexpr int16_t kButtonHeight = 38;
constexpr int16_t kNarrowWidth = 105;
constexpr int16_t kWideWidth = 228;
constexpr int kButtonFont = 3;
// Image slots of the box.
enum { kNarrowNormal, kNarrowPressed, kWideNormal, kWidePressed, kNotOffered };
// The order must match the image slots above, since the boxes load name i into slot i.
const char* const kImageNames[5] = {"Button32", "Button33", "Button52", "Button53", "Panel5"};

CFrameWidget* WhiteFrame(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height, uint8_t text) {
  auto* frame = new CFrameWidget(parent, x, y, width, height);
  frame->SetColors(kWhite, kWhite, kWhite, text);
  return frame;
}

}  // namespace

// The box frame and the images for the chosen width must exist before this call. Index 0 is
// Cancel; tag and id are both kIdCancel plus the index, which ties a button to its answer.
void CGreyUserInterface::MakeBoxButton(int index, int16_t x, int16_t y, bool wide, CTextString* text) {
  auto* button = new CStateButton(m_boxFrame, x, y, wide ? kWideWidth : kNarrowWidth, kButtonHeight, false);
  DressBoxButton(button, m_boxImages[wide ? kWideNormal : kNarrowNormal],
                 m_boxImages[wide ? kWidePressed : kNarrowPressed], kBlack, kBlack, kWhite, Font(kButtonFont), text);
  button->SetOwner(this);
  button->SetEnabled(true);
  button->SetTag(kIdCancel + static_cast<uint32_t>(index));
  button->SetId(kIdCancel + static_cast<uint32_t>(index));
  button->Show(true);
  m_boxButtons[index] = button;
}

void CGreyUserInterface::DeleteBoxWidgets() {
  // The keyboard is a child of the box frame, so it is deleted and cleared before the frame goes.
  delete m_keyboard;
  m_keyboard = nullptr;
  DeleteBoxParts(m_boxFrame, m_boxLines, m_boxButtons, m_boxTexts, m_boxImages);
}

void CGreyUserInterface::ShowMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                                        const int16_t* positions, CTextString* buttonText, CEventHandler* handler,
                                        int16_t top, int16_t height, int16_t buttonY, int16_t cancelY) {
  OpenMessageBox(font, lineCount, lineHeight, lines, positions, buttonText, nullptr, handler, top, height, buttonY,
                 cancelY);
}

// Opens the single box with up to kMaxBoxLines text lines, Cancel and up to two answers. If a box
// is already open or there is no root, nothing happens: neither the handler nor the texts are
// stored, and the handler gets no answer.
void CGreyUserInterface::OpenMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                                        const int16_t* positions, CTextString* answer1, CTextString* answer2,
                                        CEventHandler* handler, int16_t top, int16_t height, int16_t answerY,
                                        int16_t cancelY) {
  if (m_boxOpen || !m_root) return;
  UpdatePageButtons(false);
  m_boxOpen = 1;
  m_answerHandler = handler;
  // A box that does not cover the whole panel area gets stripes; CloseMessageBox takes them away
  // again.
  if (top > 0 || height < kPanelAreaHeight) ShowStripes(true);

  m_boxFrame = WhiteFrame(m_root, 0, static_cast<int16_t>(kTopAreaHeight + top), 240, height, kWhite);
  // The move box, the ADD source prompt and the wizard's device menu leave half the screen to a
  // picker: left half in the device section, right half elsewhere.
  const bool aside = m_boxMarks[kBoxMove] || m_boxMarks[kBoxWizardMenu] || m_addStep == 2;
  const bool deviceSection = m_section == kGreySectionDevice;
  // A missing array gives no lines, a negative count becomes 0, and a count above kMaxBoxLines is
  // cut so that m_boxLines is not overrun.
  const int count = lines && positions ? std::min(std::max(lineCount, 0), kMaxBoxLines) : 0;
  for (int i = 0; i < count; ++i) {
    CFrameWidget* line = WhiteFrame(m_boxFrame, 0, positions[i], 240, lineHeight, kBlack);
    line->SetFont(font);
    if (!aside) {
      line->SetText(lines[i], kAlignCentre, 0);
    } else if (deviceSection) {
      line->SetText(lines[i], kAlignLeft, 12);
    } else {
      line->SetText(lines[i], kAlignRight, -12);
    }
    line->Show(true);
    m_boxLines[i] = line;
  }

  // While the wizard's own box is open, only the frame and lines are made here, without images or
  // buttons. CloseMessageBox makes the same test and then leaves those parts in place.
  const bool wizardBox = m_wizard && m_wizard->IsWizardBoxOpen();
  if (!wizardBox) {
    for (int i = 0; i < 5; ++i) m_boxImages[i] = new CBitmap(kImageNames[i]);
    m_boxTexts[0] = new CTextString("Cancel");
    m_boxTexts[1] = answer1;
    m_boxTexts[2] = answer2;
    const bool narrowAside = m_boxMarks[kBoxMove] || m_boxMarks[kBoxWizardMenu] || m_addStep == 2;
    // At 68 the 105 wide button is centred on the 240 wide screen: 68 columns on its left, 67 on
    // its right.
    const int16_t x = narrowAside ? (m_section == kGreySectionMacro ? 124 : 12) : 68;
    MakeBoxButton(0, x, cancelY, false, m_boxTexts[0]);
    if (answer1) {
      if (m_boxMarks[kBoxMove]) {
        MakeBoxButton(1, x, answerY, false, answer1);
      } else {
        MakeBoxButton(1, 6, answerY, true, answer1);
      }
    }
    // The second answer continues the spacing of the first two buttons. With Cancel at 170 and the
    // first answer at 120, it lands at 2 * 120 - 170 = 70.
    if (answer2) MakeBoxButton(2, 6, static_cast<int16_t>(2 * answerY - cancelY), true, answer2);
  }
  m_boxFrame->Show(true);
}

// Offers up to three choices, with the controller itself as the answer handler. A null text leaves
// its button out without moving the others, which stand at 40, 80 and 120; a disabled choice stays
// visible but greyed.
void CGreyUserInterface::OpenChoiceBox(CTextString* text1, bool enabled1, CTextString* text2, bool enabled2,
                                       CTextString* text3, bool enabled3) {
  if (m_boxOpen || !m_root) return;
  UpdatePageButtons(false);
  m_boxOpen = 1;
  m_answerHandler = this;
  m_boxFrame = WhiteFrame(m_root, 0, kTopAreaHeight, 240, kPanelAreaHeight, kWhite);
  for (int i = 0; i < 5; ++i) m_boxImages[i] = new CBitmap(kImageNames[i]);
  m_boxTexts[0] = new CTextString("Cancel");
  m_boxTexts[1] = text1;
  m_boxTexts[2] = text2;
  m_boxTexts[3] = text3;
  const bool enabled[4] = {true, enabled1, enabled2, enabled3};

  CDeviceFont* font = Font(kButtonFont);
  for (int i = 0; i < 4; ++i) {
    if (!m_boxTexts[i]) continue;
    const bool cancel = i == 0;
    auto* button = cancel ? new CStateButton(m_boxFrame, 68, 170, kNarrowWidth, kButtonHeight, false)
                          : new CStateButton(m_boxFrame, 6, static_cast<int16_t>(40 * i), kWideWidth, kButtonHeight,
                                             false);
    // State 0: a greyed choice; state 1: an offered one.
    button->SelectState(0);
    DressBoxButton(button, m_boxImages[kNotOffered], m_boxImages[kNotOffered], kBlack, kDarkGrey, kDarkGrey, font,
                   m_boxTexts[i]);
    button->SelectState(1);
    DressBoxButton(button, m_boxImages[cancel ? kNarrowNormal : kWideNormal],
                   m_boxImages[cancel ? kNarrowPressed : kWidePressed], kBlack, kBlack, kWhite, font, m_boxTexts[i]);
    button->SelectState(enabled[i] ? 1 : 0);
    button->SetEnabled(enabled[i]);
    button->SetOwner(this);
    button->SetTag(kIdCancel + static_cast<uint32_t>(i));
    button->SetId(kIdCancel + static_cast<uint32_t>(i));
    button->Show(true);
    m_boxButtons[i] = button;
  }
  m_boxFrame->Show(true);
}

void CGreyUserInterface::OpenTextEditor(CEventHandler* handler, const CTextString* text, CDeviceFont* font,
                                        int32_t alignment, int16_t offset, int16_t width, int16_t height,
                                        CBitmap* image) {
  if (m_boxOpen || !m_root) return;
  m_textEditorOpen = 1;
  UpdatePageButtons(false);
  m_boxOpen = 1;
  m_answerHandler = handler;
  // The key labels are blanked for as long as the editor is open. The single saved slot is
  // restored when CloseMessageBox ends the editor.
  SaveKeyLabels(true, true, true);
  m_boxFrame = WhiteFrame(m_root, 0, kTopAreaHeight, 240, kPanelAreaHeight, kWhite);
  // The label editor's field is the full-width line (the boxed field is the brand search's); the
  // grey field takes its own colours.
  m_keyboard = new CKeyboard(m_boxFrame, 0, static_cast<int16_t>(181 - CKeyboard::GetTotalHeight()), text, font,
                             alignment, offset, width, height, image, kWhite, kWhite, kWhite, 0);
  m_keyboard->Show(true);
  // Only the two narrow images are loaded, because both editor buttons are narrow.
  m_boxImages[kNarrowNormal] = new CBitmap(kImageNames[kNarrowNormal]);
  m_boxImages[kNarrowPressed] = new CBitmap(kImageNames[kNarrowPressed]);
  m_boxTexts[0] = new CTextString("Cancel");
  delete m_enterText;
  m_enterText = new CTextString("Enter");
  m_boxTexts[1] = m_enterText;
  MakeBoxButton(0, 10, 181, false, m_boxTexts[0]);
  MakeBoxButton(1, 125, 181, false, m_enterText);
  m_boxFrame->Show(true);
}

// Closes the box and sends the answer, then carries on with whatever the box interrupted. The open
// flag, the handler and the widgets are taken out of the members before the answer is sent, so the
// handler can open the next box. Handling the answer may destroy the controller, so the local copy
// of m_alive must be checked before members are used again.
void CGreyUserInterface::CloseMessageBox(uint8_t answer) {
  if (!m_boxOpen) return;
  m_boxOpen = 0;
  const std::shared_ptr<bool> alive = m_alive;
  const bool wizardBox = m_wizard && m_wizard->IsWizardBoxOpen();

  // The keyboard goes with the box also when the wizard's box stays.
  CClosedBox box;
  box.keyboard = m_keyboard;
  m_keyboard = nullptr;
  if (!wizardBox) box.Take(m_boxFrame, m_boxLines, m_boxButtons, m_boxTexts, m_boxImages);
  const bool textEditor = m_textEditorOpen != 0;
  if (textEditor) {
    box.enterText = m_enterText;
    m_enterText = nullptr;
  }

  // The member is cleared before sending; clearing it afterwards would wipe the handler of a box
  // opened during the answer.
  CEventHandler* handler = m_answerHandler;
  m_answerHandler = nullptr;
  // The keyboard of a text editor stays readable while the answer is handled.
  const BoxAnswer sent = SendBoxAnswer(answer, handler, box.keyboard, m_answeredKeyboard, alive, m_lastButtonId);
  // From here only locals may be touched, since the members no longer exist.
  if (sent == BoxAnswer::kControllerGone) {
    box.Release();
    return;
  }
  // The editor's labels are restored, but the ADD steps, page buttons and save question below are
  // skipped.
  if (sent == BoxAnswer::kTakenOver) {
    // The wizard has taken the box over.
    if (textEditor) {
      m_textEditorOpen = 0;
      SaveKeyLabels(false, true, true);
    }
    box.Release();
    return;
  }

  if (textEditor) {
    m_textEditorOpen = 0;
    SaveKeyLabels(false, true, true);
    if (m_mode == BuildTraits::kModeBrand && m_wizard && m_wizard->IsBrandSearchOpen()) {
      m_wizard->CloseBrandSearch(answer);
      // Answer 0 to the brand search also leaves BRAND mode. That call can end the controller too,
      // hence the new check before the mode button is shown.
      if (answer == 0) {
        LeaveBrandMode();
        if (!*alive) {
          box.Release();
          return;
        }
        ShowModeButton(true);
      }
    }
  }
  box.Release();

  // This call may change m_addStep, which is why the step is read afresh below instead of being
  // handled in one branch.
  if (!IsMouseMode() && (m_mode == BuildTraits::kModeUse || m_mode == BuildTraits::kModeDelete) && m_addStep == 0) {
    ContinueAdd();
    if (!*alive) return;
  }
  // With no ADD under way the page buttons come back, unless the setup screen is open, and the
  // stripes go. Otherwise the ADD sequence moves on and neither is touched here.
  if (m_addStep == 0) {
    if (!m_setupOpen) UpdatePageButtons(true);
    ShowStripes(false);
  } else {
    ContinueAdd();
    if (!*alive) return;
  }
  if (m_boxMarks[kBoxSave]) {
    // The save question interrupted a change of mode: it is completed now.
    m_boxMarks[kBoxSave] = 0;
    FinishSaveQuestion();
  }
}

void CGreyUserInterface::FreeBoxWidgets(int lines, int buttons) {
  FreeBoxParts(m_boxFrame, m_boxLines, m_boxButtons, m_boxTexts, m_boxImages, lines, buttons);
}

}  // namespace kestro::firmware
