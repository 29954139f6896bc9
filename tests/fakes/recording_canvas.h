#pragma once
// A canvas for tests: records every call and paints fills into a pixel grid of palette entries,
// honouring the clipping region, so that tests can ask what colour a pixel ended up. Text is
// measured as 6 x 8 pixels per character; bitmaps paint their area with kBitmapPixel.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kestro/model/canvas.h"
#include "kestro/model/dov_bitmap.h"

namespace kestro::test {

class RecordingCanvas : public ICanvas {
 public:
  static constexpr uint32_t kUnpainted = 0xFFFFFFFF;
  static constexpr uint32_t kBitmapPixel = 0xB17B17;
  static constexpr int kCharWidth = 6;
  static constexpr int kCharHeight = 8;

  struct Text {
    int font, x, y;
    std::string text;
    uint32_t colour;
  };
  struct BitmapDraw {
    const CDovBitmap* bitmap;
    int x, y;
  };

  RecordingCanvas(int width = 240, int height = 320)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, kUnpainted) {
    clip_ = {0, 0, width, height};
  }

  void SaveState() override {
    saved_.push_back(clip_);
    ++saves;
  }
  void RestoreState() override {
    if (!saved_.empty()) {
      clip_ = saved_.back();
      saved_.pop_back();
    }
    ++restores;
  }
  void IntersectClip(int left, int top, int right, int bottom) override {
    clip_ = {std::max(clip_.l, left), std::max(clip_.t, top), std::min(clip_.r, right), std::min(clip_.b, bottom)};
  }
  void FillRect(int left, int top, int right, int bottom, uint32_t entry) override {
    ++fills;
    Paint(left, top, right, bottom, entry);
  }
  void DrawBitmap(CDovBitmap& bitmap, int x, int y) override {
    bitmaps.push_back({&bitmap, x, y});
    Paint(x, y, x + bitmap.GetWidth(), y + bitmap.GetHeight(), kBitmapPixel);
  }
  void MeasureText(int, const std::string& text, int* w, int* h) override {
    *w = static_cast<int>(text.size()) * kCharWidth;
    *h = kCharHeight;
  }
  void DrawText(int font, int x, int y, const std::string& text, uint32_t entry) override {
    texts.push_back({font, x, y, text, entry});
  }

  // The entry last painted at x, y (kUnpainted when none).
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kUnpainted;
    return pixels_[static_cast<size_t>(y) * width_ + x];
  }
  size_t SavedDepth() const { return saved_.size(); }

  int saves = 0, restores = 0, fills = 0;
  std::vector<Text> texts;
  std::vector<BitmapDraw> bitmaps;

 private:
  struct Rect {
    int l, t, r, b;
  };
  void Paint(int left, int top, int right, int bottom, uint32_t entry) {
    left = std::max(left, clip_.l);
    top = std::max(top, clip_.t);
    right = std::min(right, clip_.r);
    bottom = std::min(bottom, clip_.b);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) pixels_[static_cast<size_t>(y) * width_ + x] = entry;
  }

  int width_, height_;
  std::vector<uint32_t> pixels_;
  Rect clip_;
  std::vector<Rect> saved_;
};

}  // namespace kestro::test
