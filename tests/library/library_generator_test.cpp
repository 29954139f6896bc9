// The template generator: the tokenizer, template files, the device list and GenerateKVF's output.
// Generated configurations are read back with the library's reader and looked at as objects.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fakes/fake_model_context.h"
#include "kestro/common/bytes.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"
#include "kestro/template/generator.h"
#include "library_test_util.h"
#include "support/test_support.h"

namespace kestro::librarytest {
namespace {

using LibraryTokens = LibraryTest;

TEST_F(LibraryTokens, SplitTable) {
  const std::string esc(1, '\x1b');
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"label 'Play all'", {"label", "Play all"}},
      {"label \"Play all\" x", {"label", "Play all", "x"}},
      {"label Play all", {"label", "Play", "all"}},
      {"dimension=10,20", {"dimension", "10", "20"}},
      {"dimension 10 20", {"dimension", "10", "20"}},
      {" ,= dimension ,= 10 ==, 20 ", {"dimension", "10", "20"}},
      {"label ab\"c d\"e", {"label", "ab\"c" + esc + "d\"e"}},
      {"label 'a=b,c'", {"label", "", "b", "c'"}},  // quotes protect spaces only: "'a" loses both ends
      {"label 'open to the end", {"label", "open to the en"}},
      {"label '", {"label", ""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitTokens(c.line), static_cast<int>(c.tokens.size())) << c.line;
    EXPECT_EQ(Tokens(), c.tokens) << c.line;
  }
  std::string many;
  for (int i = 0; i < 261; ++i) many += "t" + std::to_string(i) + " ";
  EXPECT_EQ(SplitTokens(many), 260);
  EXPECT_EQ(Tokens().back(), "t259");
  EXPECT_EQ(SplitLines("a\r\nb\n\r\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
}

// Writes the texts of a generation into a folder: the device list and files under the prefix.
class LibraryGenerator : public LibraryTest {
 protected:
  void File(const std::string& name, const std::string& text) {
    test::WriteFileBytes(dir_.File(name), std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::string Prefix() const { return dir_.File("t"); }
  // Generates from the list and reads the result into doc_.
  void Generate(const std::string& list) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(GenerateConfiguration(list, Prefix(), &bytes), kKVFOk);
    ExpectMapsEmpty();
    ASSERT_EQ(Read(doc_, bytes), kKVFOk);
  }
  static void ExpectMapsEmpty() {
    EXPECT_TRUE(CKVFDevice::buttonMap.empty() && CKVFDevice::pageMap.empty() && CKVFDevice::bitmapMap.empty() &&
                CKVFDevice::aliasMap.empty() && CKVFDevice::pageJumpMap.empty());
  }
  // The first button on page `page` of `group`.
  static const CDovButton* ButtonOn(const CDovDevice* group, size_t page = 0) {
    const CDovPanel* panel = group->Panels().at(page);
    return static_cast<const CDovButton*>(panel->GetChild(panel->GetChildSlot(0)));
  }
  test::TempDir dir_;
};

TEST_F(LibraryGenerator, TemplateElements) {
  File("t_T.xjq",
       "lines before the first element are ignored\n"
       "[Button]\nname Play\nlabel 'Play all'\ndimension=40,20\n"
       "activeSelected 2, 0, k.bmp\ninactiveUnselected -1 5 k.bmp\n"
       "[Button]\nname Stop\nactiveSelected 1 1 k.bmp\n"
       "[Page]\nname One\nbutton Play 1 2\nbutton Later 3 4\nbutton Stop 5 6\n"
       "[Button]\nname Later\n"
       "[Page]\nname Two\nbutton Later 0 0\n"
       "[Button]\nname Unended\n");
  test::WriteFileBytes(dir_.File("tk.bmp"), test::ReadFileBytes(test::Fixture("library/generator/genkey.bmp")));
  CKVFDevice device(Prefix().c_str());
  std::string line = "name TV";
  device.Parse(line, 1);
  line = "type T";
  device.Parse(line, 1);
  // The last page ends with the file; a button still being read does not.
  EXPECT_EQ(CKVFDevice::pageMap.count("TV-Two"), 1u);
  EXPECT_EQ(CKVFDevice::buttonMap.count("TV-Later"), 1u);
  EXPECT_EQ(CKVFDevice::buttonMap.count("TV-Unended"), 0u);
  ASSERT_EQ(device.Panels().size(), 2u);
  const CDovPanel* one = device.Panels()[0];
  EXPECT_EQ(one->GetName(), "One");
  // "Later" was not read yet when page One named it.
  ASSERT_EQ(one->GetChildCount(), 2);
  const auto* play = static_cast<const CDovButton*>(one->GetChild(one->GetChildSlot(0)));
  EXPECT_EQ(play->GetId(), "Play");
  EXPECT_EQ(play->GetLabel(), "Play all");
  EXPECT_EQ(play->GetWidth(), 8);  // limited to the 8 x 4 bitmap
  EXPECT_EQ(play->GetHeight(), 4);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(play->GetColour(true, true, k), 2u);
    EXPECT_EQ(play->GetColour(false, false, k), 3u);  // -1 is kept in two bits: 3
  }
  EXPECT_EQ(play->GetColour(true, true, 3), 0u);
  EXPECT_EQ(play->GetColour(false, false, 3), 1u);
  // One bitmap object for every use of k.bmp.
  const auto* stop = static_cast<const CDovButton*>(one->GetChild(one->GetChildSlot(1)));
  ASSERT_NE(play->GetBitmap(true, true), nullptr);
  EXPECT_EQ(play->GetBitmap(true, true), play->GetBitmap(false, false));
  EXPECT_EQ(play->GetBitmap(true, true), stop->GetBitmap(true, true));
  EXPECT_EQ(CKVFDevice::bitmapMap.size(), 1u);
  ResetGenerator();
  ExpectMapsEmpty();
}

TEST_F(LibraryGenerator, SystemFile) {
  bool flags[3] = {true, false, true};
  EXPECT_EQ(ReadSystemTemplate(Prefix(), &flags[0], &flags[1], &flags[2]), 3);
  EXPECT_TRUE(flags[0] && !flags[1] && flags[2]);
  File("tsystem.xjq", "revert yes\nreadOnly=TRUE\nHOMEPANELSREADONLY true\n\n" + std::string(58, ' ') +
                          "revert true\n");
  EXPECT_EQ(ReadSystemTemplate(Prefix(), &flags[0], &flags[1], &flags[2]), 0);
  EXPECT_FALSE(flags[0]);  // the later line's value lies beyond its 60th character
  EXPECT_TRUE(flags[1]);
  EXPECT_TRUE(flags[2]);
  File("tsystem.xjq", "readOnly=yes\n");
  EXPECT_EQ(ReadSystemTemplate(Prefix(), &flags[0], &flags[1], &flags[2]), 0);
  EXPECT_FALSE(flags[1]);
}

TEST_F(LibraryGenerator, SectionsGoToTheirLists) {
  File("t_P.xjq", "[Page]\nname P\n");
  File("tsystem.xjq", "revert true\nhomePanelsReadOnly true\n");
  const std::string icon = test::Fixture("library/generator/genkey.bmp");
  Generate("[LindovarDevice]\nname B\ntype P\nbitmap " + icon + " missing.bmp\n"
           "[LindovarDevice]\nname A\ngroup HOME\ntype P\n"
           "[LindovarDevice]\nname M\ngroup Macro\n"
           "[LindovarDevice]\nname S\ngroup\nseparator TRUE\n");
  EXPECT_EQ(GroupNames(doc_.HomeGroups()), std::vector<std::string>{"A"});
  EXPECT_EQ(GroupNames(doc_.Devices()), (std::vector<std::string>{"B", "S"}));
  EXPECT_EQ(GroupNames(doc_.MacroGroups()), std::vector<std::string>{"M"});
  EXPECT_TRUE(doc_.Devices()[1]->HasSeparator());
  EXPECT_EQ(PanelNames(*doc_.HomeGroups()[0]), std::vector<std::string>{"P"});
  // "bitmap F1 F2": icon 1 from F1 as written; F2 does not load, so icon 0 has nothing to write.
  ASSERT_NE(doc_.Devices()[0]->GetIcon(1), nullptr);
  EXPECT_EQ(doc_.Devices()[0]->GetIcon(1)->GetWidth(), 8);
  EXPECT_EQ(doc_.Devices()[0]->GetIcon(0), nullptr);
  // "revert" sets a flag the library never writes.
  EXPECT_FALSE(doc_.IsFactoryDefault());
  EXPECT_TRUE(doc_.AreHomePanelsWriteProtected());
}

TEST_F(LibraryGenerator, ButtonLinesActionsAndNames) {
  File("t_T.xjq", "[Button]\nname Play\n[Button]\nname Rec\n[Page]\nname Menu\nbutton Play 0 0\nbutton Rec 0 50\n");
  Generate(
      "[LindovarDevice]\nname TV\ntype T\n"
      "button Play\naction delay 1\naction jumpTo TV Menu\n"
      "[LindovarDevice]\nname TV\ntype T\n"
      "button Play\naction delay 2\n"
      "button Rec\naction delay 3\naction pageUp\naction jumpTo TV Menu\n"
      "button Rec\naction delay 4\naction aliasOf TV Play\naction aliasOf TV Nothing\naction pageDown\n"
      "action ir x AF38 10-20 | 30-40 50-60\n"
      "action ir x RC5x 0-16-3\naction ir x RCA 1f\naction ir x rca 7-8\naction ir x RC6 1-2\n"
      "action ir x Q 1\naction ir x RC5 0123456789ABCDEF\naction delay\naction bogus 1\n"
      "[LindovarDevice]\ntype T\nname Late\nbutton Play\naction delay 9\n");
  ASSERT_EQ(GroupNames(doc_.Devices()), (std::vector<std::string>{"TV", "TV", "Late"}));
  // The second TV section's template replaced the first's Play in the map: both sections' button
  // lines gave it their lists, and the later list won. The first section's page keeps its own Play.
  const CDovButton* firstPlay = ButtonOn(doc_.Devices()[0]);
  const CDovButton* play = ButtonOn(doc_.Devices()[1]);
  EXPECT_EQ(firstPlay->GetActionList(), nullptr);
  ASSERT_NE(play->GetActionList(), nullptr);
  ASSERT_EQ(play->GetActionList()->Actions().size(), 1u);
  EXPECT_EQ(static_cast<const CDovDelay*>(play->GetActionList()->Actions()[0])->GetDelay(), 2u);
  // Only the later jumpTo list got the page: the first list was replaced anyway, and "Rec"'s second
  // button line gave it a new, empty list whose own lines follow.
  const CDovPanel* rec = doc_.Devices()[1]->Panels()[0];
  const auto* recButton = static_cast<const CDovButton*>(rec->GetChild(rec->GetChildSlot(1)));
  const CDovActionList* list = recButton->GetActionList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetJumpTarget(), JumpTarget::Special(JumpTarget::kScrollDown));
  std::vector<ActionKind> kinds;
  for (const CDovAction* a : list->Actions()) kinds.push_back(a->GetKind());
  // delay 4, the alias of TV-Play (the alias without a match is left out when written), and five
  // IR codes (type Q and the over-long value add nothing).
  ASSERT_EQ(kinds, (std::vector<ActionKind>{ActionKind::Delay, ActionKind::ButtonAlias, ActionKind::IRCode,
                                             ActionKind::IRCode, ActionKind::IRCode, ActionKind::IRCode,
                                             ActionKind::IRCode}));
  EXPECT_EQ(static_cast<const CDovAlias*>(list->Actions()[1])->GetButton(), play);
  auto code = [&](size_t i) { return static_cast<const CDovIRCode*>(list->Actions()[i]); };
  auto word = [&](size_t i, int w) { return ReadBE16(code(i)->GetCode() + 2 * w); };
  EXPECT_EQ(word(2, 0), 0x0000);  // AF38: learned, 38, one once pair, two repeat pairs
  EXPECT_EQ(word(2, 1), 38);
  EXPECT_EQ(word(2, 2), 1);
  EXPECT_EQ(word(2, 3), 2);
  EXPECT_EQ((std::vector<uint16_t>{word(2, 4), word(2, 5), word(2, 6), word(2, 7), word(2, 8), word(2, 9)}),
            (std::vector<uint16_t>{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(code(2)->GetName(true), "x");
  EXPECT_EQ(word(3, 0), 0x5001);  // RC5x 0-16-3
  EXPECT_EQ(word(3, 1), 115);
  EXPECT_EQ((std::vector<uint16_t>{word(3, 4), word(3, 5), word(3, 6)}), (std::vector<uint16_t>{0, 16, 3}));
  EXPECT_EQ(code(3)->GetName(false), "RC5x");
  EXPECT_EQ(code(3)->GetName(true), "RC5x 0 16 3");
  EXPECT_EQ(word(4, 0), 0x4000);  // RCA: frequency 72, word 5 from hex
  EXPECT_EQ(word(4, 1), 72);
  EXPECT_EQ(word(4, 5), 0x1F);
  EXPECT_EQ(word(5, 0), 0x6000);  // rca: the third character is no "A"
  EXPECT_EQ(word(6, 0), 0x6000);
  EXPECT_EQ(code(6)->GetName(true), "RC6 1 2");
  // The section whose "type" came before its "name": its elements are keyed "-Play", so its
  // button line finds nothing and its page holds the template's own Play without a list.
  EXPECT_EQ(ButtonOn(doc_.Devices()[2])->GetActionList(), nullptr);
}

TEST_F(LibraryGenerator, JumpToTheSamePageFromTwoListsAndAfterASpecialTarget) {
  File("t_T.xjq", "[Button]\nname A\n[Button]\nname B\n[Page]\nname Menu\nbutton A 0 0\nbutton B 0 50\n");
  Generate("[LindovarDevice]\nname TV\ntype T\n"
           "button A\naction pageUp\naction jumpTo TV Menu\n"
           "button B\naction delay 1\naction jumpTo TV Menu\n");
  const CDovPanel* menu = doc_.Devices()[0]->Panels()[0];
  const auto* a = static_cast<const CDovButton*>(menu->GetChild(menu->GetChildSlot(0)));
  const auto* b = static_cast<const CDovButton*>(menu->GetChild(menu->GetChildSlot(1)));
  EXPECT_EQ(a->GetActionList()->GetJumpTarget(), JumpTarget::Special(JumpTarget::kScrollUp));
  EXPECT_EQ(b->GetActionList()->GetJumpTarget(), JumpTarget(const_cast<CDovPanel*>(menu)));

  Generate("[LindovarDevice]\nname TV\ntype T\nbutton A\naction pageUp\naction jumpTo TV Menu\n");
  const CDovPanel* again = doc_.Devices()[1]->Panels()[0];
  const auto* a2 = static_cast<const CDovButton*>(again->GetChild(again->GetChildSlot(0)));
  EXPECT_EQ(a2->GetActionList()->GetJumpTarget(), JumpTarget(const_cast<CDovPanel*>(again)));
}

// The template classes used on their own with one prefix, then a generation with another that
// names the same file: the generation takes the picture from its own prefix.
TEST_F(LibraryGenerator, AGenerationTakesNoPictureTheClassesLoadedBefore) {
  // d1/k.bmp: the 8 x 4 key picture. d2/k.bmp: 16 x 2, 1 bit per pixel, black (0) and white (1):
  // the top row white then black, the bottom row black then white (rows stored bottom-up, 4 bytes).
  std::vector<uint8_t> d2 = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,  // file header
                             40, 0, 0, 0, 16, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,
                             8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                             0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,                   // black, white
                             0x00, 0xFF, 0, 0, 0xFF, 0x00, 0, 0};
  ASSERT_EQ(d2.size(), 70u);
  ASSERT_EQ(::mkdir(dir_.File("d1").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir_.File("d2").c_str(), 0700), 0);
  test::WriteFileBytes(dir_.File("d1/k.bmp"), test::ReadFileBytes(test::Fixture("library/generator/genkey.bmp")));
  test::WriteFileBytes(dir_.File("d2/k.bmp"), d2);
  File("d2/_T.xjq", "[Button]\nname Play\nactiveSelected 1 1 k.bmp\n[Page]\nname One\nbutton Play 0 0\n");

  // Step 1: the classes, as an outside program drives them, with d1/.
  CKVFDevice device(dir_.File("d1/").c_str());
  CKVFButton button(&device);
  button.SetColorAndBitmap(true, true, 1, 1, "k.bmp");
  ASSERT_NE(button.GetBitmap(true, true), nullptr);
  EXPECT_EQ(button.GetBitmap(true, true)->GetWidth(), 8);

  // Step 2: a generation with d2/.
  std::vector<uint8_t> bytes;
  ASSERT_EQ(GenerateConfiguration("[LindovarDevice]\nname TV\ntype T\n", dir_.File("d2/"), &bytes), kKVFOk);
  ExpectMapsEmpty();
  ASSERT_EQ(Read(doc_, bytes), kKVFOk);
  ASSERT_EQ(doc_.Devices().size(), 1u);
  const CDovBitmap* picture = ButtonOn(doc_.Devices()[0])->GetBitmap(true, true);
  ASSERT_NE(picture, nullptr);
  // The grey record of d2/k.bmp: size 12, 16 x 2, one bit per pixel (flags: a 0 pixel black, a 1
  // pixel white, level 3 in bits 3-4), then the rows top-down, two bytes each.
  const std::vector<uint8_t> record = {0, 12, 0, 16, 0, 2, 0x18, 0, 0xFF, 0x00, 0x00, 0xFF};
  EXPECT_EQ(picture->GetData(), record);
  // The classes' own button keeps its d1 picture.
  EXPECT_EQ(button.GetBitmap(true, true)->GetWidth(), 8);
}

TEST_F(LibraryGenerator, GoldenOutput) {
  const std::string folder = test::Fixture("library/generator");
  std::vector<uint8_t> list = test::ReadFileBytes(folder + "/golden.lst");
  std::vector<uint8_t> bytes;
  ASSERT_EQ(GenerateConfiguration(std::string(list.begin(), list.end()), folder + "/gen", &bytes), kKVFOk);
  ASSERT_EQ(bytes, test::ReadFileBytes(folder + "/golden.kvf"));

  ASSERT_EQ(Read(doc_, bytes), kKVFOk);
  EXPECT_EQ(GroupNames(doc_.HomeGroups()), std::vector<std::string>{"Home"});
  EXPECT_EQ(GroupNames(doc_.Devices()), std::vector<std::string>{"TV"});
  EXPECT_TRUE(doc_.IsWriteProtected());
  const CDovActionList* power = ButtonOn(doc_.Devices()[0])->GetActionList();
  EXPECT_EQ(power->Actions().size(), 2u);
  EXPECT_EQ(power->GetJumpTarget(), JumpTarget(doc_.HomeGroups()[0]->Panels()[0]));
  doc_.DeleteContents();
  host_.reset();

  EXPECT_EQ(ReadWithEditor(bytes), (std::vector<std::string>{"Home:Main", "TV:Keys"}));
}

}  // namespace
}  // namespace kestro::librarytest
