/*
 * Opens the property sheets for frames, buttons, device groups and the system, and moves values
 * between those objects and the pages. Each opener records the present values, fills the pages and
 * runs the sheet with an apply function that the Apply button reaches through CallbackOwner. OK
 * applies once more if a page is modified; another result puts the recorded values back, because
 * Apply may already have written to the object. RefPtr copies keep the original bitmaps and action
 * lists alive until then. The apply functions refer to the opener's locals, which works because
 * DoModal returns before those go away.
 */
#include "kestro/panel/sheets/open_sheets.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kestro/app/editor_core.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/app/kvf_document.h"
#include "kestro/app/text_format.h"
#include "kestro/common/cp1252.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/ref_counted.h"
#include "kestro/panel/sheets/colour_convert_dlg.h"
#include "kestro/panel/sheets/sheet_host.h"
#include "kestro/panel/sheets/sheets.h"
#include "kestro/resources/string_table.h"

namespace kestro::panel {
namespace {

// Calls `fn` when the sheet's Apply asks its owner.
class CallbackOwner : public ISheetOwner {
 public:
  explicit CallbackOwner(std::function<void()> fn) : fn_(std::move(fn)) {}
  void OnSheetApply() override { fn_(); }

 private:
  std::function<void()> fn_;
};

// Sheets().core has to be set before a sheet is opened, as it is dereferenced without a test.
app::EditorCore& Core() { return *Sheets().core; }
bool Developer() { return Core().settings().developer; }
// A list the pages edited becomes the object's list when it has actions; else the object keeps none.
CDovActionList* ListToStore(const CDovActionList& edited) { return edited.HasActions() ? edited.Clone() : nullptr; }

// The hard keys page's copies of a group's key lists and labels (empty lists and labels without a
// group), and what Cancel puts back. The group may be set later (the system sheet's home group that
// an Apply makes).
class KeyListsEdit {
 public:
  KeyListsEdit(CHardkeysProp& page, CDovDevice* group) : page_(page), group_(group) {
    page_.m_pDevice = group;
    page_.m_pPanel = nullptr;
    page_.m_pElement = nullptr;
    // The number of keys comes from the page's layout, so the layout has to be chosen before this
    // object is built.
    const int count = page_.Layout().keyCount;
    for (int k = 0; k < CDovDevice::kKeyCount; ++k) {
      const auto i = static_cast<size_t>(k);
      if (group) {
        originals_[i].Reset(group->GetKeyActionList(k));
        labels_[i] = group->GetStoredKeyLabel(k);
      }
      page_.m_strKeyLabels[i] = labels_[i];
      // Labels are kept for all kKeyCount keys, lists only for those in the layout. The remaining
      // copies_ stay null, which tells Apply to leave those lists alone.
      if (k >= count) continue;
      // The page edits a clone, so the group's list does not change before an Apply. A key without
      // a list gets an empty one to add actions to.
      copies_[i].Reset(originals_[i] ? originals_[i]->Clone() : new CDovActionList);
      // The page only borrows the pointer, so this object has to live as long as the page is in
      // use.
      page_.m_pKeyLists[i] = copies_[i].get();
    }
  }
  // Changes only where Apply and Restore write. The copies, originals and labels stay those taken
  // at construction.
  void SetGroup(CDovDevice* group) {
    group_ = group;
    page_.m_pDevice = group;
  }
  void Apply() {
    if (!group_) return;
    for (int k = 0; k < CDovDevice::kKeyCount; ++k) {
      const auto i = static_cast<size_t>(k);
      // ListToStore clones again, so edits made after an Apply stay out of the group until the
      // next one. A list emptied by the user is stored as null.
      if (copies_[i]) group_->SetKeyActionList(k, ListToStore(*copies_[i]));
      group_->SetKeyLabel(k, page_.m_strKeyLabels[i]);
    }
  }
  void Restore() {
    if (!group_) return;
    for (int k = 0; k < CDovDevice::kKeyCount; ++k) {
      const auto i = static_cast<size_t>(k);
      // The comparison is by pointer: a list that was not replaced is not set again. After an
      // Apply the group holds a clone, so the original goes back.
      if (group_->GetKeyActionList(k) != originals_[i].get()) group_->SetKeyActionList(k, originals_[i].get());
      group_->SetKeyLabel(k, labels_[i]);
    }
  }

 private:
  CHardkeysProp& page_;
  CDovDevice* group_;
  std::array<RefPtr<CDovActionList>, CDovDevice::kKeyCount> originals_, copies_;
  std::array<std::string, CDovDevice::kKeyCount> labels_;
};

// The panel that holds `item` (through its frames), or nullptr.
CDovPanel* PanelOf(const CDovItem* item) {
  // Starts at the parent, so the item itself is not considered even if it is a panel.
  for (CDovFrame* f = item ? item->GetParent() : nullptr; f; f = f->GetParent())
    if (f->IsPanel()) return static_cast<CDovPanel*>(f);
  return nullptr;
}

const DeviceModelInfo& Row() { return Core().model().table().GetModels()[Core().CurrentModelRow()]; }

wxString Caption(unsigned withName, unsigned without, const std::string& label) {
  // Passing 0 for `without` means there is no separate caption for an unnamed object; the template
  // is then filled with an empty name.
  if (label.empty() && without) return app::WxText(StringText(without));
  return app::WxText(app::ReplaceAll(StringText(withName), "%1", Cp1252ToUtf8(label)));
}

// Elements keep palette indices (grey levels on grey models), as the colour page does: the page's
// values go into the element as they are.
int Index(uint32_t entry) { return static_cast<int>(entry); }

// A chosen fill colour sets the fill and both edges (colours 0-2), a chosen text colour colour 3.
// Colours the page leaves as they were stay untouched, so an element whose edges differ from its
// fill keeps them through an Apply of another page.
template <typename Get, typename Set>
void ApplyColours(int fill, int text, Get get, Set set) {
  // Compares with what the object holds now, not with what it held when the sheet opened, so a
  // second Apply with the same choice writes nothing. With a fill of 5 and edges of 7 and 3, a
  // page value of 5 leaves all three, while 6 sets all three to 6.
  if (static_cast<uint32_t>(fill) != get(kColourFill))
    for (int k = kColourFill; k <= kColourDark; ++k) set(k, static_cast<uint32_t>(fill));
  if (static_cast<uint32_t>(text) != get(kColourText)) set(kColourText, static_cast<uint32_t>(text));
}

void MarkModified(app::KVFDocument* document) {
  if (document) document->MarkModified(true);
}

// The position and size part of the general page, for an element in its parent frame.
void FillGeneral(CGeneralProp& page, CDovItem* element, CDovFrame* parentFrame, int slot) {
  page.m_nWidth = element->GetWidth();
  page.m_nHeight = element->GetHeight();
  // An element without a parent frame, or with a negative slot, has no position to show, and the
  // page keeps the values it had.
  if (parentFrame && slot >= 0) {
    page.m_nX = parentFrame->GetChildX(slot);
    page.m_nY = parentFrame->GetChildY(slot);
  }
}

void ApplyGeneral(CGeneralProp& page, CDovItem* element, CDovFrame* parentFrame, int slot, bool hasBitmap) {
  if (parentFrame && slot >= 0) parentFrame->SetChildPos(slot, page.m_nX, page.m_nY);
  // With a bitmap the page's size is ignored.
  if (!hasBitmap) element->SetSize(page.m_nWidth, page.m_nHeight);
}

// Why a frame may not take width x height ("" when it may): the rule of the model (what it holds
// stays inside it), with the children it would cut by name and the smallest size that holds them.
std::string FrameSizeRefusal(const CDovFrame* frame, int32_t width, int32_t height) {
  const std::vector<int> cut = frame->ChildrenCutBy(width, height);
  if (cut.empty()) return std::string();
  constexpr size_t kNamed = 5;
  std::string names;
  for (size_t i = 0; i < cut.size() && i < kNamed; ++i) {
    const CDovItem* child = frame->GetChild(cut[i]);
    const bool button = child->GetKind() == kItemButton;
    // Children are either buttons or frames here: whatever is not a button is read as a frame.
    const std::string label = button ? static_cast<const CDovButton*>(child)->GetLabel()
                                     : static_cast<const CDovFrame*>(child)->GetLabel();
    const std::string name =
        label.empty() ? std::string(button ? "an unnamed button" : "an unnamed frame") : "\"" + Cp1252ToUtf8(label) + "\"";
    // Judged against the full count, not the named ones. Three cut children read as A, B and C.
    // With seven, the five named ones are joined by commas and "and 2 more" ends the list.
    const bool last = i + 1 == cut.size();
    names += (i == 0 ? "" : last ? " and " : ", ") + name;
  }
  if (cut.size() > kNamed) names += " and " + std::to_string(cut.size() - kNamed) + " more";
  int32_t w = 0, h = 0;
  // Computed only for the message, so the user learns which size would be accepted.
  frame->SmallestSizeHoldingChildren(&w, &h);
  return "At " + std::to_string(width) + " x " + std::to_string(height) + " pixels the frame would leave " + names +
         " outside it. A frame keeps a size that holds what it holds: at least " + std::to_string(w) + " x " +
         std::to_string(h) + " pixels.";
}

}  // namespace

int OpenFrameSheet(wxWindow* parent, app::KVFDocument* document, CDovFrame* frame, CDovFrame* parentFrame, int slot,
                   const SheetApplied& applied) {
  CPNLProp sheet(parent, Caption(57359, 57355, frame->GetLabel()));
  // The values to put back after Cancel.
  const int32_t x = parentFrame && slot >= 0 ? parentFrame->GetChildX(slot) : 0;
  // Without a place in a parent the position is recorded as 0 and not written back, since the
  // restore makes the same test.
  const int32_t y = parentFrame && slot >= 0 ? parentFrame->GetChildY(slot) : 0;
  const int32_t width = frame->GetWidth(), height = frame->GetHeight();
  std::array<uint32_t, 4> colours{};
  for (int i = 0; i < 4; ++i) colours[static_cast<size_t>(i)] = frame->GetColour(i);
  // Holds a reference, so the bitmap survives being replaced by an Apply and can be put back.
  const RefPtr<CDovBitmap> background(frame->GetBackground());
  const std::string label = frame->GetLabel();
  const int32_t font = frame->GetFont();

  CGeneralProp& general = sheet.m_generalPage;
  general.m_strName = label;
  general.m_nFont = font;
  general.m_bHideId = true;
  FillGeneral(general, frame, parentFrame, slot);
  // The size can be edited only while no background determines it.
  general.m_bSizeEnabled = frame->GetBackground() == nullptr;
  // Neither a new size nor a new background (which limits the size to its own) may leave out what the
  // frame holds.
  general.m_checkSize = [frame](int w, int h) { return FrameSizeRefusal(frame, w, h); };
  sheet.m_iconsPage.m_checkBitmapSize = [frame](int w, int h) {
    // A background can make the frame smaller but not larger, so the smaller value counts in each
    // direction. A 150 x 120 bitmap for a 200 x 100 frame is checked as 150 x 100.
    return FrameSizeRefusal(frame, std::min<int32_t>(frame->GetWidth(), w), std::min<int32_t>(frame->GetHeight(), h));
  };
  // Passed as a plain pointer; the icons page takes its own reference when it is initialised.
  sheet.m_iconsPage.m_pBitmap[0] = frame->GetBackground();
  sheet.m_colorPage.m_bFrameMode = true;
  sheet.m_colorPage.m_nFrameBackIndex = Index(colours[0]);
  sheet.m_colorPage.m_nFrameTextIndex = Index(colours[3]);

  auto apply = [&]() {
    ApplyColours(
        sheet.m_colorPage.m_nFrameBackIndex, sheet.m_colorPage.m_nFrameTextIndex,
        [frame](int k) { return frame->GetColour(k); }, [frame](int k, uint32_t v) { frame->SetColour(k, v); });
    // Set before the general values, because ApplyGeneral has to know whether the frame has a
    // background now, after this change.
    frame->SetBackground(sheet.m_iconsPage.m_pBitmap[0]);
    ApplyGeneral(general, frame, parentFrame, slot, frame->GetBackground() != nullptr);
    // Worked out again so that the size field is right if the sheet stays open after an Apply.
    general.m_bSizeEnabled = frame->GetBackground() == nullptr;
    frame->SetLabel(general.m_strName);
    frame->SetFont(general.m_nFont);
    sheet.SetTitle(Caption(57359, 57355, frame->GetLabel()));
    if (applied) applied();
  };
  CallbackOwner owner(apply);
  sheet.m_pOwnerView = &owner;
  const int result = sheet.DoModal();
  if (result == wxID_OK) {
    // OK on an untouched sheet changes neither the frame nor the document's modified mark.
    if (sheet.IsAnyPageModified()) {
      apply();
      MarkModified(document);
    }
  } else {
    if (parentFrame && slot >= 0) parentFrame->SetChildPos(slot, x, y);
    for (int i = 0; i < 4; ++i) frame->SetColour(i, colours[static_cast<size_t>(i)]);
    // The background goes back before the size, since a background can limit the size and the
    // recorded size has to be the last word.
    if (frame->GetBackground() != background.get()) frame->SetBackground(background.get());
    frame->SetSize(width, height);
    frame->SetLabel(label);
    frame->SetFont(font);
  }
  return result;
}

int OpenButtonSheet(wxWindow* parent, app::KVFDocument* document, CDovButton* button, CDovFrame* parentFrame, int slot,
                    const SheetApplied& applied) {
  CBTNProp sheet(parent, Caption(57361, 57356, button->GetLabel()));
  const int32_t x = parentFrame && slot >= 0 ? parentFrame->GetChildX(slot) : 0;
  const int32_t y = parentFrame && slot >= 0 ? parentFrame->GetChildY(slot) : 0;
  const int32_t width = button->GetWidth(), height = button->GetHeight();
  // Indexed as GetColour takes them, with the four colours last. Bitmaps use one flat index, 2 * a
  // + s, so a = 1 and s = 0 is entry 2.
  uint32_t colours[2][2][4];
  std::array<RefPtr<CDovBitmap>, 4> bitmaps;
  for (int a = 0; a < 2; ++a)
    for (int s = 0; s < 2; ++s) {
      for (int k = 0; k < 4; ++k) colours[a][s][k] = button->GetColour(a, s, k);
      bitmaps[static_cast<size_t>(2 * a + s)].Reset(button->GetBitmap(a, s));
    }
  const std::string label = button->GetLabel(), id = button->GetId();
  const int32_t font = button->GetFont();
  // Asks the button itself at each call, so the answer changes once an Apply has stored other
  // bitmaps. The loop undoes the flat index: k = 2 gives a = 1 and s = 0.
  auto hasBitmap = [button]() {
    for (int k = 0; k < 4; ++k)
      if (button->GetBitmap(k >> 1, k & 1)) return true;
    return false;
  };

  CGeneralProp& general = sheet.m_generalPage;
  general.m_strName = label;
  general.m_strId = id;
  general.m_nFont = font;
  FillGeneral(general, button, parentFrame, slot);
  general.m_bSizeEnabled = !hasBitmap();
  for (int a = 0; a < 2; ++a)
    for (int s = 0; s < 2; ++s) {
      // The page shows only colour 0 as the fill and colour 3 as the text; colours 1 and 2 are
      // recorded for Cancel and follow the fill in ApplyColours.
      sheet.m_colorPage.m_nBackIndex[a][s] = Index(colours[a][s][0]);
      sheet.m_colorPage.m_nTextIndex[a][s] = Index(colours[a][s][3]);
      sheet.m_iconsPage.m_pBitmap[static_cast<size_t>(2 * a + s)] = button->GetBitmap(a, s);
    }

  // The action page edits a copy; Apply and OK give the button a copy of it, Cancel its own back.
  const RefPtr<CDovActionList> actions(button->GetActionList());
  // A button without a list still gets an empty one to edit, so the page has a list to work on in
  // either case.
  const RefPtr<CDovActionList> editedActions(actions ? actions->Clone() : new CDovActionList);
  sheet.m_actionPage.m_pActionList = editedActions.get();
  sheet.m_actionPage.m_nKey = 0;
  sheet.m_actionPage.m_pDevice = nullptr;
  sheet.m_actionPage.m_pPanel = PanelOf(button);
  sheet.m_actionPage.m_pElement = button;

  auto apply = [&]() {
    // A button that had no list gets one only when actions were added. One that had a list
    // receives the copy even if it is now empty, unlike device groups, where ListToStore turns an
    // empty list into none.
    if (actions || editedActions->HasActions()) button->SetActionList(editedActions->Clone());
    if (parentFrame && slot >= 0) parentFrame->SetChildPos(slot, general.m_nX, general.m_nY);
    // Runs before the bitmaps are stored below, so the test is about those the button had until
    // now.
    if (!hasBitmap()) button->SetSize(general.m_nWidth, general.m_nHeight);
    for (int a = 0; a < 2; ++a)
      for (int s = 0; s < 2; ++s)
        ApplyColours(
            sheet.m_colorPage.m_nBackIndex[a][s], sheet.m_colorPage.m_nTextIndex[a][s],
            [button, a, s](int k) { return button->GetColour(a, s, k); },
            [button, a, s](int k, uint32_t v) { button->SetColour(a, s, k, v); });
    for (int k = 0; k < 4; ++k) button->SetBitmap(k >> 1, k & 1, sheet.m_iconsPage.m_pBitmap[static_cast<size_t>(k)]);
    // Follows the bitmap loop, because the answer depends on what that loop stored.
    general.m_bSizeEnabled = !hasBitmap();
    button->SetLabel(general.m_strName);
    // The id is written back only with the developer setting on; otherwise an edit on the page has
    // no effect on it.
    if (Developer()) button->SetId(general.m_strId);
    button->SetFont(general.m_nFont);
    sheet.SetTitle(Caption(57361, 57356, button->GetLabel()));
    if (applied) applied();
  };
  CallbackOwner owner(apply);
  sheet.m_pOwner = &owner;
  const int result = sheet.DoModal();
  if (result == wxID_OK) {
    if (sheet.IsAnyPageModified()) {
      apply();
      MarkModified(document);
    }
  } else {
    if (parentFrame && slot >= 0) parentFrame->SetChildPos(slot, x, y);
    for (int a = 0; a < 2; ++a)
      for (int s = 0; s < 2; ++s) {
        for (int k = 0; k < 4; ++k) button->SetColour(a, s, k, colours[a][s][k]);
        CDovBitmap* kept = bitmaps[static_cast<size_t>(2 * a + s)].get();
        // Only bitmaps that an Apply replaced are set again, and `kept` may be null for a state
        // that had none.
        if (button->GetBitmap(a, s) != kept) button->SetBitmap(a, s, kept);
      }
    // `actions` may be null, which takes away a list that an Apply gave to a button that had none.
    if (button->GetActionList() != actions.get()) button->SetActionList(actions.get());
    // Comes after the bitmaps are back, so that the recorded size is what remains.
    button->SetSize(width, height);
    button->SetLabel(label);
    button->SetId(id);
    button->SetFont(font);
  }
  return result;
}

int OpenDeviceSheet(wxWindow* parent, app::KVFDocument& document, CDovDevice* group, bool macroGroup,
                    const SheetApplied& applied) {
  // The 0 says that an unnamed group has no caption of its own.
  CDeviceProp sheet(parent, Caption(macroGroup ? 57390 : 57347, 0, group->GetName()), macroGroup);
  const bool rf = Row().hasRF;
  // The RF setting belongs to the group but the channel to the document, so Cancel has to restore
  // both objects.
  const uint8_t rfSetting = group->GetRFSetting(), channel = document.m_bExtraFlag;
  sheet.m_rfPage.m_nId = rfSetting;
  sheet.m_rfPage.m_nChannel = channel;
  const RefPtr<CDovActionList> actions(group->GetActionList());
  const RefPtr<CDovActionList> editedActions(actions ? actions->Clone() : new CDovActionList);
  sheet.m_actionPage.m_pActionList = editedActions.get();
  sheet.m_actionPage.m_nKey = -1;
  sheet.m_actionPage.m_pDevice = group;
  sheet.m_actionPage.m_pPanel = nullptr;
  sheet.m_actionPage.m_pElement = nullptr;
  sheet.m_actionPage.m_bMacroGroup = macroGroup;
  // Built after the sheet, whose hard keys page supplies the layout, and before DoModal, so that
  // the page finds its lists when it is initialised.
  KeyListsEdit keys(sheet.m_hardkeysPage, group);
  auto apply = [&]() {
    group->SetActionList(ListToStore(*editedActions));
    keys.Apply();
    // On models without RF the page's values are not written, and the stored ones stay as they
    // are.
    if (rf) {
      group->SetRFSetting(static_cast<uint8_t>(sheet.m_rfPage.m_nId));
      document.m_bExtraFlag = static_cast<uint8_t>(sheet.m_rfPage.m_nChannel);
    }
    // The mark is set with each Apply, and it is not taken back by a later Cancel.
    document.MarkModified(true);
    if (applied) applied();
  };
  CallbackOwner owner(apply);
  sheet.m_pOwner = &owner;
  const int result = sheet.DoModal();
  if (result == wxID_OK) {
    if (sheet.IsAnyPageModified()) apply();
  } else {
    // By pointer again: if no Apply stored a new list, the group still has the original and is
    // left alone.
    if (group->GetActionList() != actions.get()) group->SetActionList(actions.get());
    keys.Restore();
    if (rf) {
      group->SetRFSetting(rfSetting);
      document.m_bExtraFlag = channel;
    }
  }
  return result;
}

int OpenSystemSheet(wxWindow* parent, app::KVFDocument& document, const SheetApplied& applied) {
  const wxString caption = app::WxText(StringText(57391));
  CSystemProp sheet(parent, caption);
  const DeviceModelInfo& row = Row();
  // A reference to the document's own list, so groups added by makeHomeGroup show up in it at
  // once. The loop there ends because home.size() grows with each new group.
  const std::vector<CDovDevice*>& home = document.Section(0);
  // The sheet's object. Without one the sheet shows the defaults and Apply makes it.
  CDovDevice* const first = document.FirstHomeGroup();
  auto homeGroup = [&](size_t i) { return i < home.size() ? home[i] : nullptr; };
  // Home groups that an Apply made ("HOME", "SCROLL UP", "SCROLL DOWN"); a Cancel takes them out again.
  std::vector<CDovDevice*> made;
  // Makes the missing groups up to index i. Asking for 2 in an empty section creates 0, 1 and 2 in
  // order, each with its name. Groups that exist are returned as they are, so repeated Applies add
  // no duplicates.
  auto makeHomeGroup = [&](size_t i) {
    static constexpr unsigned kNames[3] = {32820, 32875, 32874};
    while (home.size() <= i) {
      const size_t next = home.size();
      CDovDevice* group = document.NewDevice(0);
      // If no group can be made the loop ends, homeGroup then returns null, and the callers skip
      // that group.
      if (!group) break;
      group->SetName(StringText(kNames[std::min<size_t>(next, 2)]));
      made.push_back(group);
    }
    return homeGroup(i);
  };

  // The icons page refuses a loaded bitmap that does not meet this required size.
  sheet.m_homeIconPage.m_nRequiredWidth = 40;
  sheet.m_homeIconPage.m_nRequiredHeight = 24;
  if (row.hasScrollArrows) {
    sheet.m_scrollPage.m_nRequiredWidth = 39;
    sheet.m_scrollPage.m_nRequiredHeight = 24;
  }
  // Icons 0 and 1 of the first three home groups, kept for Cancel.
  std::array<std::array<RefPtr<CDovBitmap>, 2>, 3> icons;
  // Groups that do not exist yet leave their entries null. The references keep the old icons alive
  // while an Apply replaces them.
  for (size_t g = 0; g < 3; ++g)
    if (CDovDevice* d = homeGroup(g))
      for (int i = 0; i < 2; ++i) icons[g][static_cast<size_t>(i)].Reset(d->GetIcon(i));
  if (first) {
    sheet.m_homeIconPage.m_pBitmap[0] = first->GetIcon(0);
    sheet.m_homeIconPage.m_pBitmap[1] = first->GetIcon(1);
  }
  // The page's four slots hold two icons for each group: group 1 fills slots 0 and 1, group 2
  // fills slots 2 and 3.
  if (row.hasScrollArrows)
    for (size_t g = 1; g < 3; ++g)
      if (CDovDevice* d = homeGroup(g))
        for (int i = 0; i < 2; ++i) sheet.m_scrollPage.m_pBitmap[2 * (g - 1) + static_cast<size_t>(i)] = d->GetIcon(i);

  const bool factory = document.m_bFactoryDefault, writeProtected = document.m_bWriteProtected,
             homeProtected = document.m_bHomeWriteProtected;
  const std::string version = document.m_strVersion;
  sheet.m_sysPage.m_bFactoryDefault = factory;
  sheet.m_sysPage.m_bWriteProtected = writeProtected;
  sheet.m_sysPage.m_bHomeWriteProtected = homeProtected;
  sheet.m_sysPage.m_strVersion = version;
  // Without a home group the RF setting shown is 0.
  const uint8_t channel = document.m_bExtraFlag, rfSetting = first ? first->GetRFSetting() : 0;
  sheet.m_rfPage.m_nChannel = channel;
  sheet.m_rfPage.m_nId = rfSetting;

  KeyListsEdit keys(sheet.m_hardkeysPage, first);
  auto apply = [&]() {
    CDovDevice* target = makeHomeGroup(0);
    // Nothing at all is stored without a home group, and the document is not marked as modified.
    if (!target) return;
    // The key lists may have been set up without a group, and their Apply does nothing until they
    // have one.
    keys.SetGroup(target);
    keys.Apply();
    target->SetIcon(0, sheet.m_homeIconPage.m_pBitmap[0]);
    // The page holds numbers here; only 1 counts as set.
    document.m_bFactoryDefault = sheet.m_sysPage.m_bFactoryDefault == 1;
    document.m_bWriteProtected = sheet.m_sysPage.m_bWriteProtected == 1;
    document.m_bHomeWriteProtected = sheet.m_sysPage.m_bHomeWriteProtected == 1;
    if (row.hasRF) {
      document.m_bExtraFlag = static_cast<uint8_t>(sheet.m_rfPage.m_nChannel);
      target->SetRFSetting(static_cast<uint8_t>(sheet.m_rfPage.m_nId));
    }
    document.m_strVersion = sheet.m_sysPage.m_strVersion;
    if (row.hasScrollArrows) {
      for (size_t g = 1; g < 3; ++g) {
        CDovDevice* d = makeHomeGroup(g);
        // A group that could not be made is passed over, and the rest of the Apply goes on.
        if (!d) continue;
        d->SetIcon(0, sheet.m_scrollPage.m_pBitmap[2 * (g - 1)]);
        d->SetIcon(1, sheet.m_scrollPage.m_pBitmap[2 * (g - 1) + 1]);
      }
    }
    document.MarkModified(true);
    if (applied) applied();
  };
  CallbackOwner owner(apply);
  sheet.m_pOwnerView = &owner;
  const int result = sheet.DoModal();
  if (result == wxID_OK) {
    if (sheet.IsAnyPageModified()) apply();
  } else {
    // The groups an Apply made go again (the key lists with the home group it made); the others get
    // back what they had.
    keys.SetGroup(first);
    // Taken out from the newest to the oldest, the reverse of how they were added. The key lists
    // were pointed back at `first` above, so they no longer refer to a group that goes away here.
    for (auto it = made.rbegin(); it != made.rend(); ++it) document.RemoveItem(0, *it);
    // Runs after the removal, so homeGroup finds only groups that existed when the icons were
    // recorded, and index g means the same group in both.
    for (size_t g = 0; g < 3; ++g)
      if (CDovDevice* d = homeGroup(g))
        for (int i = 0; i < 2; ++i)
          if (d->GetIcon(i) != icons[g][static_cast<size_t>(i)].get()) d->SetIcon(i, icons[g][static_cast<size_t>(i)].get());
    document.m_bFactoryDefault = factory;
    document.m_bWriteProtected = writeProtected;
    document.m_bHomeWriteProtected = homeProtected;
    document.m_strVersion = version;
    // Does nothing when there was no home group at the start, since the group holding the applied
    // lists has been removed.
    keys.Restore();
    if (row.hasRF) {
      document.m_bExtraFlag = channel;
      // A home group made by an Apply is gone by now, so only an original one has a setting to
      // restore.
      if (first) first->SetRFSetting(rfSetting);
    }
  }
  return result;
}

void InstallColourConversionDialog(app::EditorCore& core) {
  // The function is stored in the core and captures it by reference, so the core must stay at the
  // same address while the dialog can be called up.
  core.greyConversionDialog = [&core]() {
    CColorConvertDlg dlg(nullptr);
    // Each of the four greys takes the palette colour at its chosen index. Leaving the dialog in
    // another way keeps the present greys.
    if (dlg.DoModal() == wxID_OK)
      for (size_t i = 0; i < 4; ++i) core.palette().greyColours[i] = core.GetPaletteColor(dlg.m_nIndex[i]);
  };
}

}  // namespace kestro::panel
