#pragma once
// Panel elements: the element base, frames (which hold up to 255 children at positions, in a
// z-order) and panels (the pages of a group). Elements are reference counted: every frame slot, every
// panel list of a group, the clipboard and the undo buffer hold references.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kestro/model/dov_action_list.h"
#include "kestro/model/life_mark.h"
#include "kestro/model/ref_counted.h"

namespace kestro {

class CDovBitmap;
class CDovDevice;
class CDovFrame;
class ICanvas;

enum ItemKind : int32_t { kItemFrame = 1, kItemButton = 2 };

// Colour entries of elements are grey levels 0-3 on grey models and colour-cube indices 0-215 on
// colour models. Entry numbers: 0 fill, 1 light edge (left, top), 2 dark edge (right, bottom), 3 text.
enum ColourSlot : int { kColourFill = 0, kColourLight = 1, kColourDark = 2, kColourText = 3 };

// The panel editor's window in which a panel is open. Destroying an open panel first closes the
// window's panel document; that close must not release the panel, which is already being destroyed.
class IPanelWindow {
 public:
  virtual ~IPanelWindow() = default;
  virtual void ClosePanelDocument() = 0;
};

class CDovItem : public CRefCounted {
 public:
  int32_t GetKind() const { return kind_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  CDovFrame* GetParent() const { return parent_; }
  void SetParent(CDovFrame* parent) { parent_ = parent; }
  // What aliases and jumps watch: they lead nowhere once the element is destroyed.
  const LifeMark& GetLifeMark() const { return life_; }

  // Draws the element with its top-left corner at x, y.
  virtual void Draw(ICanvas& canvas, int x, int y) = 0;
  // A deep copy with reference count 0 and no parent (bitmaps are shared).
  virtual CDovItem* Clone() const = 0;
  virtual void RemapJumps(const PanelMap& map);
  // Frees the drawing caches of the bitmaps the element shows.
  virtual void FreeGdiCache() = 0;
  // Width to 1..240, height to 1..the current model's screen height.
  virtual void SetSize(int32_t width, int32_t height);

 protected:
  CDovItem(int32_t kind, int32_t width, int32_t height);
  // Sets the size without clamping (bitmap limits).
  void SetSizeRaw(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
  }

 private:
  CDovFrame* parent_ = nullptr;
  LifeMark life_;
  int32_t kind_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

class CDovFrame : public CDovItem {
 public:
  static constexpr int kMaxChildren = 255;

  CDovFrame(int32_t width, int32_t height);
  ~CDovFrame() override;

  virtual bool IsPanel() const { return false; }
  const std::string& GetName() const { return name_; }
  bool HasName() const { return hasName_; }
  virtual void SetName(const std::string& name);
  // Adds a child on top of the z-order in the first empty slot; the frame takes a reference and
  // becomes its parent. -1 when 255 children are held (or for no element, or one that would contain
  // this frame).
  virtual int AddChild(CDovItem* element, int32_t x, int32_t y);

  const std::string& GetLabel() const { return label_; }
  void SetLabel(const std::string& label) { label_ = label; }
  int32_t GetFont() const { return font_; }
  void SetFont(int32_t font) { font_ = font; }

  uint32_t GetColour(int i) const { return colours_[i & 3]; }
  // Stores an entry, converting between grey and colour models while a file is read.
  void SetColour(int i, uint32_t value);
  uint32_t GetColourForColourFormat(int i) const;
  uint32_t GetColourForGreyFormat(int i) const;

  CDovBitmap* GetBackground() const { return background_; }
  // Takes a reference to the bitmap, limits the size to it and releases the old one.
  void SetBackground(CDovBitmap* bitmap);

  void RemoveChild(int slot);
  int GetChildCount() const { return count_; }
  int GetFreeSlotCount() const { return kMaxChildren - count_; }
  // The slot at z position z (0 = back); -1 outside 0..count-1.
  int GetChildSlot(int z) const;
  // The z position of an occupied slot; -1 otherwise.
  int GetChildZ(int slot) const;
  CDovItem* GetChild(int slot) const;
  int32_t GetChildX(int slot) const;
  int32_t GetChildY(int slot) const;
  void SetChildPos(int slot, int32_t x, int32_t y);
  void MoveChild(int slot, int32_t dx, int32_t dy);
  void BringToFront(int slot);
  void SendToBack(int slot);
  // Sets the drawing order: `order` lists count() occupied slots, back first, each once. False,
  // changing nothing, for any other list.
  bool SetZOrder(const std::array<uint8_t, kMaxChildren>& order);
  const std::array<uint8_t, kMaxChildren>& GetZOrder() const { return zOrder_; }
  // The element is a child or, through child frames, a descendant.
  bool Contains(const CDovItem* element) const;
  // The size rule of a frame that holds elements: a new size keeps what it holds. The slots (in
  // z-order, back first) of the children that a size of width x height would cut: those whose right
  // or bottom edge lies past an edge that the new size moves in. Empty when the size may be taken.
  std::vector<int> ChildrenCutBy(int32_t width, int32_t height) const;
  // The smallest size that cuts no child: the children's right and bottom edges, each no more than
  // the frame's own width and height (a child already reaching past an edge holds it where it is).
  void SmallestSizeHoldingChildren(int32_t* width, int32_t* height) const;
  // The front-most element under px, py. x0, y0 give this frame's top-left corner and come back as
  // the element's. Returns the frame that directly holds it (slot: its slot there), or nullptr.
  CDovFrame* HitTest(int32_t px, int32_t py, int* slot, int32_t* x0, int32_t* y0);

  IPanelWindow* GetFrameWnd() const { return frameWnd_; }
  void SetFrameWnd(IPanelWindow* window) { frameWnd_ = window; }

  void Draw(ICanvas& canvas, int x, int y) override;
  CDovItem* Clone() const override;
  void RemapJumps(const PanelMap& map) override;
  void FreeGdiCache() override;
  void SetSize(int32_t width, int32_t height) override;

 protected:
  // Copies name, colours, background, label, font and children into a new frame or panel.
  void CopyInto(CDovFrame* copy) const;
  void SetDefaultColours(uint32_t fill, uint32_t light, uint32_t dark, uint32_t text);

 private:
  bool ValidSlot(int slot) const { return slot >= 0 && slot < kMaxChildren && children_[slot]; }

  IPanelWindow* frameWnd_ = nullptr;
  bool hasName_ = false;
  std::string name_;
  std::array<uint32_t, 4> colours_{};
  CDovBitmap* background_ = nullptr;
  std::string label_;
  int32_t font_ = 0;
  int count_ = 0;
  std::array<uint8_t, kMaxChildren> zOrder_{};
  std::array<uint8_t, kMaxChildren> zPos_{};
  std::array<CDovItem*, kMaxChildren> children_{};
  std::array<int32_t, kMaxChildren> x_{};
  std::array<int32_t, kMaxChildren> y_{};
};

class CDovPanel : public CDovFrame {
 public:
  CDovPanel(int32_t width, int32_t height);

  bool IsPanel() const override { return true; }
  // Sets the name and rebuilds the display name and, with a group, the caption.
  void SetName(const std::string& name) override;
  // While a file of a smaller-screen model is read, moves the child down by half the difference.
  int AddChild(CDovItem* element, int32_t x, int32_t y) override;
  CDovItem* Clone() const override;

  // "group name - panel name", the title of the panel's window.
  const std::string& GetCaption() const { return caption_; }
  // The name, or "[name]" when hidden; what the configuration tree shows.
  const std::string& GetDisplayName() const { return displayName_; }
  CDovDevice* GetGroup() const { return group_; }
  void SetGroup(CDovDevice* group);
  bool IsHidden() const { return hidden_; }
  void SetHidden(bool hidden);

 private:
  void RebuildCaption();

  CDovDevice* group_ = nullptr;
  std::string caption_;
  std::string displayName_;
  bool hidden_ = false;
};

}  // namespace kestro
