#pragma once
// An image of the firmware: a built-in image of the file store, an image of the configuration, or an
// off-screen bitmap. It owns its host image and deletes it with itself. A CBitmap is both a source of
// LcdBlit and a drawing target (LcdSetTarget).

#include <cstddef>
#include <cstdint>

namespace kestro::firmware {

class EmuBitmap;

class CBitmap {
 public:
  // The built-in image "<name>.cib"; no image and a 0 x 0 size when the store has none.
  explicit CBitmap(const char* name);
  // A device image record held in memory (the record stays the caller's); `available` bytes may be
  // read from it.
  CBitmap(const uint8_t* record, size_t available);
  // An off-screen bitmap of the screen's colours. `reuse` (or null) is a host image whose ownership
  // passes to this bitmap: it is used again when it already has this size, else deleted.
  CBitmap(int16_t width, int16_t height, EmuBitmap* reuse);
  ~CBitmap();
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  EmuBitmap* GetHandle() const { return handle_; }
  int16_t GetWidth() const { return width_; }
  int16_t GetHeight() const { return height_; }
  // Deletes the image; the size becomes 0 x 0.
  void Release();
  // Gives the image away (for reuse by another CBitmap); this bitmap is then empty.
  EmuBitmap* Detach();

 private:
  EmuBitmap* handle_ = nullptr;
  int16_t width_ = 0;
  int16_t height_ = 0;
};

}  // namespace kestro::firmware
