/*
 * Owns one image handle of the hardware layer together with its size, so that the handle is
 * deleted once, either by Release or by whoever took it with Detach.
 */
#include "kestro/firmware/bitmap.h"

#include "kestro/firmware/hardware.h"

namespace kestro::firmware {

CBitmap::CBitmap(const char* name) { handle_ = LoadNamedImage(name, &width_, &height_); }

CBitmap::CBitmap(const uint8_t* record, size_t available) {
  handle_ = ImageFromRecord(record, available, &width_, &height_);
}

CBitmap::CBitmap(int16_t width, int16_t height, EmuBitmap* reuse) {
  handle_ = CreateOffscreenBitmap(width, height, reuse);
  if (handle_) {
    width_ = width;
    height_ = height;
  }
}

CBitmap::~CBitmap() { Release(); }

void CBitmap::Release() {
  if (handle_) {
    // The drawing layer has to drop this object as a target while its handle still exists.
    LcdForgetTarget(this);
    DeleteImage(handle_);
  }
  handle_ = nullptr;
  width_ = 0;
  height_ = 0;
}

EmuBitmap* CBitmap::Detach() {
  EmuBitmap* h = handle_;
  handle_ = nullptr;
  width_ = 0;
  height_ = 0;
  return h;
}

}  // namespace kestro::firmware
