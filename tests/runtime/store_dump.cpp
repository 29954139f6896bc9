/*
 * Turns a whole store into text, so that tests can compare its content before and after an edit or
 * a reload. The dump walks the three sections in order and writes each device with its labels,
 * action lists and panels, going down through nested frames to the buttons. Devices, panels and
 * targets appear by name and not by record offset, so moved records read the same. Lists and
 * panels read from the store are released once they are written.
 */
#include "runtime/store_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/rt_device.h"
#include "runtime/runtime_support.h"

namespace kestro::test {

namespace fw = kestro::firmware;

namespace dump {

// A const at namespace scope is local to its file unless declared extern first; this declaration
// gives the array external linkage.
extern const int kLabelKeys[4];
const int kLabelKeys[4] = {0, 1, 7, 8};

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string Text(const fw::CTextString* t) {
  // Missing, wide and empty texts all read as an empty string, so the dump does not tell them
  // apart.
  if (!t || t->IsWide() || !t->GetNarrowText()) return "";
  return std::string(t->GetNarrowText(), static_cast<size_t>(t->GetLength()));
}

// The name as the store reads IR code names: the last word, trailing blanks kept.
std::string LastWord(const std::string& s) {
  // Scans from the end and cuts at the first blank found after a letter was seen. "TV ON " gives
  // "ON ". Text without such a blank, or made of blanks alone, comes back whole.
  bool seen = false;
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] != ' ') {
      seen = true;
    } else if (seen) {
      return s.substr(i + 1);
    }
  }
  return s;
}

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

std::string Hex8(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

std::string Bytes(const uint8_t* p, size_t n) { return HexOf(p, n); }

}  // namespace dump

namespace {

using namespace dump;

// ---- The store's side ----

class StoreDump {
 public:
  explicit StoreDump(fw::CKVFStore& store) : s_(store) {}

  // Output gathers in out_, so a dumper serves for one run; a second would repeat the first text
  // in front.
  std::string Run() {
    for (int section = 0; section < 3; ++section) {
      fw::CItemList* list = s_.GetDeviceList(section);
      for (fw::ListPosition pos = list->GetHeadPosition(); pos;) {
        Device(section, static_cast<fw::CRtDevice*>(list->GetNext(pos)));
      }
    }
    return out_.str();
  }

 private:
  void Device(int section, fw::CRtDevice* d) {
    auto icon = [](fw::CBitmap* b) { return b ? Size(b->GetWidth(), b->GetHeight()) : std::string("-"); };
    out_ << "device " << section << " " << Quote(Text(d->GetName())) << " skipped=" << d->IsSkipped()
         << " separator=" << d->HasSeparator() << " locked=" << d->IsLocked() << " timer=" << d->IsTimerGroup()
         << " programming=" << d->NeedsProgramming() << " rf=" << int(d->GetExtender()) << " word="
         << Hex8(d->GetWord82()) << " icons=" << icon(d->GetIcon(0)) << "," << icon(d->GetIcon(1)) << "\n";
    for (int k : kLabelKeys) {
      if (d->GetKeyLabel(k)) out_ << "  label " << k << " " << Quote(Text(d->GetKeyLabel(k))) << "\n";
    }
    // A device without its own list gets no line at all, so adding an empty list would show as a
    // difference.
    if (d->GetActionsOffset()) Owned("  own ", s_.ReadDeviceActions(d->GetRecordOffset()));
    for (int k = 0; k < 10; ++k) {
      if (d->GetKeyActions(k)) Owned("  key " + std::to_string(k) + " ", s_.ReadKeyActions(d->GetRecordOffset(), k, false));
    }
    fw::ListPosition pos = d->GetPanelHead();
    while (pos) {
      uint32_t panel = d->GetNextPanelEntry(pos, nullptr);
      fw::CPlainPanel* p = s_.ReadPanel(d->GetRecordOffset(), panel, false, nullptr);
      // This leaves Device alone: the rest of the device is skipped, the test is marked as failed,
      // and Run goes on with the next one.
      ASSERT_NE(p, nullptr);
      out_ << "  panel " << Quote(Text(p->GetName())) << " hidden=" << p->IsHidden() << "\n";
      Children(p, "    ");
      delete p;
    }
  }

  // Takes over the list and deletes it after printing, so callers can pass a fresh read straight
  // in.
  void Owned(const std::string& prefix, fw::CActionList* list) {
    out_ << prefix << List(list) << "\n";
    delete list;
  }

  // Positions are written relative to the parent, so moving a frame does not change the lines of
  // its children. Whatever is not a button is treated as a frame, the one kind that is searched
  // further.
  void Children(fw::CWidget* parent, const std::string& indent) {
    for (fw::CWidget* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) {
      out_ << indent << (c->GetLeft() - parent->GetLeft()) << "," << (c->GetTop() - parent->GetTop()) << " "
           << Size(c->GetWidth(), c->GetHeight()) << " ";
      if (c->IsButton()) {
        auto* b = static_cast<fw::CStateButton*>(c);
        // The colours and images come from the selected state, so the loop has to switch states.
        // The one shown before is kept here and selected again afterwards.
        int shown = b->GetState();
        // The index is raised by one so that 0 can stand for no font.
        out_ << "button font=" << (b->GetFont() ? b->GetFont()->GetIndex() + 1 : 0) << " label="
             << Quote(Text(b->GetText(0))) << " looks=";
        for (int state = 0; state < 2; ++state) {
          b->SelectState(state);
          for (int slot = 0; slot < 2; ++slot) {
            out_ << "[" << int(b->GetColor(slot, 0)) << "," << int(b->GetColor(slot, 1)) << ","
                 << int(b->GetColor(slot, 2)) << "," << int(b->GetColor(slot, 3)) << "]";
            fw::CBitmap* image = b->GetImage(slot);
            if (image) out_ << "(" << Size(image->GetWidth(), image->GetHeight()) << ")";
          }
        }
        b->SelectState(shown);
        fw::CActionList* list = s_.ReadButtonActions(b->GetId());
        // A dash means the button has no list, while an existing list without actions prints as
        // empty brackets.
        out_ << " list=" << (s_.ReadButtonListOffset(b->GetId()) ? List(list) : "-") << "\n";
        delete list;
      } else {
        auto* f = static_cast<fw::CFrameWidget*>(c);
        out_ << "frame font=" << (f->GetFont() ? f->GetFont()->GetIndex() + 1 : 0) << " text="
             << Quote(Text(f->GetText())) << " colours=" << int(f->GetColor(0)) << "," << int(f->GetColor(1)) << ","
             << int(f->GetColor(2)) << "," << int(f->GetColor(3)) << " image="
             << (f->GetImage() ? Size(f->GetImage()->GetWidth(), f->GetImage()->GetHeight()) : "-") << "\n";
        Children(f, indent + "  ");
      }
    }
  }

  std::string Action(fw::CAction* a) {
    std::ostringstream o;
    switch (a->GetKind()) {
      case fw::kActionIRCode: {
        auto* ir = static_cast<fw::CIRCodeAction*>(a);
        o << "IR " << Quote(Text(ir->GetName())) << " type=" << int(ir->GetDbDeviceType()) << " key="
          << int(ir->GetDbKey()) << " brand=" << ir->GetBrand() << " set=" << ir->GetCodeSet()
          << " code=" << Bytes(ir->GetCode(), fw::GetIRCodeSize(ir->GetCode()));
        break;
      }
      case fw::kActionAlias: {
        auto* al = static_cast<fw::CAliasAction*>(a);
        if (al->GetAliasKind() == fw::kEntryButtonAlias) {
          o << "alias button " << Quote(Text(al->GetDeviceName())) << "/" << Quote(Text(al->GetTargetName()));
        } else if (al->GetAliasKind() == fw::kEntryKeyAlias) {
          o << "alias key " << Quote(Text(al->GetDeviceName())) << " " << int(al->GetKey());
        } else {
          o << "alias device " << Quote(Text(al->GetDeviceName()));
        }
        break;
      }
      case fw::kActionDelay:
        o << "delay " << static_cast<fw::CDelayAction*>(a)->GetMilliseconds();
        break;
      case fw::kActionBeep: {
        auto* b = static_cast<fw::CBeepAction*>(a);
        o << "beep " << b->GetFrequency() << "Hz " << b->GetDurationMs() << "ms " << int(b->GetVolume());
        break;
      }
      case fw::kActionTimer: {
        auto* t = static_cast<fw::CTimerAction*>(a);
        o << "timer";
        // A timer has two entries behind one set of getters, so each must be selected before
        // reading. An entry without an action prints empty braces, and the start entry is left
        // selected at the end.
        for (bool start : {true, false}) {
          t->SelectEntry(start);
          o << (start ? " start " : " stop ") << int(t->GetSelectedDays()) << "@" << t->GetSelectedMinutes() << " {"
            << (t->GetSelectedAction() ? Action(t->GetSelectedAction()) : "") << "}";
        }
        t->SelectEntry(true);
        break;
      }
      // An unknown kind leaves a mark in the text, so the number of actions still shows.
      default:
        o << "?";
    }
    return o.str();
  }

  std::string List(fw::CActionList* list) {
    std::string text = "[";
    // NextAction moves a cursor kept in the list, so it goes back to the start first; otherwise a
    // list already read would print as empty or in part.
    list->Rewind();
    bool first = true;
    while (fw::CAction* a = list->NextAction()) {
      text += (first ? "" : "; ") + Action(a);
      first = false;
    }
    text += "]";
    // Special jumps are checked first and printed as a number, since they are values and not
    // panels with a name. A result might read [delay 100; delay 20] jump "TV"/"one"; with no jump,
    // nothing follows the bracket.
    if (fw::IsSpecialJump(list->GetJumpPanel())) {
      text += " jump " + Hex8(list->GetJumpPanel());
    } else if (list->GetJumpPanel()) {
      text += " jump " + Quote(Text(list->GetJumpDeviceName())) + "/" + Quote(Text(list->GetJumpPanelName()));
    }
    return text;
  }

  fw::CKVFStore& s_;
  std::ostringstream out_;
};

}  // namespace

std::string DumpStore(fw::CKVFStore& store) { return StoreDump(store).Run(); }

}  // namespace kestro::test
