/*
 * Checks three kinds of text helper against fixed results: building the frame window's title from
 * its parts, printf-style and replace-all substitution, and turning a bar-separated file filter
 * into a dialog wildcard with its entry count. The title and filter tests walk tables, so a new
 * case is one more row.
 */
#include <gtest/gtest.h>

#include "kestro/app/text_format.h"

namespace kestro::app {
namespace {

TEST(FrameTitle, Parts) {
  struct Case {
    TitleParts parts;
    const char* title;
  };
  auto make = [](std::string model, bool dev, bool open, std::string doc, bool modified) {
    TitleParts p;
    p.modelName = model;
    p.developer = dev;
    p.configurationOpen = open;
    p.documentTitle = doc;
    p.modified = modified;
    return p;
  };
  TitleParts child = make("Zandor", false, true, "home.kvf", false);
  child.addToTitle = true;
  child.configurationHasView = false;
  child.activeChildIsTree = false;
  child.activeChildText = "Panel 1";
  // Differs from child in one flag only, so this pair of rows shows that an active tree drops the
  // trailing " - Panel 1".
  TitleParts tree = child;
  tree.activeChildIsTree = true;
  const Case cases[] = {
      {make("", false, false, "", false), "KestroEdit"},
      {make("Quorin", false, false, "", false), "KestroEdit [Quorin]"},
      {make("Quorin", true, false, "", false), "KestroEdit [Quorin] [developer version]"},
      {make("Quorin", false, true, "Untitled", false), "KestroEdit [Quorin] - Untitled"},
      {make("Quorin", true, true, "x.kvf", true), "KestroEdit [Quorin] [developer version] - x.kvf [modified]"},
      {make("", false, true, "x.kvf", true), "KestroEdit - x.kvf [modified]"},
      {child, "KestroEdit [Zandor] - home.kvf - Panel 1"},
      {tree, "KestroEdit [Zandor] - home.kvf"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildFrameTitle(c.parts), c.title);
}

TEST(TextFormat, Printf) {
  EXPECT_EQ(FormatPrintf("a %s b %d c %%", {"x", "12"}), "a x b 12 c %");
  // A placeholder without an argument becomes empty text.
  EXPECT_EQ(FormatPrintf("%s%s", {"only"}), "only");
  EXPECT_EQ(FormatPrintf("100%", {}), "100%");
  // Inserted text can hold the next pattern: a following pass for %2 would match all three places
  // here.
  EXPECT_EQ(ReplaceAll("%1 and %1 %2", "%1", "%2"), "%2 and %2 %2");
}

TEST(TextFormat, DialogWildcards) {
  struct Case {
    const char* filter;
    const char* wildcard;
    int entries;
  };
  const Case cases[] = {
      {"Grid Definition Files (*.txt)|*.txt||", "Grid Definition Files (*.txt)|*.txt", 1},
      {"A (*.kvf)|*.kvf|B (*.kvf)|*.kvf||", "A (*.kvf)|*.kvf|B (*.kvf)|*.kvf", 2},
      {"A (*.kvf)|*.kvf||ignored|*.x|", "A (*.kvf)|*.kvf", 1},
      {"|", "", 0},
      {"", "", 0},
  };
  // The first empty field ends the list, so "ignored" is dropped. Two fields make one entry.
  for (const Case& c : cases) {
    EXPECT_EQ(ToDialogWildcard(c.filter), c.wildcard) << c.filter;
    EXPECT_EQ(CountFilterEntries(c.filter), c.entries) << c.filter;
  }
}

}  // namespace
}  // namespace kestro::app
