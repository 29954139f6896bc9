#pragma once
// A button: four looks (active: its list does something; selected: being pressed), each a bitmap or
// four colour entries, an optional label, an action list and an ID text.

#include <cstdint>
#include <string>

#include "kestro/model/dov_item.h"

namespace kestro {

class CDovActionList;
class CDovBitmap;

class CDovButton : public CDovItem {
 public:
  CDovButton(int32_t width, int32_t height);
  ~CDovButton() override;

  uint32_t GetColour(bool active, bool selected, int k) const { return colours_[active][selected][k & 3]; }
  // Stores an entry with the same grey/colour conversion as a frame's.
  void SetColour(bool active, bool selected, int k, uint32_t value);
  uint32_t GetColourForColourFormat(bool active, bool selected, int k) const;
  uint32_t GetColourForGreyFormat(bool active, bool selected, int k) const;

  CDovBitmap* GetBitmap(bool active, bool selected) const { return bitmaps_[active][selected]; }
  // Takes a reference to the bitmap, reduces the size to it where larger, releases the old one.
  void SetBitmap(bool active, bool selected, CDovBitmap* bitmap);

  const std::string& GetLabel() const { return label_; }
  void SetLabel(const std::string& label) { label_ = label; }
  int32_t GetFont() const { return font_; }
  void SetFont(int32_t font) { font_ = font; }

  CDovActionList* GetActionList() const { return list_; }
  // Takes a reference to the list and releases the old one; the button becomes active when the list
  // has actions or a jump target, and not selected.
  void SetActionList(CDovActionList* list);

  void SetSelected(bool selected) { selected_ = selected; }
  void SetActive(bool active) { active_ = active; }
  bool IsSelected() const { return selected_; }
  bool IsActive() const { return active_; }

  const std::string& GetId() const { return id_; }
  bool HasId() const { return hasId_; }
  virtual void SetId(const std::string& id);

  void Draw(ICanvas& canvas, int x, int y) override;
  CDovItem* Clone() const override;
  void RemapJumps(const PanelMap& map) override;
  void FreeGdiCache() override;
  // Reduces to the smallest state bitmap first, then clamps as every element.
  void SetSize(int32_t width, int32_t height) override;

 private:
  uint32_t colours_[2][2][4] = {};
  CDovBitmap* bitmaps_[2][2] = {};
  std::string label_;
  int32_t font_ = 0;
  CDovActionList* list_ = nullptr;
  bool selected_ = false;
  bool active_ = false;
  std::string id_;
  bool hasId_ = false;
};

}  // namespace kestro
