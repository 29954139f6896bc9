// The golden configuration files of format 0x60301 load into the store and read into the devices,
// panels, frames, buttons, lists and timers they describe. A canonical text of the runtime objects
// is compared with the same text derived from the editor's model of the same file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "fakes/fake_model_context.h"
#include "kestro/common/bytes.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/rt_device.h"
#include "runtime/runtime_support.h"

namespace kestro::test {
namespace {

namespace fw = kestro::firmware;

const int kLabelKeys[4] = {0, 1, 7, 8};

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string Text(const fw::CTextString* t) {
  if (!t || t->IsWide() || !t->GetNarrowText()) return "";
  return std::string(t->GetNarrowText(), static_cast<size_t>(t->GetLength()));
}

// The name as the store reads IR code names: the last word, trailing blanks kept.
std::string LastWord(const std::string& s) {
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

// ---- The store's side ----

class StoreDump {
 public:
  explicit StoreDump(fw::CKVFStore& store) : s_(store) {}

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
    if (d->GetActionsOffset()) Owned("  own ", s_.ReadDeviceActions(d->GetRecordOffset()));
    for (int k = 0; k < 10; ++k) {
      if (d->GetKeyActions(k)) Owned("  key " + std::to_string(k) + " ", s_.ReadKeyActions(d->GetRecordOffset(), k, false));
    }
    fw::ListPosition pos = d->GetPanelHead();
    while (pos) {
      uint32_t panel = d->GetNextPanelEntry(pos, nullptr);
      fw::CPlainPanel* p = s_.ReadPanel(d->GetRecordOffset(), panel, false, nullptr);
      ASSERT_NE(p, nullptr);
      out_ << "  panel " << Quote(Text(p->GetName())) << " hidden=" << p->IsHidden() << "\n";
      Children(p, "    ");
      delete p;
    }
  }

  void Owned(const std::string& prefix, fw::CActionList* list) {
    out_ << prefix << List(list) << "\n";
    delete list;
  }

  void Children(fw::CWidget* parent, const std::string& indent) {
    for (fw::CWidget* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) {
      out_ << indent << (c->GetLeft() - parent->GetLeft()) << "," << (c->GetTop() - parent->GetTop()) << " "
           << Size(c->GetWidth(), c->GetHeight()) << " ";
      if (c->IsButton()) {
        auto* b = static_cast<fw::CStateButton*>(c);
        int shown = b->GetState();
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
        for (bool start : {true, false}) {
          t->SelectEntry(start);
          o << (start ? " start " : " stop ") << int(t->GetSelectedDays()) << "@" << t->GetSelectedMinutes() << " {"
            << (t->GetSelectedAction() ? Action(t->GetSelectedAction()) : "") << "}";
        }
        t->SelectEntry(true);
        break;
      }
      default:
        o << "?";
    }
    return o.str();
  }

  std::string List(fw::CActionList* list) {
    std::string text = "[";
    list->Rewind();
    bool first = true;
    while (fw::CAction* a = list->NextAction()) {
      text += (first ? "" : "; ") + Action(a);
      first = false;
    }
    text += "]";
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

// ---- The editor model's side ----

class ModelDump {
 public:
  std::string Run(const std::vector<CDovDevice*>* sections) {
    for (int s = 0; s < 3; ++s) {
      for (CDovDevice* d : sections[s]) Device(s, d);
    }
    return out_.str();
  }

 private:
  static std::string Icon(const CDovBitmap* b) { return b ? Size(b->GetWidth(), b->GetHeight()) : "-"; }

  void Device(int section, CDovDevice* d) {
    out_ << "device " << section << " " << Quote(d->GetName()) << " skipped=" << d->IsTemplate()
         << " separator=" << d->HasSeparator() << " locked=" << d->IsReadOnly() << " timer=" << d->IsTimerGroup()
         << " programming=" << d->NeedsProgramming() << " rf=" << int(d->GetRFSetting()) << " word="
         << Hex8(d->GetExtraWord()) << " icons=" << Icon(d->GetIcon(0)) << "," << Icon(d->GetIcon(1)) << "\n";
    for (int k : kLabelKeys) {
      if (!d->GetStoredKeyLabel(k).empty()) out_ << "  label " << k << " " << Quote(d->GetStoredKeyLabel(k)) << "\n";
    }
    if (d->GetActionList()) out_ << "  own " << List(d->GetActionList()) << "\n";
    for (int k = 0; k < 10; ++k) {
      if (d->GetKeyActionList(k)) out_ << "  key " << k << " " << List(d->GetKeyActionList(k)) << "\n";
    }
    for (CDovPanel* p : d->Panels()) {
      out_ << "  panel " << Quote(p->GetName()) << " hidden=" << p->IsHidden() << "\n";
      Children(p, "    ");
    }
  }

  void Children(const CDovFrame* frame, const std::string& indent) {
    for (int z = 0; z < frame->GetChildCount(); ++z) {
      int slot = frame->GetChildSlot(z);
      const CDovItem* c = frame->GetChild(slot);
      if (!c) continue;
      out_ << indent << frame->GetChildX(slot) << "," << frame->GetChildY(slot) << " "
           << Size(c->GetWidth(), c->GetHeight()) << " ";
      if (c->GetKind() == kItemButton) {
        auto* b = static_cast<const CDovButton*>(c);
        out_ << "button font=" << b->GetFont() << " label=" << Quote(b->GetLabel()) << " looks=";
        for (bool active : {false, true}) {
          for (bool selected : {false, true}) {
            out_ << "[" << b->GetColourForColourFormat(active, selected, 0) << ","
                 << b->GetColourForColourFormat(active, selected, 1) << ","
                 << b->GetColourForColourFormat(active, selected, 2) << ","
                 << b->GetColourForColourFormat(active, selected, 3) << "]";
            if (const CDovBitmap* image = b->GetBitmap(active, selected)) out_ << "(" << Icon(image) << ")";
          }
        }
        out_ << " list=" << (b->GetActionList() ? List(b->GetActionList()) : "-") << "\n";
      } else {
        auto* f = static_cast<const CDovFrame*>(c);
        out_ << "frame font=" << f->GetFont() << " text=" << Quote(f->GetLabel())
             << " colours=" << f->GetColourForColourFormat(0) << "," << f->GetColourForColourFormat(1) << ","
             << f->GetColourForColourFormat(2) << "," << f->GetColourForColourFormat(3)
             << " image=" << Icon(f->GetBackground()) << "\n";
        Children(f, indent + "  ");
      }
    }
  }

  static std::string Action(const CDovAction* a) {
    std::ostringstream o;
    switch (a->GetKind()) {
      case ActionKind::IRCode: {
        auto* ir = static_cast<const CDovIRCode*>(a);
        o << "IR " << Quote(LastWord(ir->GetName(true))) << " type=" << int(ir->GetDeviceTypeId())
          << " key=" << int(ir->GetFunctionId()) << " brand=" << ir->GetBrandId() << " set=" << ir->GetDeviceId()
          << " code=" << Bytes(ir->GetCode(), ir->GetSize());
        break;
      }
      case ActionKind::ButtonAlias: {
        auto* al = static_cast<const CDovAlias*>(a);
        o << "alias button " << Quote(al->GetButtonPanel()->GetGroup()->GetName()) << "/"
          << Quote(al->GetButton()->GetLabel());
        break;
      }
      case ActionKind::KeyAlias: {
        auto* al = static_cast<const CDovAlias*>(a);
        o << "alias key " << Quote(al->GetDevice()->GetName()) << " " << al->GetKey();
        break;
      }
      case ActionKind::DeviceAlias:
        o << "alias device " << Quote(static_cast<const CDovAlias*>(a)->GetDevice()->GetName());
        break;
      case ActionKind::Delay:
        o << "delay " << static_cast<const CDovDelay*>(a)->GetDelay();
        break;
      case ActionKind::Beep: {
        auto* b = static_cast<const CDovBeep*>(a);
        o << "beep " << b->GetFrequency() << "Hz " << b->GetDuration() << "ms " << b->GetVolume();
        break;
      }
      case ActionKind::Timer: {
        auto* t = static_cast<const CDovTimerAction*>(a);
        o << "timer";
        for (bool start : {true, false}) {
          o << (start ? " start " : " stop ") << int(t->Day(start)) << "@" << t->Time(start) << " {"
            << (t->Action(start) ? Action(t->Action(start)) : "") << "}";
        }
        break;
      }
      default:
        o << "?";
    }
    return o.str();
  }

  static std::string List(const CDovActionList* list) {
    std::string text = "[";
    bool first = true;
    for (const CDovAction* a : list->Actions()) {
      text += (first ? "" : "; ") + Action(a);
      first = false;
    }
    text += "]";
    JumpTarget jump = list->GetJumpTarget();
    if (jump.IsSpecial()) {
      text += " jump " + Hex8(jump.GetSpecial());
    } else if (jump.IsPanel()) {
      text += " jump " + Quote(jump.GetPanel()->GetGroup()->GetName()) + "/" + Quote(jump.GetPanel()->GetName());
    }
    return text;
  }

  std::ostringstream out_;
};

std::string DumpFromModel(const std::vector<uint8_t>& file) {
  FakeModelHost host(3);  // the colour model of format 0x60301
  CKVFData data;
  CMemoryStream stream(file.data(), file.size());
  EXPECT_EQ(data.Read(stream), kKVFOk);
  std::vector<CDovDevice*> sections[3];
  for (int s = 0; s < 3; ++s) {
    data.ResetSection(s);
    while (CDovDevice* g = data.GetNextGroup(s)) sections[s].push_back(g);
  }
  std::string text = ModelDump().Run(sections);
  for (auto& section : sections) {
    for (CDovDevice* g : section) delete g;
  }
  return text;
}

class GoldenFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenFiles, ReadIntoWhatTheEditorSees) {
  std::vector<uint8_t> file = ReadFileBytes(Fixture(std::string("kvf/") + GetParam()));
  ASSERT_FALSE(file.empty());
  RuntimeFixture runtime(8192);
  runtime.WriteConfig(file);
  ASSERT_EQ(runtime.Load(), 0);
  std::string actual = StoreDump(runtime.Store()).Run();
  if (std::getenv("KESTRO_SHOW_DUMP")) std::printf("%s", actual.c_str());
  EXPECT_EQ(runtime.Store().GetErrorCode(), 0);
  if (!runtime.Store().HasAliases()) {
    EXPECT_EQ(actual, DumpFromModel(file));
  } else {
    // The automatic home page was bound to the devices at the load: the editor sees that once the
    // image is saved.
    EXPECT_NE(actual.find("label=\"TV\" looks=[215,0,86,172][86,86,86,0][172,215,0,0][172,0,215,215] "
                          "list=[alias device \"TV\"] jump \"TV\"/\"tv\""),
              std::string::npos)
        << actual;
  }
  runtime.Store().Save();
  std::vector<uint8_t> saved = ReadFileBytes(runtime.ConfigPath());
  EXPECT_EQ(actual, DumpFromModel(saved));
}

// Edits on the device, saved, are what the editor reads from the file, and the file loads again.
TEST_P(GoldenFiles, EditedAndSavedReadIntoWhatTheEditorSees) {
  RuntimeFixture runtime(8192);
  runtime.WriteConfig(ReadFileBytes(Fixture(std::string("kvf/") + GetParam())));
  ASSERT_EQ(runtime.Load(), 0);
  fw::CKVFStore& store = runtime.Store();
  store.BeginEdit(false);
  std::mt19937 random(std::string(GetParam()).size());
  RandomEdits(store, random, 30);
  store.EndEdit(true, true);
  store.CleanUp(nullptr, nullptr);
  ASSERT_EQ(runtime.Load(), 0) << "the edited image in memory";
  std::string edited = StoreDump(runtime.Store()).Run();
  runtime.Store().Save();
  std::vector<uint8_t> saved = ReadFileBytes(runtime.ConfigPath());
  EXPECT_EQ(edited, DumpFromModel(saved));
  fw::RequestConfigurationFileLoad();
  ASSERT_EQ(runtime.Load(), 0) << "the saved file";
  EXPECT_EQ(StoreDump(runtime.Store()).Run(), edited);
  EXPECT_TRUE(runtime.Store().IsModified());
}

INSTANTIATE_TEST_SUITE_P(Colour, GoldenFiles, ::testing::Values("empty_60301.kvf", "rich_60301.kvf", "full_60301.kvf"));

// The rich configuration's details that the editor's model does not carry.
TEST(GoldenRich, HeaderSystemRecordAndTemplate) {
  RuntimeFixture runtime(8192);
  runtime.WriteConfig(ReadFileBytes(Fixture("kvf/rich_60301.kvf")));
  ASSERT_EQ(runtime.Load(), 0);
  fw::CKVFStore& s = runtime.Store();
  EXPECT_TRUE(runtime.host.HasTrace("\n_KVF,v1.0 [05/06/2024 07:08]\n"));
  EXPECT_TRUE(s.StartsInHome());
  EXPECT_TRUE(s.HasAliases()) << "starts in home and the first home panel is named \"home\"";
  EXPECT_EQ(s.GetSystemFlags(), 6u);
  fw::CTextString* name = s.ReadPanelName(s.GetTemplateChain());
  EXPECT_EQ(Text(name), "Template");
  fw::DeleteTextString(name);
  uint8_t channel = 0, extender = 0;
  EXPECT_TRUE(s.ReadChannelSettings(0, &channel, &extender));
  EXPECT_EQ(channel, 9);
  EXPECT_EQ(ReadBE32(s.GetImage() + 60) != 0, true) << "the timer chain";
}

TEST(GoldenEmpty, AcceptedOnceButNotWithoutAHomeGroup) {
  RuntimeFixture runtime(8192);
  runtime.WriteConfig(ReadFileBytes(Fixture("kvf/empty_60301.kvf")));
  ASSERT_EQ(runtime.Load(), 0) << "a fresh image needs no home group";
  EXPECT_EQ(runtime.Load(), 6) << "an accepted image without a home group is refused";
}

}  // namespace
}  // namespace kestro::test
