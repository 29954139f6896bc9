// The action editor: the rows of an action list with Up, Down, "Delay" and "Delete", the delay box
// with "-" and "+", and the timer view with its entry, minute spinner and day buttons.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/framed_button.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/runtime_host.h"

namespace kestro::firmware {

namespace {

// Row looks: fill and borders of a selected (or played) row and of an unselected one, and their
// text. The grey build draws in grey levels: black with white text, and white with black text.
constexpr uint8_t kOpenColour = BuildTraits::kGrey ? 0 : 243;
constexpr uint8_t kClosedColour = BuildTraits::kGrey ? 3 : 215;
constexpr uint8_t kOpenText = BuildTraits::kGrey ? 3 : 0;
constexpr uint8_t kClosedText = 0;
// Row i sits at y 58 + 21 * i inside the editor's root and is 20 high. PlaceDelayBox uses the same
// two values to line the delay box up with the selected row, so a change here moves both together.
constexpr int16_t kRowTop = 58;
constexpr int16_t kRowStep = 21;
// The y of the root in its parent, right below the 77-row top bar. The root is 219 high and so
// ends at 296, which is where the lower grey scroll button starts (kScrollDownY, also counted in
// the parent).
constexpr int16_t kEditorY = 77;
// The colour build scrolls by the soft keys 7 and 8; the grey build by two buttons of its own that
// sit in the editor's parent while there is something to scroll to.
constexpr uint32_t kScrollRepeatMs = BuildTraits::kGrey ? 200 : 100;
constexpr int16_t kScrollButtonX = 4;
constexpr int16_t kScrollUpY = 0;
constexpr int16_t kScrollDownY = 296;
// Row cells of the grey build: the icon cell and the text cell beside it.
constexpr int16_t kGreyIconX = 7;
constexpr int16_t kGreyIconWidth = 29;
constexpr int16_t kGreyRowX = 36;
constexpr int16_t kGreyRowWidth = 178;
// A press of "+" or "-" steps once at once and waits this long for the first repeat. From then on
// OnRepeatTimer shortens the wait by a fifth each time until it reaches kFastestRepeatMs.
constexpr uint32_t kFirstRepeatMs = 500;
constexpr uint32_t kFastestRepeatMs = 10;
constexpr uint32_t kNewDelayMs = 500;
constexpr uint32_t kDelayStep = 100;
constexpr uint32_t kShortestDelay = 100;
constexpr uint32_t kLongestDelay = 99900;
constexpr int kDayButtons = 8;
const char* const kDayNames[kDayButtons] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN", "WKL"};
// The grey build's skin: the list frame of four corner pictures and four black edges, a delay box
// of two grey levels at a fixed x, and day buttons that show the day as a picture.
constexpr int16_t kGreyDelayBoxX = 148;
constexpr int16_t kGreyDelayBoxWidth = 84;
constexpr int16_t kGreyDelayBoxHeight = 44;
constexpr int16_t kGreyDayPictureX = 15;
constexpr int16_t kGreyDayPictureY = 7;
struct FramePiece {
  int16_t x, y, w, h;
  const char* image;  // a corner picture, or null for an edge in black
};
constexpr FramePiece kGreyListFrame[] = {
    {24, 29, 4, 4, "FrameTopLeft"}, {212, 29, 4, 4, "FrameTopRight"},
    {24, 192, 4, 4, "FrameBotLeft"}, {212, 192, 4, 4, "FrameBotRight"},
    {28, 29, 184, 2, nullptr},       {28, 194, 184, 2, nullptr},
    {24, 33, 2, 159, nullptr},       {214, 33, 2, 159, nullptr},
};

// The ids index Editor::buttons and come back as the sender's id in HandleEditorEvent. 0 stays
// free for "no sender". The two scroll ids must stay below kMoveUp, because the check for an
// active button begins there, and the day ids must stay last and run on without a gap: kFirstDay +
// day gives 9 to 16.
enum ButtonId : int {
  kScrollUp = 1,
  kScrollDown = 2,
  kMoveUp = 3,
  kMoveDown = 4,
  kAddDelay = 5,
  kDelete = 6,
  kPlus = 7,
  kMinus = 8,
  kFirstDay = 9,
};

// The editor: widgets made once, and what it shows.
struct Editor {
  bool built = false;
  CFrameWidget* root = nullptr;
  CFrameWidget* title = nullptr;
  CFrameWidget* icons[CActionList::kEditorRows] = {};
  CFrameWidget* rows[CActionList::kEditorRows] = {};
  // The characters of each row. SetRowText rewrites them in place, and ShowRow recounts the text
  // object of the same slot before the frame gets it; a change here without ShowRow leaves an old
  // length behind.
  char rowChars[CActionList::kEditorRows][CActionList::kRowTextCapacity] = {};
  CTextString rowTexts[CActionList::kEditorRows];
  CStateButton* buttons[kFirstDay + kDayButtons] = {};  // by id
  CFrameWidget* entryFrame = nullptr;
  CSpinner* spinner = nullptr;
  CFrameWidget* delayBox = nullptr;
  // Owners of the bitmaps and texts that Image and Text create. Widgets only point to them, so
  // FreeEditor deletes them after the widgets.
  std::vector<CBitmap*> images;
  std::vector<CTextString*> texts;
  CBitmap* openIcon = nullptr;
  // Grey day pictures by day, state of the day (0 clear, 1 set) and slot (0 released, 1 pressed).
  CBitmap* dayPictures[kDayButtons][2][2] = {};
  CBitmap* closedIcon = nullptr;
  CTextString* titleText = nullptr;
  CTextString* startText = nullptr;
  CTextString* stopText = nullptr;
  CTextString* upText = nullptr;
  CTextString* downText = nullptr;

  // The edited list, which is not owned here. Null means that the editor is closed, even though
  // its widgets stay built for the next opening.
  CActionList* list = nullptr;  // the edited list
  CWidget* parent = nullptr;
  bool editable = false;
  int topRow = 0;
  // The selected row on screen, -1 for none. While something is selected, selIndex equals topRow +
  // selRow; the move and delete methods change selIndex first and let Redraw work out the row
  // again.
  int selRow = -1;
  int selIndex = -1;  // list index of the selection (the jump row: the action count)
  // List index of a selection that was scrolled out of view with keepSelection. ScrollRows selects
  // it again when its row returns.
  int reselect = -1;
  // List index of the entry marked as playing, -1 for none. It is separate from the selection and
  // moves on by one with each MarkPlayedRow call that is not a start.
  int playMark = -1;
  // The widget that last took a select event through the player. Hard keys are forwarded to it
  // until another select event or a new ShowEditor takes that away.
  CWidget* selWidget = nullptr;
  // Which repeating button is held. OnRepeatTimer reads these flags to decide what to repeat, so
  // clearing them is enough to end a repeat at the next expiry.
  bool heldUp = false, heldDown = false, heldPlus = false, heldMinus = false;
  uint32_t repeatPeriod = kFirstRepeatMs;
  bool canScroll = true;
};

Editor e;

// Each call makes a new bitmap, even for a name used before, and keeps it until FreeEditor. It is
// meant for Build and its helpers, not for code that runs on each redraw.
CBitmap* Image(const char* name) {
  auto* image = new CBitmap(name);
  e.images.push_back(image);
  return image;
}

CTextString* Text(const char* chars) {
  auto* text = new CTextString(chars);
  e.texts.push_back(text);
  return text;
}

CDeviceFont* Font(int index) {
  IRuntimeSystem* system = GetRuntimeSystem();
  if (!system || !system->GetFonts() || index >= system->GetFontCount()) return nullptr;
  return system->GetFonts()[index];
}

// An editable list gives up its sixth row to the buttons at y 175: row 4 covers 142 to 161, but
// row 5 would start at 163 and run under them. A read-only list shows no edit buttons and uses all
// six.
int RowsPerView() { return e.editable ? 5 : 6; }
// Counts the rows a list needs: its actions plus one for a jump target if it has one. ActionCount
// leaves the jump row out, so an index from ActionCount up to EntryCount - 1 is the jump row.
int EntryCount() { return e.list ? e.list->GetCount() : 0; }
int ActionCount() { return e.list ? e.list->GetActionCount() : 0; }

// The faces of a two-state button from its three images, with an optional centred label.
void DressButton(CStateButton* button, const char* image0, const char* image2, const char* image3,
                 const char* label, int font) {
  // SelectState chooses which state's faces the following setters fill, so each pass must select
  // first. After the loop the button is left in state 1, the active one, which HandleEditorEvent
  // requires before it obeys a press.
  for (int state = 0; state < 2; ++state) {
    button->SelectState(state);
    if constexpr (BuildTraits::kGrey) {
      // State 0 shows the first image in both slots, and pressing it changes nothing: its pressed
      // slot takes the released slot's text value. State 1 shows the second and the third image.
      button->SetImage(0, Image(state == 0 ? image0 : image2));
      button->SetImage(1, Image(state == 0 ? image0 : image3));
      if (state == 0) button->SetColors(1, 0, 0, 0, button->GetColor(0, 3));
    } else {
      // State 0 looks inactive; state 1 shows the unselected and the selected face.
      button->SetImage(0, Image(state == 0 ? image3 : image0));
      button->SetImage(1, Image(state == 0 ? image3 : image2));
    }
    if (label) {
      for (int line = 0; line < 2; ++line) button->SetText(line, Text(label), kAlignCentre, 0, 0);
      button->SetFont(Font(font));
    }
  }
  button->SelectState(1);
}

// A button of the editor, reporting to the player under its id.
void Enlist(CStateButton* button, int id) {
  button->SetId(static_cast<uint32_t>(id));
  button->SetOwner(CActionList::GetPlayer());
  button->SetEnabled(true);
  e.buttons[id] = button;
}

CStateButton* MakeButton(int id, int16_t x, int16_t y, int16_t w, const char* image0, const char* image2,
                         const char* image3, const char* label) {
  auto* button = new CStateButton(e.root, x, y, w, 38, false);
  DressButton(button, image0, image2, image3, label, BuildTraits::kGrey ? 3 : 1);
  Enlist(button, id);
  return button;
}

// A grey scroll button: the size of its images, released and pressed; outside any parent until
// there is something to scroll to.
void MakeScrollButton(int id, int16_t y, const char* released, const char* pressed) {
  CBitmap* up = Image(released);
  CBitmap* down = Image(pressed);
  // A size of at least 1 keeps the button from having no area when its picture has no width or
  // height.
  auto w = static_cast<int16_t>(std::max<int>(up->GetWidth(), 1));
  auto h = static_cast<int16_t>(std::max<int>(up->GetHeight(), 1));
  auto* button = new CStateButton(nullptr, kScrollButtonX, y, w, h, false);
  for (int state = 0; state < 2; ++state) {
    button->SelectState(state);
    button->SetImage(0, up);
    button->SetImage(1, down);
  }
  button->SelectState(1);
  Enlist(button, id);
}

// Puts a grey scroll button on top into the editor's parent, or takes it out.
void PlaceScrollButton(int id, bool show) {
  CStateButton* button = e.buttons[id];
  // The colour build makes no scroll buttons, and their entries stay null there. A request to show
  // without a parent falls through to the branch that takes the button out.
  if (!button) return;
  if (show && e.parent) {
    if (button->GetParent() != e.parent) button->SetParent(e.parent, true);
    button->Show(true);
  } else if (button->GetParent()) {
    button->SetParent(nullptr, true);
    button->Show(false);
  }
}

// State 1 is active and state 0 inactive. The state is compared first, so a button that already
// stands right is left alone when the edit buttons are updated after each change.
void SetActive(CStateButton* button, bool active) {
  if (button && button->GetState() != (active ? 1 : 0)) button->SelectState(active ? 1 : 0);
}

// The colour build's delay box: its picture, with "-" and "+" the size of "Button00" centred in it.
void BuildDelayBox() {
  CBitmap* boxImage = Image("DelayButtonBox");
  CBitmap* buttonImage = Image("Button00");
  int16_t boxW = static_cast<int16_t>(std::max<int>(boxImage->GetWidth(), 1));
  int16_t boxH = static_cast<int16_t>(std::max<int>(boxImage->GetHeight(), 1));
  int16_t bw = static_cast<int16_t>(std::max<int>(buttonImage->GetWidth(), 1));
  int16_t bh = static_cast<int16_t>(std::max<int>(buttonImage->GetHeight(), 1));
  e.delayBox = new CFrameWidget(nullptr, 0, 0, boxW, boxH);
  e.delayBox->SetImage(boxImage);
  // The pair is centred as one block: a box 100 wide with buttons 40 wide gives a left edge of 10,
  // "-" at 10 and "+" at 50. The loop's order of ids decides which one is on the left.
  auto left = static_cast<int16_t>((boxW - 2 * bw) / 2);
  auto top = static_cast<int16_t>((boxH - bh) / 2);
  int index = 0;
  for (int id : {kMinus, kPlus}) {
    auto* button = new CStateButton(e.delayBox, static_cast<int16_t>(left + bw * index++), top, bw, bh, false);
    DressButton(button, "Button00", "Button02", "Button03", id == kPlus ? "+" : "-", 5);
    Enlist(button, id);
    button->Show(true);
  }
}

void Build() {
  // The first ShowEditor builds everything and later ones reuse it. FreeEditor resets the flag
  // with the rest of the editor, so the next opening builds anew.
  if (e.built) return;
  e.built = true;
  CEventHandler* player = CActionList::GetPlayer();
  e.root = new CFrameWidget(nullptr, 0, 0, 240, 219);
  e.root->SetColors(kClosedColour, kClosedColour, kClosedColour, kClosedColour);
  if constexpr (BuildTraits::kGrey) {
    for (const FramePiece& piece : kGreyListFrame) {
      auto* frame = new CFrameWidget(e.root, piece.x, piece.y, piece.w, piece.h);
      if (piece.image) {
        frame->SetImage(Image(piece.image));
      } else {
        frame->SetColors(0, 0, 0, 0);
      }
      frame->Show(true);
    }
  } else {
    for (int16_t x : {25, 212}) {
      auto* bar = new CFrameWidget(e.root, x, 33, 3, 159);
      bar->SetColors(kOpenColour, kOpenColour, kOpenColour, kOpenColour);
      bar->Show(true);
    }
  }
  e.title = new CFrameWidget(e.root, 6, 8, 228, 38);
  e.title->SetImage(Image("Panel5"));
  e.title->SetFont(Font(3));
  e.title->SetColors(0, 0, 0, 0);
  e.title->Show(true);

  e.openIcon = Image("ActionOpen");
  e.closedIcon = Image("ActionClosed");
  // The cell takes the larger size of the two icons, so LookRow can swap open and closed without
  // moving the text cell beside it.
  int16_t iconW = static_cast<int16_t>(std::max({static_cast<int>(e.openIcon->GetWidth()), static_cast<int>(e.closedIcon->GetWidth()), 1}));
  int16_t iconH = static_cast<int16_t>(std::max({static_cast<int>(e.openIcon->GetHeight()), static_cast<int>(e.closedIcon->GetHeight()), 1}));
  for (int i = 0; i < CActionList::kEditorRows; ++i) {
    auto y = static_cast<int16_t>(kRowTop + kRowStep * i);
    if constexpr (BuildTraits::kGrey) {
      e.icons[i] = new CFrameWidget(e.root, kGreyIconX, y, kGreyIconWidth, 20);
      e.rows[i] = new CFrameWidget(e.root, kGreyRowX, y, kGreyRowWidth, 20);
    } else {
      e.icons[i] = new CFrameWidget(e.root, 18, y, iconW, iconH);
      // The text cell starts where the icon ends and takes what is left up to x 212, where the
      // right bar stands: 18 + iconW + (194 - iconW) = 212 for each icon width.
      e.rows[i] = new CFrameWidget(e.root, static_cast<int16_t>(18 + iconW), y, static_cast<int16_t>(194 - iconW), 20);
    }
    e.rows[i]->SetFont(Font(1));
    e.rowTexts[i] = CTextString(e.rowChars[i]);
    for (CFrameWidget* w : {e.icons[i], e.rows[i]}) {
      w->SetColors(kClosedColour, kClosedColour, kClosedColour, kClosedText);
      // Row frames carry their row number as id, which overlaps the button ids. The pen branch of
      // HandleEditorEvent therefore finds a row by comparing the sender's pointer and not its id.
      w->SetId(static_cast<uint32_t>(i));
      w->SetOwner(player);
    }
  }
  // These four buttons share the strip at y 175 with the lower line of day buttons. ShowEditor
  // shows one group or the other, depending on whether the list opens as a timer entry.
  MakeButton(kAddDelay, 4, 175, 76, "Button2b0", "Button2b2", "Button2b3", "Delay");
  MakeButton(kMoveDown, 80, 175, 38, "Down00", "Down02", "Down03", nullptr);
  MakeButton(kMoveUp, 118, 175, 38, "Up00", "Up02", "Up03", nullptr);
  MakeButton(kDelete, 156, 175, 76, "Button2b0", "Button2b2", "Button2b3", "Delete");

  e.entryFrame = new CFrameWidget(e.root, 4, 90, 105, 38);
  e.entryFrame->SetImage(Image("Panel3"));
  e.entryFrame->SetFont(Font(2));
  if constexpr (BuildTraits::kGrey) e.entryFrame->SetColors(0, 0, 0, 0);
  e.startText = Text("START");
  e.stopText = Text("STOP");
  // The spinner counts minutes of the day, from 0 to 1439 (23:59), the same unit that the timer's
  // entries keep.
  e.spinner = new CSpinner(e.root, 120, 90, 114, nullptr, nullptr, nullptr, 0, 1439, 0, false, true, false, nullptr);
  // Two lines of four buttons, in the order of the day bits. Day 5, for example, lands at x 4 + 59
  // * 1 = 63 in the lower line at y 175.
  for (int i = 0; i < kDayButtons; ++i) {
    auto* day = new CFramedButton(e.root, static_cast<int16_t>(4 + 59 * (i % 4)), static_cast<int16_t>(i < 4 ? 133 : 175),
                                  53, 38, false);
    if constexpr (BuildTraits::kGrey) {
      // A plain face with the day's picture over it ("Day<i>_<set>_2" released, "_3" pressed).
      day->SetImage(0, Image("Button12"));
      day->SetImage(1, Image("Button13"));
      for (int set = 0; set < 2; ++set) {
        for (int slot = 0; slot < 2; ++slot) {
          char name[40];  // room for any three numbers
          std::snprintf(name, sizeof name, "Day%d_%d_%d", i, set, slot + 2);
          e.dayPictures[i][set][slot] = Image(name);
        }
      }
    } else {
      for (int line = 0; line < 2; ++line) day->SetText(line, Text(kDayNames[i]), kAlignCentre, 0, 0);
      day->SetFont(Font(0));
    }
    Enlist(day, kFirstDay + i);
  }

  if constexpr (BuildTraits::kGrey) {
    // Two grey levels: a light grey box with a white inner frame holding "-" and "+".
    e.delayBox = new CFrameWidget(nullptr, 0, 0, kGreyDelayBoxWidth, kGreyDelayBoxHeight);
    e.delayBox->SetColors(2, 2, 2, 2);
    auto* inner = new CFrameWidget(e.delayBox, 2, 2, 80, 40);
    inner->SetColors(3, 3, 3, 3);
    inner->Show(true);
    for (int id : {kMinus, kPlus}) {
      auto* button = new CStateButton(inner, static_cast<int16_t>(id == kMinus ? 2 : 40), 1, 38, 38, false);
      DressButton(button, "Button00", "Button02", "Button03", id == kPlus ? "+" : "-", 5);
      Enlist(button, id);
      button->Show(true);
    }
  } else {
    BuildDelayBox();
  }
  e.upText = Text("up");
  e.downText = Text("down");
  if constexpr (BuildTraits::kGrey) {
    MakeScrollButton(kScrollUp, kScrollUpY, "Up0", "Up1");
    MakeScrollButton(kScrollDown, kScrollDownY, "Down0", "Down1");
  }
}

// The list's node of an index, or null.
ListPosition NodeAt(const CItemList& actions, int index) {
  // Walks from the head, so the cost grows with the index. An index past the end gives null, but a
  // negative one gives the head node; callers must rule that out first.
  ListPosition pos = actions.GetHeadPosition();
  for (int i = 0; pos && i < index; ++i) actions.GetNext(pos);
  return pos;
}

CAction* ActionAt(int index) {
  // With three actions and a jump target, indexes 0 to 2 give the actions, 3 gives the shared end
  // marker and 4 gives null. The end marker stands for the jump row and is not a node of the list,
  // so it must not be removed or deleted.
  if (!e.list || index < 0) return nullptr;
  if (index >= ActionCount()) return index < EntryCount() ? CActionList::GetEndMarker() : nullptr;
  ListPosition pos = NodeAt(e.list->Actions(), index);
  return pos ? static_cast<CAction*>(e.list->Actions().GetAt(pos)) : nullptr;
}

// The timer behind the timer view, or null when the list is shown as plain rows. It demands that
// the timer is the only action, as ShowEditor does when it sets the mode.
CTimerAction* EntryTimer() {
  if (!e.list || e.list->GetTimerEntryMode() == 0 || e.list->GetActionCount() != 1) return nullptr;
  CAction* first = ActionAt(0);
  return first && first->GetKind() == kActionTimer ? static_cast<CTimerAction*>(first) : nullptr;
}

void LookRow(int row, bool open) {
  // Callers may pass a list index minus topRow without checking it: a row outside the view is
  // ignored.
  if (row < 0 || row >= CActionList::kEditorRows) return;
  uint8_t c = open ? kOpenColour : kClosedColour;
  uint8_t text = open ? kOpenText : kClosedText;
  e.icons[row]->SetImage(open ? e.openIcon : e.closedIcon);
  e.icons[row]->SetColors(c, c, c, text);
  e.rows[row]->SetColors(c, c, c, text);
}

// Adds to what the row already holds and cuts off silently at the capacity, keeping the last place
// for the terminating zero. The slot is not checked here; SetRowText checks it and empties the row
// before the first piece.
void AppendRow(int slot, const char* piece) {
  char* text = e.rowChars[slot];
  size_t length = std::strlen(text);
  while (*piece && static_cast<int>(length) < CActionList::kRowTextCapacity - 1) text[length++] = *piece++;
  text[length] = 0;
}

void AppendRow(int slot, const CTextString* text) {
  if (!text || text->IsWide() || !text->GetNarrowText()) return;
  // The copy is bounded by the text's own length, so the characters need no terminating zero.
  // Wide, missing and null texts add nothing.
  AppendRow(slot, std::string(text->GetNarrowText(), static_cast<size_t>(text->GetLength())).c_str());
}

void ShowRow(int row) {
  if (row < 0 || row >= CActionList::kEditorRows) return;
  e.rowTexts[row].Recount();
  e.rows[row]->SetText(&e.rowTexts[row], kAlignLeft, 2);
  e.rows[row]->Invalidate();
}

void UpdateScrollKeys() {
  IRuntimeController* controller = GetRuntimeController();
  if (!e.list) return;
  bool playing = CActionList::IsPlaying();
  // Scrolling down is possible while entries remain below the view: eight entries in an editable
  // list with five rows allow topRow 0 to 2 to move on, and 3 is the last page. Playing lists and
  // timer entries do not scroll by key.
  bool down = e.canScroll && !playing && e.list->GetTimerEntryMode() == 0 && e.topRow < EntryCount() - RowsPerView();
  bool up = e.canScroll && !playing && e.list->GetTimerEntryMode() == 0 && e.topRow > 0;
  // A direction that has come to its end drops its held flag here. OnRepeatTimer tests the flags
  // again after each scroll, and this is how a held key stops repeating at the end of the list.
  if (!down) e.heldDown = false;
  if (!up) e.heldUp = false;
  if constexpr (BuildTraits::kGrey) {
    PlaceScrollButton(kScrollDown, down);
    PlaceScrollButton(kScrollUp, up);
    return;
  }
  if (!controller) return;
  // The edited list itself is given as the receiver of the soft key, which is why
  // HandleEditorEvent accepts events for the list as well as for the player. Without a direction
  // to scroll, label and receiver are both cleared.
  controller->SetKeyLabel(8, down ? e.downText : nullptr, nullptr, down ? e.list : nullptr, kScrollDown);
  controller->SetKeyLabel(7, up ? e.upText : nullptr, nullptr, up ? e.list : nullptr, kScrollUp);
}

void PlaceDelayBox() {
  // Decides from the current selection alone, so selRow and selIndex must be set before the call.
  // Without a selected delay the box is taken out of the root and hidden.
  CAction* action = e.selRow >= 0 ? ActionAt(e.selIndex) : nullptr;
  if (!action || action->GetKind() != kActionDelay) {
    e.delayBox->SetParent(nullptr, true);
    e.delayBox->Show(false);
    return;
  }
  uint32_t ms = static_cast<CDelayAction*>(action)->GetMilliseconds();
  e.delayBox->SetParent(e.root, true);
  // Positions are relative to the parent.
  auto x = static_cast<int16_t>(BuildTraits::kGrey ? kGreyDelayBoxX : 239 - e.delayBox->GetWidth());
  // The offset of 12 centres the 44-high grey box on the 20-high row. For row 2 the box starts at
  // 58 + 42 - 12 = 88 and its middle is 110, the same as the row's.
  e.delayBox->MoveTo(x, static_cast<int16_t>(kRowTop + kRowStep * e.selRow - 12));
  SetActive(e.buttons[kMinus], ms > kShortestDelay);
  SetActive(e.buttons[kPlus], ms < kLongestDelay);
  e.delayBox->Show(true);
}

// The grey day button's pictures: the released one of one state of the day, the pressed one of
// another (after a toggle the button shows the old state while it is held).
void SetDayPictures(int day, bool released, bool pressed) {
  auto* button = static_cast<CFramedButton*>(e.buttons[kFirstDay + day]);
  button->SetFrameImage(0, kGreyDayPictureX, kGreyDayPictureY, e.dayPictures[day][released ? 1 : 0][0]);
  button->SetFrameImage(1, kGreyDayPictureX, kGreyDayPictureY, e.dayPictures[day][pressed ? 1 : 0][1]);
}

void MarkDay(int day, bool set) {
  if constexpr (BuildTraits::kGrey) {
    SetDayPictures(day, set, set);
    return;
  }
  CStateButton* button = e.buttons[kFirstDay + day];
  button->SetSelectionVisible(true);
  button->SetSelected(set, false);
  button->SetSelectionVisible(false);
}

// Fills the rows from the first row on (plain view) and shows them.
void FillRows() {
  int n = RowsPerView();
  for (int row = 0; row < CActionList::kEditorRows; ++row) {
    int index = e.topRow + row;
    // Rows past the view or past the last entry are hidden and disabled. In an editable list this
    // includes the sixth row, whatever the list holds.
    bool filled = row < n && index < EntryCount();
    if (filled) {
      CAction* action = ActionAt(index);
      // A null action makes SetRowText write the jump target, so the end marker is turned into
      // null here.
      CActionList::SetRowText(row, action == CActionList::GetEndMarker() ? nullptr : action);
      ShowRow(row);
      LookRow(row, false);
    }
    e.icons[row]->SetEnabled(filled && e.editable);
    e.rows[row]->SetEnabled(filled && e.editable);
    e.icons[row]->Show(filled);
    e.rows[row]->Show(filled);
  }
}

void Deselect() {
  // Clears the selection and the "+" and "-" holds, but leaves topRow, reselect and the scroll
  // holds as they are. A caller that wants the selection back must save selIndex first.
  if (e.selRow >= 0) LookRow(e.selRow, false);
  e.selRow = -1;
  e.selIndex = -1;
  e.heldPlus = e.heldMinus = false;
  if (e.delayBox) {
    e.delayBox->SetParent(nullptr, true);
    e.delayBox->Show(false);
  }
}

// Selects the entry at a list index when it is in view (no sound, no toggling).
void SelectIndex(int index) {
  // Does nothing when the entry is out of view; callers deselect beforehand, so the list is then
  // left without a selection.
  int row = index - e.topRow;
  if (index < 0 || row < 0 || row >= std::min(EntryCount(), RowsPerView())) return;
  e.selRow = row;
  e.selIndex = index;
  LookRow(row, true);
  PlaceDelayBox();
  CActionList::UpdateEditButtons();
}

void Redraw(bool keepSelection) {
  // Deselect wipes selIndex, so it is saved first. Editing methods use this: they store the new
  // index in selIndex and call Redraw(true), which finds the matching row.
  int selected = e.selIndex;
  Deselect();
  FillRows();
  if (keepSelection && selected >= 0) SelectIndex(selected);
  CActionList::UpdateEditButtons();
  UpdateScrollKeys();
  e.root->Invalidate();
}

void StopRepeat() {
  CTimer* timer = CActionList::GetRepeatTimer();
  if (timer) timer->Start(0);
}

void StartRepeat(uint32_t ms) {
  CTimer* timer = CActionList::GetRepeatTimer();
  if (timer) timer->Start(ms);
}

void SendSelect(CWidget* widget, uint8_t state) {
  if (widget) CFirmwareEvent::Send(new CSelectEvent(widget, state), widget);
}

}  // namespace

// --- Opening and closing ---

bool CActionList::ShowEditor(CActionList* list, CWidget* parent, bool editable, bool refresh, int firstRow) {
  if (!list) return false;
  // An open editor is replaced only when the caller asks for a refresh. Otherwise the call is
  // refused and the open list stays as it is.
  if (e.list && !refresh) return false;
  Build();
  // Both values must be read before Deselect and before e.list changes. The selection is restored
  // at the end only if the same list is shown again, as an index into another list would mean
  // nothing.
  bool wasSelected = e.selIndex >= 0 && e.list == list;
  int selected = e.selIndex;
  Deselect();
  if (e.selWidget) SendSelect(e.selWidget, 0);
  e.selWidget = nullptr;
  e.parent = parent;
  e.list = list;
  e.editable = editable;
  // The mode is worked out afresh at each opening: 0 for plain rows, 1 for the timer's first
  // entry, 2 for its second. A timer with a jump target has GetCount() 2 and is shown as plain
  // rows.
  list->m_timerEntryMode = 0;
  if (list->GetActionCount() == 1 && list->GetCount() == 1) {
    CAction* first = ActionAt(0);
    if (first && first->GetKind() == kActionTimer) {
      list->m_timerEntryMode = static_cast<CTimerAction*>(first)->IsFirstSelected() ? 1 : 2;
    }
  }
  // An editable refresh keeps the current first row, so the view does not jump; other openings
  // start at the row that the caller asks for.
  int row = refresh && editable ? e.topRow : firstRow;

  e.root->SetParent(parent, true);
  e.root->MoveTo(0, kEditorY);
  e.title->SetText(list->GetName(), kAlignCentre, 0);

  bool timerMode = list->m_timerEntryMode != 0;
  for (int i = 0; i < kDayButtons; ++i) e.buttons[kFirstDay + i]->Show(timerMode);
  e.spinner->Show(timerMode);
  e.entryFrame->Show(timerMode);
  for (int id : {kMoveUp, kMoveDown, kAddDelay, kDelete}) e.buttons[id]->Show(!timerMode && editable);

  if (timerMode) {
    // EntryTimer cannot give null here: the mode was set just above, and only for a list whose
    // single action is a timer.
    CTimerAction* timer = EntryTimer();
    e.topRow = 0;
    SendSelect(e.spinner, 0);
    for (int i = 0; i < kDayButtons; ++i) {
      MarkDay(i, (timer->GetSelectedDays() >> i) & 1);
      e.buttons[kFirstDay + i]->SetEnabled(editable);
    }
    // A read-only view takes the listener away, so the spinner does not report to the player and
    // the entry's time is not changed from here.
    e.spinner->SetListener(editable ? GetPlayer() : nullptr);
    e.spinner->SetValue(timer->GetSelectedMinutes(), true);
    e.entryFrame->SetText(timer->IsFirstSelected() ? e.startText : e.stopText, kAlignCentre, 0);
    for (int r = 0; r < kEditorRows; ++r) {
      bool shown = r == 0 && timer->GetSelectedAction() != nullptr;
      if (shown) {
        SetRowText(0, timer->GetSelectedAction());
        ShowRow(0);
        LookRow(0, false);
      }
      e.icons[r]->Show(shown);
      e.rows[r]->Show(shown);
      e.icons[r]->SetEnabled(false);
      e.rows[r]->SetEnabled(false);
    }
  } else {
    int n = RowsPerView();
    int count = list->GetCount();
    // -1 asks for the last page: eight entries and five rows give row 3. The next line sends a
    // value that does not fit back to row 0, also when the list is shorter than the view (three
    // entries give -2).
    if (row == -1) row = count - n;
    if (row < 0 || row > count - n) row = 0;
    e.topRow = row;
    FillRows();
  }
  e.root->Show(true);
  e.root->Invalidate();
  UpdateScrollKeys();
  UpdateEditButtons();
  if (refresh && editable && wasSelected) SelectIndex(selected);
  return true;
}

void CActionList::CloseEditor() {
  // Closing only takes the root out of its parent and drops the list pointer; the widgets live on
  // for the next ShowEditor. The labels or scroll buttons go first, so that no key still points to
  // the closed list.
  if (!e.list) return;
  Deselect();
  e.heldUp = e.heldDown = false;
  StopRepeat();
  IRuntimeController* controller = GetRuntimeController();
  if constexpr (BuildTraits::kGrey) {
    PlaceScrollButton(kScrollDown, false);
    PlaceScrollButton(kScrollUp, false);
  } else if (controller) {
    controller->SetKeyLabel(8, nullptr, nullptr, nullptr, kScrollDown);
    controller->SetKeyLabel(7, nullptr, nullptr, nullptr, kScrollUp);
  }
  e.root->Show(false);
  e.root->SetParent(nullptr, true);
  e.list = nullptr;
  e.playMark = -1;
}

void CActionList::RefreshEditor(bool canScroll) {
  if (!e.list) return;
  e.canScroll = canScroll;
  UpdateScrollKeys();
}

bool CActionList::IsEditorOpen() { return e.list != nullptr; }
CActionList* CActionList::GetEditedList() { return e.list; }
int CActionList::GetTopRow() { return e.topRow; }
int CActionList::GetSelectedRow() { return e.selRow; }
// For the jump-target row this is the end marker and not null, so a caller must look at the kind
// before casting.
CAction* CActionList::GetSelectedAction() { return e.selRow >= 0 ? ActionAt(e.selIndex) : nullptr; }
const char* CActionList::GetRowText(int row) { return row >= 0 && row < kEditorRows ? e.rowChars[row] : ""; }
bool CActionList::IsRowShown(int row) { return row >= 0 && row < kEditorRows && e.rows[row] && e.rows[row]->IsShown(); }
CWidget* CActionList::GetEditorRoot() { return e.root; }
CStateButton* CActionList::GetEditorButton(int id) { return id > 0 && id < kFirstDay + kDayButtons ? e.buttons[id] : nullptr; }
CWidget* CActionList::GetRowFrame(int row) { return row >= 0 && row < kEditorRows ? e.rows[row] : nullptr; }
bool CActionList::HasSelectedWidget() { return e.selWidget != nullptr; }

void CActionList::RefreshMinuteSpinner() {
  if (e.spinner) e.spinner->SetValue(e.spinner->GetValue(), true);
}

void CActionList::FreeEditor() {
  if (!e.built) return;
  delete e.delayBox;  // detached or under the root: out of the tree first
  e.delayBox = nullptr;
  if constexpr (BuildTraits::kGrey) {
    // The scroll buttons live outside the root (in the editor's parent while shown).
    for (int id : {kScrollUp, kScrollDown}) {
      delete e.buttons[id];
      e.buttons[id] = nullptr;
    }
  }
  delete e.root;
  // Bitmaps and texts go only after the root and the delay box, because the widgets in them still
  // point to these until then.
  for (CBitmap* image : e.images) delete image;
  for (CTextString* text : e.texts) delete text;
  // Back to the default values: built is false and each pointer is null, so a later Build starts
  // from nothing.
  e = Editor();
}

// --- Timer entries ---

void CActionList::SwitchTimerEntry() {
  CTimerAction* timer = EntryTimer();
  if (!timer) return;
  timer->SelectEntry(!timer->IsFirstSelected());
  e.list->m_timerEntryMode = timer->IsFirstSelected() ? 1 : 2;
  if (e.selWidget) SendSelect(e.selWidget, 0);
  e.selWidget = nullptr;
  // The refresh flag is needed because the editor is open already; without it ShowEditor would
  // refuse. It then fills days, minutes and the action row from the entry just selected.
  ShowEditor(e.list, e.parent, e.editable, true, 0);
}

bool CActionList::TimerEntryHasActions() const {
  if (m_timerEntryMode == 0 || m_actions.IsEmpty()) return false;
  auto* first = static_cast<CAction*>(m_actions.GetAt(m_actions.GetHeadPosition()));
  return first->GetKind() == kActionTimer && static_cast<CTimerAction*>(first)->GetSelectedAction() != nullptr;
}

bool CActionList::ClearTimerEntryActions() {
  if (m_timerEntryMode == 0 || m_actions.IsEmpty()) return false;
  auto* first = static_cast<CAction*>(m_actions.GetAt(m_actions.GetHeadPosition()));
  if (first->GetKind() != kActionTimer) return false;
  // Only the entry on view loses its action; days, minutes and the other entry are not touched
  // here.
  return static_cast<CTimerAction*>(first)->SetSelectedAction(nullptr);
}

bool CActionList::ToggleEntryDay(int day) {
  // Day i is bit i, in the order of kDayNames. With days 5 (MON and WED), toggling day 2 stores 1
  // and answers false, the new state of that day. False is also the answer when there is no timer
  // entry or the day is out of range.
  if (m_timerEntryMode == 0 || m_actions.IsEmpty() || day < 0 || day >= kDayButtons) return false;
  auto* first = static_cast<CAction*>(m_actions.GetAt(m_actions.GetHeadPosition()));
  if (first->GetKind() != kActionTimer) return false;
  auto* timer = static_cast<CTimerAction*>(first);
  auto days = static_cast<uint8_t>(timer->GetSelectedDays() ^ (1u << day));
  timer->SetSelectedDays(days);
  return (days >> day) & 1;
}

void CActionList::SetEntryMinutes(int minutes) {
  if (m_timerEntryMode == 0 || m_actions.IsEmpty()) return;
  auto* first = static_cast<CAction*>(m_actions.GetAt(m_actions.GetHeadPosition()));
  if (first->GetKind() == kActionTimer) static_cast<CTimerAction*>(first)->SetSelectedMinutes(static_cast<int16_t>(minutes));
}

// --- Rows ---

void CActionList::SetRowText(int slot, const CAction* action) {
  // Writes only the characters; ShowRow must follow to bring them to the screen. A null action
  // means the jump target of the edited list, not an empty row.
  if (slot < 0 || slot >= kEditorRows) return;
  e.rowChars[slot][0] = 0;
  if (!action) {
    uint32_t panel = e.list ? e.list->GetJumpPanel() : 0;
    if (panel == kJumpScrollDown) {
      AppendRow(slot, "GO: Scroll Down");
    } else if (panel == kJumpScrollUp) {
      AppendRow(slot, "GO: Scroll Up");
    } else if (panel == kJumpMouseMode) {
      AppendRow(slot, "GO: Mouse mode");
    } else {
      AppendRow(slot, "GO: ");
      AppendRow(slot, e.list ? e.list->GetJumpDeviceName() : nullptr);
      AppendRow(slot, " - ");
      AppendRow(slot, e.list ? e.list->GetJumpPanelName() : nullptr);
    }
    return;
  }
  switch (action->GetKind()) {
    case kActionAlias: {
      const auto* alias = static_cast<const CAliasAction*>(action);
      AppendRow(slot, alias->GetDeviceName());
      // An alias of a whole device shows just the device name. Others add the name of the target,
      // or a placeholder when that name is missing or empty.
      if (alias->GetAliasKind() != kEntryDeviceAlias) {
        AppendRow(slot, " - ");
        const CTextString* name = alias->GetTargetName();
        if (name && name->GetLength() > 0) {
          AppendRow(slot, name);
        } else {
          AppendRow(slot, "<no label>");
        }
      }
      break;
    }
    case kActionIRCode: {
      AppendRow(slot, "IR: ");
      char code[kCodeTextCapacity] = {};
      AppendIRCodeText(static_cast<const CIRCodeAction*>(action), code, kCodeTextCapacity);
      AppendRow(slot, code);
      break;
    }
    case kActionDelay: {
      // Tenths of a second, a remainder counting as a whole tenth.
      uint32_t ms = static_cast<const CDelayAction*>(action)->GetMilliseconds();
      // 1250 ms gives 1349 / 100 = 13 tenths and the row reads "Delay - 1.3 sec"; the 500 ms of a
      // new delay give 5 tenths, "0.5".
      uint32_t tenths = (ms + 99) / 100;
      char seconds[24];
      std::snprintf(seconds, sizeof seconds, "%d.%d", static_cast<int>(tenths / 10), static_cast<int>(tenths % 10));
      AppendRow(slot, "Delay");
      AppendRow(slot, " - ");
      AppendRow(slot, seconds);
      AppendRow(slot, " ");
      AppendRow(slot, "sec");
      break;
    }
    case kActionTimer:
      AppendRow(slot, "Timer");
      break;
    case kActionBeep:
      AppendRow(slot, "Beep");
      break;
    default:
      break;
  }
}

void CActionList::SelectRow(int row, bool touchSound) {
  if (!e.list) return;
  int previous = e.selRow;
  if (previous >= 0) LookRow(previous, false);
  e.heldPlus = e.heldMinus = false;
  int visible = std::min(EntryCount(), RowsPerView());
  // Touching the selected row again deselects it, and so does a row outside the list. Neither
  // makes a sound.
  if (row < 0 || row >= visible || row == previous) {
    e.selRow = -1;
    e.selIndex = -1;
    PlaceDelayBox();
    UpdateEditButtons();
    return;
  }
  if (touchSound) {
    IRuntimeSystem* system = GetRuntimeSystem();
    if (system) system->PlayTouchSound();
  }
  SelectIndex(e.topRow + row);
}

bool CActionList::ScrollRows(bool down, bool keepSelection) {
  if (!e.list) return false;
  int n = RowsPerView();
  // At either end nothing changes, the selection included, and the answer is false.
  if (down ? e.topRow >= EntryCount() - n : e.topRow <= 0) return false;
  int selected = e.selIndex >= 0 ? e.selIndex : -1;
  // With topRow 2 and entry 2 selected, scrolling down gives row -1, so 2 goes into reselect.
  // Scrolling up again finds selIndex at -1, takes 2 from reselect and selects it in row 0.
  // Without keepSelection an entry that leaves the view is simply dropped.
  if (keepSelection && selected < 0) selected = e.reselect;
  Deselect();
  e.topRow += down ? 1 : -1;
  FillRows();
  if (selected >= 0) {
    int row = selected - e.topRow;
    if (row >= 0 && row < std::min(EntryCount(), n)) {
      SelectIndex(selected);
      e.reselect = -1;
    } else if (keepSelection) {
      e.reselect = selected;  // out of view: selected again when it comes back
    }
  }
  UpdateEditButtons();
  UpdateScrollKeys();
  return true;
}

void CActionList::UpdateEditButtons() {
  if (!e.list || !e.editable || e.list->GetTimerEntryMode() != 0) return;
  // The jump row can be deleted but not moved, as it has no place among the actions. The last
  // action cannot move down for the same reason: only the jump row may follow it.
  bool action = e.selRow >= 0 && e.selIndex < ActionCount();
  SetActive(e.buttons[kMoveUp], action && e.selIndex > 0);
  SetActive(e.buttons[kMoveDown], action && e.selIndex < ActionCount() - 1);
  SetActive(e.buttons[kAddDelay], EntryCount() < kMaxEntries);
  SetActive(e.buttons[kDelete], e.selRow >= 0);
}

// --- Editing ---

void CActionList::MoveSelectedActionUp() {
  if (!e.list || e.selRow < 0 || e.selIndex <= 0 || e.selIndex >= ActionCount()) return;
  int index = e.selIndex;
  // The view scrolls first when the entry is in the top row, so that its new place is visible:
  // index 3 with topRow 3 becomes index 2 with topRow 2. The index was copied before, as
  // ScrollRows rewrites the selection.
  if (e.selRow == 0) ScrollRows(false, false);
  CItemList& actions = e.list->m_actions;
  ListPosition at = NodeAt(actions, index);
  // The neighbour's position must be fetched before the removal, while the indexes still count the
  // moved node. The action object itself is carried over, so the list's count does not change.
  ListPosition before = NodeAt(actions, index - 1);
  void* moved = actions.GetAt(at);
  actions.RemoveAt(at);
  actions.InsertBefore(before, moved);
  e.selIndex = index - 1;
  Redraw(true);
}

void CActionList::MoveSelectedActionDown() {
  if (!e.list || e.selRow < 0 || e.selIndex < 0 || e.selIndex >= ActionCount() - 1) return;
  int index = e.selIndex;
  // Mirrors the upward move: from the bottom row the view goes down by one first, so that Redraw
  // finds the entry in view at its new index.
  if (e.selRow == RowsPerView() - 1) ScrollRows(true, false);
  CItemList& actions = e.list->m_actions;
  ListPosition at = NodeAt(actions, index);
  ListPosition after = NodeAt(actions, index + 1);
  void* moved = actions.GetAt(at);
  actions.RemoveAt(at);
  actions.InsertAfter(after, moved);
  e.selIndex = index + 1;
  Redraw(true);
}

void CActionList::DeleteSelectedAction() {
  if (!e.list || e.selRow < 0) return;
  CActionList* list = e.list;
  int index = e.selIndex;
  if (index >= list->GetActionCount()) {
    list->SetJump(0, 0);  // the jump-target row
  } else {
    ListPosition at = NodeAt(list->m_actions, index);
    auto* action = static_cast<CAction*>(list->m_actions.GetAt(at));
    list->m_actions.RemoveAt(at);
    // The node is taken out of m_actions directly, so the entry count has to be lowered by hand.
    // The action is deleted after it has left the list.
    --list->m_count;
    delete action;
  }
  int count = list->GetCount();
  int n = RowsPerView();
  // Keeps the last page full: with six entries, five rows and topRow 1, a deletion leaves five
  // entries, and 1 > 0 moves the view back to 0.
  if (e.topRow > 0 && e.topRow > count - n) --e.topRow;
  // The selection stays on the same index, that is, on the entry that moved up. When the list
  // becomes empty the index is -1, and Redraw selects nothing.
  if (index >= count) index = count - 1;  // the last entry went: the row above
  e.selIndex = index;
  Redraw(true);
  if (count == 0) {
    IRuntimeController* controller = GetRuntimeController();
    if (controller) controller->SaveKeyLabels(true, false, true);
  }
}

void CActionList::StepSelectedDelay(bool up) {
  CAction* action = GetSelectedAction();
  if (!action || action->GetKind() != kActionDelay) return;
  auto* delay = static_cast<CDelayAction*>(action);
  uint32_t ms = delay->GetMilliseconds();
  if (up) {
    if (ms >= kLongestDelay) {
      // Dropping the hold at the limit ends the repeat: OnRepeatTimer has already started the
      // timer again, and its next expiry finds no flag and stops it.
      e.heldPlus = false;
      return;
    }
    delay->SetMilliseconds(ms + kDelayStep);
  } else {
    if (ms <= kShortestDelay) {
      e.heldMinus = false;
      return;
    }
    delay->SetMilliseconds(ms - kDelayStep);
  }
  ms = delay->GetMilliseconds();
  SetActive(e.buttons[kMinus], ms > kShortestDelay);
  SetActive(e.buttons[kPlus], ms < kLongestDelay);
  // Only this row's text is renewed. The row keeps its selected look and the delay box stays in
  // place, which a full Redraw would take down and build up again for each step.
  SetRowText(e.selRow, delay);
  ShowRow(e.selRow);
}

void CActionList::ShowAppended() {
  if (this != e.list) return;
  bool first = GetActionCount() == 1;
  e.topRow = std::max(0, GetCount() - RowsPerView());
  Deselect();
  FillRows();
  // Selects the last action and not the jump row beneath it. Five actions with a jump target in an
  // editable view give topRow 1, and index 4 is selected in row 3.
  SelectIndex(GetActionCount() - 1);
  UpdateEditButtons();
  UpdateScrollKeys();
  e.root->Invalidate();
  if (first) {
    IRuntimeController* controller = GetRuntimeController();
    if (controller) controller->SaveKeyLabels(false, false, true);
  }
}

// --- Events ---

void CActionList::OnRepeatTimer() {
  if (e.heldUp || e.heldDown) {
    ScrollRows(e.heldDown, true);
    // ScrollRows may have cleared the flag through UpdateScrollKeys on reaching the end, so it is
    // tested again before the timer goes on.
    if (e.heldUp || e.heldDown) {
      StartRepeat(kScrollRepeatMs);
    } else {
      StopRepeat();
    }
    return;
  }
  if (e.heldPlus || e.heldMinus) {
    if (e.repeatPeriod > kFastestRepeatMs) {
      // The waits run 500, 400, 320, 256, 204 and so on in whole milliseconds. From 12 the product
      // would be 9, and the lower bound holds it at 10.
      e.repeatPeriod = std::max<uint32_t>(kFastestRepeatMs, e.repeatPeriod * 4 / 5);
    }
    StartRepeat(e.repeatPeriod);
    StepSelectedDelay(e.heldPlus);
    return;
  }
  StopRepeat();
}

bool CActionList::HandleEditorEvent(CFirmwareEvent* event) {
  // The editor's widgets tell the player, the soft keys the edited list.
  if (!e.list || !event || (this != GetPlayer() && this != e.list)) return false;
  uint8_t kind = event->GetKind();
  if (kind == BuildTraits::kKindButton || kind == BuildTraits::kKindNavigation) {
    // While a list plays, button events are swallowed and reported as handled, so the list cannot
    // be edited or scrolled under the player.
    if (IsPlaying()) return true;
    auto* button = static_cast<CButtonEvent*>(event);
    CWidget* sender = button->GetSender();
    int id = sender ? static_cast<int>(sender->GetId()) : 0;
    // A release ends only the hold that belongs to its own kind of button, and the timer stops
    // with it. No other button acts on its release.
    if (button->GetValue() == 0) {
      if (id == kScrollUp || id == kScrollDown) e.heldUp = e.heldDown = false;
      if (id == kPlus || id == kMinus) e.heldPlus = e.heldMinus = false;
      if (id == kScrollUp || id == kScrollDown || id == kPlus || id == kMinus) StopRepeat();
      return true;
    }
    if (id >= kMoveUp && id < kFirstDay + kDayButtons) {
      CStateButton* control = e.buttons[id];
      // The press counts only if it comes from the very button kept under that id and that button
      // is active. Scroll ids skip this test: in the colour build they come from soft keys and
      // have no button here.
      if (!control || sender != control || control->GetState() != 1) return true;
    }
    IRuntimeSystem* system = GetRuntimeSystem();
    if (system) system->PlayTouchSound();
    switch (id) {
      case kScrollUp:
      case kScrollDown:
        e.heldUp = id == kScrollUp;
        e.heldDown = id == kScrollDown;
        ScrollRows(id == kScrollDown, true);
        StartRepeat(kScrollRepeatMs);
        break;
      case kMoveUp:
        MoveSelectedActionUp();
        break;
      case kMoveDown:
        MoveSelectedActionDown();
        break;
      case kAddDelay:
        if (e.list->GetCount() < kMaxEntries) e.list->AddAction(new CDelayAction(kNewDelayMs), false);
        break;
      case kDelete:
        DeleteSelectedAction();
        break;
      case kPlus:
      case kMinus:
        e.repeatPeriod = kFirstRepeatMs;
        StartRepeat(kFirstRepeatMs);
        StepSelectedDelay(id == kPlus);
        e.heldPlus = id == kPlus;
        e.heldMinus = id == kMinus;
        break;
      default:
        if (id >= kFirstDay && id < kFirstDay + kDayButtons) {
          int day = id - kFirstDay;
          bool set = e.list->ToggleEntryDay(day);
          if constexpr (BuildTraits::kGrey) {
            SetDayPictures(day, set, !set);
          } else {
            MarkDay(day, set);
          }
        }
        break;
    }
    return true;
  }
  if (kind == BuildTraits::kKindWidgetPen) {
    auto* pen = static_cast<CWidgetPenEvent*>(event);
    if (IsPlaying() || !e.editable || pen->GetState() != 1) return true;
    for (int row = 0; row < kEditorRows; ++row) {
      if (pen->GetSender() == e.rows[row] || pen->GetSender() == e.icons[row]) {
        SelectRow(row, true);
        break;
      }
    }
    return true;
  }
  if (kind == BuildTraits::kKindValue) {
    auto* value = static_cast<CValueEvent*>(event);
    // A value from another spinner is ignored but still counts as handled.
    if (value->GetSpinner() == e.spinner) e.list->SetEntryMinutes(e.spinner->GetValue());
    return true;
  }
  if (kind == BuildTraits::kKindSelect) {
    auto* select = static_cast<CSelectEvent*>(event);
    CWidget* previous = e.selWidget;
    // The old widget is always told that it lost the selection. Selecting the same widget again
    // therefore only deselects it, since it differs from previous is then false and no new one is
    // taken.
    e.selWidget = nullptr;
    if (previous) SendSelect(previous, 0);
    if (select->GetSelected() && select->GetTarget() && select->GetTarget() != previous) {
      e.selWidget = select->GetTarget();
      SendSelect(e.selWidget, 1);
    }
    if (!e.selWidget) {
      IRuntimeController* controller = GetRuntimeController();
      // The grey controller has only the two labels of keys 0 and 1 to give back.
      if (controller && BuildTraits::kGrey) controller->SaveKeyLabels(false, true, true);
      if (controller && !BuildTraits::kGrey) controller->SaveAllKeyLabels(false);
    }
    return true;
  }
  if (kind == BuildTraits::kKindKey) {
    // Without a selected widget the key is not handled here, and the false answer leaves it to the
    // caller.
    if (e.selWidget) return CFirmwareEvent::Forward(event, e.selWidget);
    return false;
  }
  return false;
}

// --- While a list plays ---

void CActionList::MarkPlayedRow(CActionList* list, bool start) {
  if (!e.list || list != e.list || e.list->GetTimerEntryMode() != 0) return;
  // A start shows the list from its first row with nothing marked. Each later call then marks one
  // entry more, so the first call after the start marks entry 0.
  if (start) {
    Deselect();
    e.topRow = 0;
    e.playMark = -1;
    FillRows();
    UpdateScrollKeys();
    return;
  }
  int index = e.playMark + 1;
  if (index >= EntryCount()) return;  // past the last entry the mark stays
  if (e.playMark >= 0) LookRow(e.playMark - e.topRow, false);
  // The view follows the mark by one row. With six rows, entry 6 raises topRow to 1 and is marked
  // in row 5. FillRows draws the rows unselected, so the new mark must be set after it.
  if (index - e.topRow >= RowsPerView()) {
    ++e.topRow;
    FillRows();
  }
  e.playMark = index;
  LookRow(index - e.topRow, true);
}

void CActionList::EndPlayMark(bool keep) {
  if (!e.list || e.playMark < 0) return;
  // At the end of a list the mark stays only on a jump-target row; a list without one is unmarked.
  bool hasJump = e.list->GetCount() > e.list->GetActionCount();
  if (!keep || !hasJump) {
    LookRow(e.playMark - e.topRow, false);
    e.playMark = -1;
  }
  UpdateScrollKeys();
}

}  // namespace kestro::firmware
