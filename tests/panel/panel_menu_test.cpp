// When the panel view's commands are enabled and checked: outside and inside grid-edit mode.

#include <gtest/gtest.h>

#include "kestro/panel/panel_commands.h"
#include "panel_fixture.h"

namespace kestro::test {
namespace {

using namespace panel;

TEST(PanelCommandState, SelectionInAFrameOutsideGridEditMode) {
  PanelFixture f;
  CDovFrame* frame = f.AddFrame(10, 10, 100, 100);
  f.AddButton(5, 5, 20, 20, frame);
  f.editor->Select(frame, 0);  // the only child of its frame, front- and back-most
  struct Case {
    int command;
    bool enabled;
  } cases[] = {{kCmdParent, true},       {kCmdFirstChild, false},  {kCmdNextSibling, false},
               {kCmdCut, true},          {kCmdCopy, true},         {kCmdPaste, false},
               {kCmdDelete, true},       {kCmdMoveToFront, false}, {kCmdMoveToBack, false},
               {kCmdAddButton, true},    {kCmdRename, true},       {kCmdProperties, true},
               {kCmdSnapToGrid, true},   {kCmdEditGrid, true},     {kCmdAutoGrid, true},
               {kCmdMoveDownList, true}, {kCmdUndo, false}};
  for (const Case& c : cases) EXPECT_EQ(IsCommandEnabled(*f.editor, c.command, false), c.enabled) << c.command;
  EXPECT_TRUE(IsCommandEnabled(*f.editor, kCmdUndo, true));
  f.editor->Copy();
  EXPECT_TRUE(IsCommandEnabled(*f.editor, kCmdPaste, false));
  // Nothing selected: First Child looks at the panel.
  f.editor->ClearSelection();
  EXPECT_TRUE(IsCommandEnabled(*f.editor, kCmdFirstChild, false));
  EXPECT_FALSE(IsCommandEnabled(*f.editor, kCmdDelete, false));
  EXPECT_FALSE(IsCommandEnabled(*f.editor, kCmdParent, false));
  // Checks: zoom, grid, snap corner, display, snap.
  f.editor->SetZoom(3);
  f.editor->SetSnapMode(4);
  EXPECT_EQ(IsCommandChecked(*f.editor, kCmdZoomBase + 3), std::optional<bool>(true));
  EXPECT_EQ(IsCommandChecked(*f.editor, kCmdZoomBase + 1), std::optional<bool>(false));
  EXPECT_EQ(IsCommandChecked(*f.editor, kCmdSnapCenter), std::optional<bool>(true));
  EXPECT_EQ(IsCommandChecked(*f.editor, kCmdSelectGridFirst), std::optional<bool>(true));
  EXPECT_EQ(IsCommandChecked(*f.editor, kCmdDisplayGrid), std::optional<bool>(true));
  EXPECT_EQ(IsCommandChecked(*f.editor, kCmdCut), std::nullopt);
}

TEST(PanelCommandState, GridEditModeLeavesOnlyGridCommands) {
  PanelFixture f;
  f.AddButton(10, 10);
  f.AddButton(100, 10);
  f.editor->Select(f.panel, 0);
  f.editor->Copy();
  f.editor->Grids().H()[0] = 50;
  f.editor->ToggleEditGrid();
  for (int command : {kCmdParent, kCmdFirstChild, kCmdNextSibling, kCmdCut, kCmdCopy, kCmdPaste, kCmdMoveToFront,
                      kCmdMoveToBack, kCmdAddButton, kCmdAddFrame, kCmdRename, kCmdProperties, kCmdSnapToGrid,
                      kCmdUndo, kCmdDelete, kCmdMoveUpList})
    EXPECT_FALSE(IsCommandEnabled(*f.editor, command, true)) << command;
  EXPECT_EQ(IsCommandChecked(*f.editor, kCmdEditGrid), std::optional<bool>(true));
  // An edited horizontal line: Move Up/Down List; Delete only with a second line.
  f.editor->Grids().editH = 0;
  EXPECT_TRUE(IsCommandEnabled(*f.editor, kCmdMoveUpList, false));
  EXPECT_FALSE(IsCommandEnabled(*f.editor, kCmdDelete, false));
  f.editor->Grids().H()[1] = 70;
  EXPECT_TRUE(IsCommandEnabled(*f.editor, kCmdDelete, false));
  // A hidden grid: no grid editing and no Auto Grid.
  f.editor->ToggleDisplayGrid();
  EXPECT_FALSE(IsCommandEnabled(*f.editor, kCmdEditGrid, false));
  EXPECT_FALSE(IsCommandEnabled(*f.editor, kCmdAutoGrid, false));
}

}  // namespace
}  // namespace kestro::test
