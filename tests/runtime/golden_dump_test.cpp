// The golden configuration files of the build's format (0x60301 colour, 0x60001 grey) load into the store and read into the devices,
// panels, frames, buttons, lists and timers they describe. A canonical text of the runtime objects
// is compared with the same text derived from the editor's model of the same file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "fakes/fake_model_context.h"
#include "firmware/support/png_writer.h"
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
#include "runtime/store_dump.h"

namespace kestro::test {
namespace {

namespace fw = kestro::firmware;
using namespace kestro::test::dump;

// ---- The editor model's side ----

class ModelDump {
 public:
  // Takes an array of three vectors, one per section, and writes their devices in the order given.
  // The tests compare the result with DumpStore's text by plain equality, so a change of layout,
  // spacing or order here needs the same change there.
  std::string Run(const std::vector<CDovDevice*>* sections) {
    for (int s = 0; s < 3; ++s) {
      for (CDovDevice* d : sections[s]) Device(s, d);
    }
    return out_.str();
  }

 private:
  // A missing bitmap gives "-" and a present one only its size, so the dump does not compare
  // pixels.
  static std::string Icon(const CDovBitmap* b) { return b ? Size(b->GetWidth(), b->GetHeight()) : "-"; }
  // Colours as the build's firmware stores them: palette indices, or grey levels.
  static uint32_t Colour(const CDovButton* b, bool active, bool selected, int k) {
    return fw::BuildTraits::kGrey ? b->GetColourForGreyFormat(active, selected, k)
                                  : b->GetColourForColourFormat(active, selected, k);
  }
  static uint32_t Colour(const CDovFrame* f, int k) {
    return fw::BuildTraits::kGrey ? f->GetColourForGreyFormat(k) : f->GetColourForColourFormat(k);
  }

  void Device(int section, CDovDevice* d) {
    out_ << "device " << section << " " << Quote(d->GetName()) << " skipped=" << d->IsTemplate()
         << " separator=" << d->HasSeparator() << " locked=" << d->IsReadOnly() << " timer=" << d->IsTimerGroup()
         << " programming=" << d->NeedsProgramming() << " rf=" << int(d->GetRFSetting()) << " word="
         << Hex8(d->GetExtraWord()) << " icons=" << Icon(d->GetIcon(0)) << "," << Icon(d->GetIcon(1)) << "\n";
    // Labels, action lists and keys get a line only when they are present, so an extra or lost one
    // shows up as a whole line in the comparison.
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

  // Walks the children by z position, so the stacking order is part of the compared text.
  // GetChildSlot turns the position into a slot, and the coordinates and the item are then read by
  // slot, not by z.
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
        // Four looks of four colours each: inactive before active, and within each unselected
        // before selected. In "[3,0,1,2][1,1,1,0][2,3,0,0][2,0,3,3]" the third bracket is
        // therefore active and not selected. A look with its own bitmap adds the size in
        // parentheses after its bracket.
        for (bool active : {false, true}) {
          for (bool selected : {false, true}) {
            out_ << "[" << Colour(b, active, selected, 0) << "," << Colour(b, active, selected, 1) << ","
                 << Colour(b, active, selected, 2) << "," << Colour(b, active, selected, 3) << "]";
            if (const CDovBitmap* image = b->GetBitmap(active, selected)) out_ << "(" << Icon(image) << ")";
          }
        }
        out_ << " list=" << (b->GetActionList() ? List(b->GetActionList()) : "-") << "\n";
      } else {
        auto* f = static_cast<const CDovFrame*>(c);
        out_ << "frame font=" << f->GetFont() << " text=" << Quote(f->GetLabel())
             << " colours=" << Colour(f, 0) << "," << Colour(f, 1) << "," << Colour(f, 2) << "," << Colour(f, 3)
             << " image=" << Icon(f->GetBackground()) << "\n";
        // A nested frame's children follow directly below it, two spaces deeper, so the
        // indentation shows which frame holds them.
        Children(f, indent + "  ");
      }
    }
  }

  // Gives one action as text without a line break, because List joins several of them on one line.
  // Timers call it again for the actions they hold.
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
      // The three alias kinds share the class CDovAlias, and the kind decides which getters are
      // read: panel and button here, device and key number for a key, the device alone for a
      // device. Targets are named by their texts because the model's pointers mean nothing in the
      // store's dump.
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
        // START comes before STOP. An entry without an action keeps its empty braces: day value 1
        // at minute 450 with no action reads "start 1@450 {}".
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

  // Joins the actions with "; " inside brackets and adds the jump after them. A beep and a delay
  // of 5 with a jump to panel "tv" of group "TV" read: [beep 4000Hz 300ms 50; delay 5] jump
  // "TV"/"tv". An empty list is "[]", and a jump that is neither special nor a panel adds nothing.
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
  // A model of the build's format: a colour one for 0x60301, a grey one for 0x60001.
  FakeModelHost host(fw::BuildTraits::kGrey ? 1 : 3);
  // Created after the host and so destroyed before it, which keeps the host alive for as long as
  // the model is.
  CKVFData data;
  CMemoryStream stream(file.data(), file.size());
  EXPECT_EQ(data.Read(stream), kKVFOk);
  // The groups that GetNextGroup hands out are deleted by this function. All three sections are
  // collected before the dump and deleted only after it, because aliases and jumps reach into
  // other groups for their names.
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

// The parameter is the name of a file in the fixtures' kvf folder.
class GoldenFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenFiles, ReadIntoWhatTheEditorSees) {
  std::vector<uint8_t> file = ReadFileBytes(Fixture(std::string("kvf/") + GetParam()));
  ASSERT_FALSE(file.empty());
  RuntimeFixture runtime(fw::BuildTraits::kMaxMemoryKb);
  runtime.WriteConfig(file);
  ASSERT_EQ(runtime.Load(), 0);
  std::string actual = DumpStore(runtime.Store());
  // Setting KESTRO_SHOW_DUMP in the environment prints the whole dump, which helps when a
  // comparison fails.
  if (std::getenv("KESTRO_SHOW_DUMP")) std::printf("%s", actual.c_str());
  EXPECT_EQ(runtime.Store().GetErrorCode(), 0);
  // Without aliases the load changes nothing that the dump shows, so the original file must
  // already give the same text.
  if (!runtime.Store().HasAliases()) {
    EXPECT_EQ(actual, DumpFromModel(file));
  } else {
    // The automatic home page was bound to the devices at the load: the editor sees that once the
    // image is saved.
    const char* looks = fw::BuildTraits::kGrey ? "[3,0,1,2][1,1,1,0][2,3,0,0][2,0,3,3]"
                                               : "[215,0,86,172][86,86,86,0][172,215,0,0][172,0,215,215]";
    EXPECT_NE(actual.find(std::string("label=\"TV\" looks=") + looks +
                          " list=[alias device \"TV\"] jump \"TV\"/\"tv\""),
              std::string::npos)
        << actual;
  }
  runtime.Store().Save();
  std::vector<uint8_t> saved = ReadFileBytes(runtime.ConfigPath());
  // The dump was taken before Save, so this also checks that the saved file describes the devices
  // as they stood in the store.
  EXPECT_EQ(actual, DumpFromModel(saved));
}

// Edits on the device, saved, are what the editor reads from the file, and the file loads again.
TEST_P(GoldenFiles, EditedAndSavedReadIntoWhatTheEditorSees) {
  RuntimeFixture runtime(fw::BuildTraits::kMaxMemoryKb);
  runtime.WriteConfig(ReadFileBytes(Fixture(std::string("kvf/") + GetParam())));
  ASSERT_EQ(runtime.Load(), 0);
  fw::CKVFStore& store = runtime.Store();
  // The edited image is loaded again from memory below, and such a load fails without a home
  // group, as GoldenEmpty shows.
  if (store.GetDeviceList(0)->IsEmpty()) GTEST_SKIP() << "an accepted image needs a home group";
  store.BeginEdit(false);
  // The seed is the length of the file name, for example 14 for "rich_60301.kvf", so a failing
  // sequence of edits repeats on the next run.
  std::mt19937 random(std::string(GetParam()).size());
  RandomEdits(store, random, 30);
  store.EndEdit(true, true);
  store.CleanUp(nullptr, nullptr);
  // No file load is requested here, so the store takes the edited image that is still in memory.
  ASSERT_EQ(runtime.Load(), 0) << "the edited image in memory";
  std::string edited = DumpStore(runtime.Store());
  // Saving follows the reload, so the file comes from an image that the store has just accepted.
  runtime.Store().Save();
  std::vector<uint8_t> saved = ReadFileBytes(runtime.ConfigPath());
  EXPECT_EQ(edited, DumpFromModel(saved));
  // Without this request the next load would take the image in memory again and the saved file
  // would go untested.
  fw::RequestConfigurationFileLoad();
  // Clears the earlier output, so that the alias trace looked for below can only come from after
  // this point.
  runtime.host.ClearTraces();
  ASSERT_EQ(runtime.Load(), 0) << "the saved file";
  if (fw::BuildTraits::kGrey && runtime.Store().HasAliases()) {
    // The grey build binds the automatic home page to the devices only at this fresh load; the
    // accepted image the edits left kept the page as it was.
    std::string bound = DumpStore(runtime.Store());
    EXPECT_TRUE(runtime.host.HasTrace("updating aliases... "));
    // This load takes the image in memory, so an equal dump means that the binding was written
    // into the image and not just into the runtime objects.
    ASSERT_EQ(runtime.Load(), 0);
    EXPECT_EQ(DumpStore(runtime.Store()), bound) << "the binding is stored in the image";
  } else {
    EXPECT_EQ(DumpStore(runtime.Store()), edited);
  }
  EXPECT_TRUE(runtime.Store().IsModified());
}

#if KESTRO_FIRMWARE_GREY
// Each build registers only the files of its own format, the one its store and its model host are
// set up for.
INSTANTIATE_TEST_SUITE_P(Grey, GoldenFiles, ::testing::Values("empty_60001.kvf", "rich_60001.kvf", "full_60001.kvf"));
#else
INSTANTIATE_TEST_SUITE_P(Colour, GoldenFiles, ::testing::Values("empty_60301.kvf", "rich_60301.kvf", "full_60301.kvf"));
#endif

// The rich file's first home page drawn on the LCD: every button and frame leaves its mark, and the
// picture is kept in the build folder (golden_page.png, grey: golden_page_grey.png).
TEST(GoldenPage, RichHomePageIsDrawn) {
  RuntimeFixture runtime(fw::BuildTraits::kMaxMemoryKb);
  runtime.WriteConfig(
      ReadFileBytes(Fixture(fw::BuildTraits::kGrey ? "kvf/rich_60001.kvf" : "kvf/rich_60301.kvf")));
  ASSERT_EQ(runtime.Load(), 0);
  fw::CKVFStore& s = runtime.Store();
  // The home list's head is the first home group; its record offset and first panel, hidden ones
  // included, tell ReadPanel what to build.
  auto* home = static_cast<fw::CRtDevice*>(s.GetDeviceList(0)->GetAt(s.GetDeviceList(0)->GetHeadPosition()));
  bool active = false;
  fw::CPlainPanel* page = s.ReadPanel(home->GetRecordOffset(), home->GetFirstPanel(false), false, &active);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(active);
  // A copy of the pixels taken before anything is shown, since the drawing below changes the frame
  // buffer itself.
  const std::vector<uint32_t> blank(runtime.host.FrameBuffer()->Pixels());
  runtime.root->Show(true);
  page->SetParent(runtime.root, true);
  page->Show(true);
  page->Invalidate();
  EXPECT_NE(runtime.host.FrameBuffer()->Pixels(), blank) << "the page reached the LCD";
  std::string path = std::string(KESTRO_BINARY_DIR) + "/tests/runtime/golden_page" +
                     (fw::BuildTraits::kGrey ? "_grey" : "") + ".png";
  EXPECT_TRUE(WritePng(*runtime.host.FrameBuffer(), path, 2));
  // The page is taken off the root before it is deleted with its children, so the root is not left
  // with a deleted child.
  page->SetParent(nullptr, true);
  fw::DeleteWidgetTree(page, true);
}

// The rich configuration's details that the editor's model does not carry.
TEST(GoldenRich, HeaderSystemRecordAndTemplate) {
  RuntimeFixture runtime(fw::BuildTraits::kMaxMemoryKb);
  runtime.WriteConfig(ReadFileBytes(Fixture("kvf/rich_60301.kvf")));
  ASSERT_EQ(runtime.Load(), 0);
  fw::CKVFStore& s = runtime.Store();
  EXPECT_TRUE(runtime.host.HasTrace("\n_KVF,v1.0 [05/06/2024 07:08]\n"));
  EXPECT_TRUE(s.StartsInHome());
  EXPECT_TRUE(s.HasAliases()) << "starts in home and the first home panel is named \"home\"";
  EXPECT_EQ(s.GetSystemFlags(), 6u);
  // The text that ReadPanelName returns belongs to the caller and is released with
  // DeleteTextString once it has been compared.
  fw::CTextString* name = s.ReadPanelName(s.GetTemplateChain());
  EXPECT_EQ(Text(name), "Template");
  fw::DeleteTextString(name);
  // Both start at 0, so the 9 expected for the channel has to come from the record.
  uint8_t channel = 0, extender = 0;
  EXPECT_TRUE(s.ReadChannelSettings(0, &channel, &extender));
  EXPECT_EQ(channel, 9);
  // Header offset 60 holds the first timer record's offset; a value other than 0 means that the
  // chain has at least one record.
  EXPECT_EQ(ReadBE32(s.GetImage() + 60) != 0, true) << "the timer chain";
}

// The first load reads the file and accepts the image; the second finds that accepted image in
// memory and applies the stricter rule, returning error 6. The order of the two loads is the point
// of the test.
TEST(GoldenEmpty, AcceptedOnceButNotWithoutAHomeGroup) {
  RuntimeFixture runtime(fw::BuildTraits::kMaxMemoryKb);
  runtime.WriteConfig(ReadFileBytes(Fixture("kvf/empty_60301.kvf")));
  ASSERT_EQ(runtime.Load(), 0) << "a fresh image needs no home group";
  EXPECT_EQ(runtime.Load(), 6) << "an accepted image without a home group is refused";
}

}  // namespace
}  // namespace kestro::test
