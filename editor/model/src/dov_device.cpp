/*
 * Models a device as a named, ordered group of panels, with two icons, an action list of its own,
 * and a list and label for each key. Setters that change the name or a flag go through Rebuild,
 * which renews the display name and then the panels' captions. Panels, icons and lists are held by
 * reference count, while a panel points back to its group without owning it. GetNextPanel walks
 * the panels with a stored cursor that RemovePanel keeps in step.
 */
#include "kestro/model/dov_device.h"

#include <algorithm>

#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/model_context.h"

namespace kestro {
namespace {

// Replaces a held reference: the new one is taken before the old one goes, so giving an owner the
// object it already holds is safe.
template <class T>
void Replace(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

}  // namespace

CDovDevice::CDovDevice(int) {}

CDovDevice::~CDovDevice() {
  for (CDovPanel* p : panels_) {
    // A panel may have been added to another group since, and that group's back pointer must
    // survive.
    if (p->GetGroup() == this) p->SetGroup(nullptr);
    p->Release();
  }
  for (CDovBitmap* icon : icons_)
    if (icon) icon->Release();
  if (list_) list_->Release();
  for (CDovActionList* l : keyLists_)
    if (l) l->Release();
}

// The context may supply the display name; otherwise markers wrap the plain name. A read-only
// template that is also a timer group, named TV, becomes *(<TV>).
void CDovDevice::Rebuild() {
  if (!ModelContext().DecorateGroupName(*this, &displayName_)) {
    std::string prefix, suffix;
    if (readOnly_) prefix += "*";
    if (separator_) prefix += "-";
    if (needsProgramming_) prefix += "+";
    if (template_) {
      prefix += "(";
      suffix = ")";
    }
    if (timerGroup_) {
      prefix += "<";
      // Put in front of the earlier suffix so the brackets close in reverse order of opening.
      suffix = ">" + suffix;
    }
    displayName_ = prefix + name_ + suffix;
  }
  // Setting the unchanged name makes each panel rebuild its caption, which contains the group
  // name.
  for (CDovPanel* p : panels_) p->SetName(p->GetName());
}

void CDovDevice::SetName(const std::string& name) {
  name_ = name;
  Rebuild();
}

void CDovDevice::SetTemplate(bool on) {
  template_ = on;
  Rebuild();
}

void CDovDevice::SetSeparator(bool on) {
  separator_ = on;
  Rebuild();
}

void CDovDevice::SetReadOnly(bool on) {
  readOnly_ = on;
  Rebuild();
}

void CDovDevice::SetNeedsProgramming(bool on) {
  needsProgramming_ = on;
  Rebuild();
}

void CDovDevice::SetTimerGroup(bool on) {
  timerGroup_ = on;
  Rebuild();
}

// At the end this returns null and leaves the cursor where it is.
CDovPanel* CDovDevice::GetNextPanel() {
  if (position_ >= panels_.size()) return nullptr;
  return panels_[position_++];
}

ptrdiff_t CDovDevice::IndexOf(const CDovPanel* panel) const {
  if (!panel) return -1;
  auto it = std::find(panels_.begin(), panels_.end(), panel);
  return it == panels_.end() ? -1 : it - panels_.begin();
}

void CDovDevice::MarkModified() {
  if (IConfigurationScope* scope = ConfigurationScope()) scope->MarkModified();
}

// A null or unknown `before` appends the panel. The group is set without telling any previous
// group.
void CDovDevice::AddPanel(CDovPanel* panel, CDovPanel* before, bool markModified) {
  if (!panel) return;
  panel->AddRef();
  panel->SetGroup(this);
  const ptrdiff_t at = IndexOf(before);
  panels_.insert(at < 0 ? panels_.end() : panels_.begin() + at, panel);
  if (markModified) MarkModified();
}

void CDovDevice::MovePanel(CDovPanel* panel, CDovPanel* before) {
  const ptrdiff_t from = IndexOf(panel);
  if (from < 0) return;
  if (panel != before) {
    panels_.erase(panels_.begin() + from);
    // Looked up after the erase, which shifts later panels down. Moving A before D in A B C D
    // finds D at 2 and gives B C A D.
    const ptrdiff_t at = IndexOf(before);
    panels_.insert(at < 0 ? panels_.end() : panels_.begin() + at, panel);
  }
  MarkModified();
}

void CDovDevice::RemovePanel(CDovPanel* panel) {
  const ptrdiff_t at = IndexOf(panel);
  if (at < 0) return;
  panels_.erase(panels_.begin() + at);
  // Panels behind the removed one move down by one, so a cursor past it must follow. With the
  // cursor at 2 and panel 0 removed it becomes 1, still pointing at the same next panel.
  if (static_cast<size_t>(at) < position_) --position_;
  // Done before Release, which may destroy the panel.
  if (panel->GetGroup() == this) panel->SetGroup(nullptr);
  panel->Release();
  MarkModified();
}

bool CDovDevice::ContainsPanel(const CDovPanel* panel) const { return IndexOf(panel) >= 0; }

void CDovDevice::SetIcon(int i, CDovBitmap* bitmap) { Replace(icons_[i & 1], bitmap); }

void CDovDevice::SetActionList(CDovActionList* list) { Replace(list_, list); }

CDovActionList* CDovDevice::GetKeyActionList(int i) const {
  return i >= 0 && i < kKeyCount ? keyLists_[i] : nullptr;
}

void CDovDevice::SetKeyActionList(int i, CDovActionList* list) {
  if (i >= 0 && i < kKeyCount) Replace(keyLists_[i], list);
}

std::string CDovDevice::GetKeyLabel(int i) const {
  if (i < 0 || i >= kKeyCount) return std::string();
  if (!keyLabels_[i].empty()) return keyLabels_[i];
  return ModelContext().HardKeyName(i);
}

const std::string& CDovDevice::GetStoredKeyLabel(int i) const {
  // Gives an out-of-range index something lasting to refer to, as the method returns a reference.
  static const std::string kEmpty;
  return i >= 0 && i < kKeyCount ? keyLabels_[i] : kEmpty;
}

void CDovDevice::SetKeyLabel(int i, const std::string& label) {
  if (i >= 0 && i < kKeyCount) keyLabels_[i] = label;
}

CDovDevice* CDovDevice::Clone() const {
  auto* copy = new CDovDevice();
  copy->template_ = template_;
  copy->separator_ = separator_;
  copy->readOnly_ = readOnly_;
  copy->needsProgramming_ = needsProgramming_;
  copy->timerGroup_ = timerGroup_;
  // Set after the flags, so one Rebuild covers them all, and before the panels are added, so their
  // captions get the right group name.
  copy->SetName(name_);

  // Jumps are remapped in a second pass, because a panel may jump to one that comes later and the
  // map must be complete first.
  PanelMap map;
  for (const CDovPanel* p : panels_) {
    auto* panelCopy = static_cast<CDovPanel*>(p->Clone());
    copy->AddPanel(panelCopy, nullptr, false);
    map[p] = panelCopy;
  }
  for (CDovPanel* p : copy->panels_) p->RemapJumps(map);

  copy->SetIcon(0, icons_[0]);
  copy->SetIcon(1, icons_[1]);

  // Jumps are remapped in the copies only: the source's lists keep leading to its own panels.
  auto cloneList = [&map](const CDovActionList* list) {
    CDovActionList* c = list->Clone();
    c->RemapJumps(map);
    return c;
  };
  if (list_) copy->SetActionList(cloneList(list_));
  for (int i = 0; i < kKeyCount; ++i) {
    if (keyLists_[i]) copy->SetKeyActionList(i, cloneList(keyLists_[i]));
  }
  copy->keyLabels_ = keyLabels_;
  copy->rfSetting_ = rfSetting_;
  copy->extraWord_ = extraWord_;
  return copy;
}

}  // namespace kestro
