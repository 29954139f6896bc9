/*
 * Checks that the editor's clipboard holds either a group or a single item, and that storing one
 * replaces the other. What goes in stays the caller's, and what comes out is a new copy for the
 * caller to own. One clipboard runs through the whole sequence, so a step depends on what the
 * steps before it left stored.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kestro/app/clipboard.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro::app {
namespace {

TEST(InternalClipboard, HoldsOneThingAtATime) {
  InternalClipboard clip;
  EXPECT_FALSE(clip.IsClipboardKind(InternalClipboard::kGroup));
  EXPECT_EQ(clip.CloneClipboardGroup(), nullptr);
  EXPECT_EQ(clip.CloneClipboardItem(), nullptr);

  CDovDevice group;
  group.SetName("Living room");
  clip.SetClipboardGroup(&group);
  EXPECT_TRUE(clip.IsClipboardKind(InternalClipboard::kGroup));
  std::unique_ptr<CDovDevice> copy(clip.CloneClipboardGroup());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), &group);
  EXPECT_EQ(copy->GetName(), "Living room");
  EXPECT_EQ(clip.CloneClipboardItem(), nullptr);

  // Storing an item drops the group; the clone holds one reference while stored.
  auto* button = new CDovButton(40, 20);
  // This is the test's own reference, which keeps the button alive until the Release below. The
  // count is still 1 by then, because the clipboard stores a clone and takes no reference on the
  // button.
  button->AddRef();
  EXPECT_TRUE(clip.SetClipboardItem(button));
  EXPECT_TRUE(clip.IsClipboardKind(InternalClipboard::kButton));
  EXPECT_FALSE(clip.IsClipboardKind(InternalClipboard::kGroup));
  EXPECT_EQ(clip.CloneClipboardGroup(), nullptr);
  CDovItem* pasted = clip.CloneClipboardItem();
  ASSERT_NE(pasted, nullptr);
  EXPECT_NE(pasted, button);
  EXPECT_EQ(pasted->GetKind(), kItemButton);
  EXPECT_EQ(pasted->GetRefCount(), 0);  // the caller's to keep
  pasted->AddRef();
  pasted->Release();
  EXPECT_EQ(button->GetRefCount(), 1);  // the original is untouched
  button->Release();

  auto* panel = new CDovPanel(240, 219);
  panel->AddRef();
  EXPECT_TRUE(clip.SetClipboardItem(panel));
  EXPECT_TRUE(clip.IsClipboardKind(InternalClipboard::kPanel));
  auto* frame = new CDovFrame(100, 50);
  frame->AddRef();
  EXPECT_TRUE(clip.SetClipboardItem(frame));
  EXPECT_TRUE(clip.IsClipboardKind(InternalClipboard::kFrame));
  panel->Release();
  frame->Release();

  // Null is refused with false, yet it still clears the frame that was stored.
  EXPECT_FALSE(clip.SetClipboardItem(nullptr));
  EXPECT_FALSE(clip.IsClipboardKind(InternalClipboard::kFrame));
  clip.SetClipboardGroup(nullptr);
  EXPECT_FALSE(clip.IsClipboardKind(InternalClipboard::kGroup));
}

}  // namespace
}  // namespace kestro::app
