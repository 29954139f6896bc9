#pragma once
// One of the fonts the hardware layer created at start from the "FontN" settings. The fonts live
// until the layer shuts down; a CDeviceFont only refers to one.

namespace kestro::firmware {

class EmuFont;

class CDeviceFont {
 public:
  // Font number `index`; an index outside the fonts made at start gives no font (draws nothing).
  explicit CDeviceFont(int index);
  ~CDeviceFont();
  CDeviceFont(const CDeviceFont&) = delete;
  CDeviceFont& operator=(const CDeviceFont&) = delete;

  EmuFont* GetHandle() const { return handle_; }
  int GetIndex() const { return index_; }
  // The number of fonts made at start.
  static int GetCount();

 private:
  EmuFont* handle_;
  int index_;
};

}  // namespace kestro::firmware
