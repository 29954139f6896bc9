/*
 * Checks, expands, compresses and decodes device bitmap records, and converts between them and
 * Image. A record is an 8-byte header with big-endian size, width and height, then a flags byte
 * and a colour byte, followed by pixel data. CheckDeviceBitmap turns the header into a
 * DeviceImageInfo, and the functions that take a record apart start from it. Compression and
 * expansion are mirror images, so a change to one stream format has to be made on both sides.
 * Failures give an empty result and, where the caller asked for it, an error code.
 */
#include "kestro/common/device_image.h"

#include <algorithm>
#include <new>

#include "kestro/common/bytes.h"

namespace kestro {
namespace {

// When all three low flag bits are set, the record is 8 bits deep or has a single level. Otherwise
// bit 0 alone chooses between one and two bits per pixel.
constexpr uint8_t kDepthMask = 0x07;

void SetError(BitmapError* error, BitmapError value) {
  if (error) *error = value;
}

// Bytes of uncompressed pixel data an image must carry: whole rows for grey images, width x height
// for 8-bit images (their rows have no fill).
size_t RequiredUncompressedData(const DeviceImageInfo& info) {
  if (info.colour) return info.pixelCount;
  return DeviceBitmapDataSize(info.depth, info.width, info.height);
}

void WriteHeader(uint8_t* p, size_t size, int width, int height, uint8_t flags, uint8_t colour) {
  // The size field has 16 bits, so a larger size is written as the limit. For such a buffer only
  // the length of the vector is right.
  WriteBE16(p, static_cast<uint16_t>(size > kMaxDeviceImageRecord ? kMaxDeviceImageRecord : size));
  WriteBE16(p + 2, static_cast<uint16_t>(width));
  WriteBE16(p + 4, static_cast<uint16_t>(height));
  p[6] = flags;
  p[7] = colour;
}

// Writes pixels one by one into uncompressed grey rows, carrying the position across row ends.
class GreyRowWriter {
 public:
  // The rows must be zeroed beforehand, because Put only sets bits and never clears them.
  GreyRowWriter(uint8_t* rows, int depth, int width, int height)
      : rows_(rows), depth_(depth), width_(width), height_(height),
        rowBytes_(DeviceBitmapRowBytes(depth, width)) {}

  // A width of 0 has to count as done: x_ is raised before it is compared with the width, so it
  // would never match and the row would never end.
  bool done() const { return y_ >= height_ || width_ == 0; }

  // Returns false once every pixel has been written.
  bool Put(unsigned value) {
    if (done()) return false;
    uint8_t* row = rows_ + rowBytes_ * static_cast<size_t>(y_);
    if (depth_ == 1) {
      // The leftmost pixel takes the highest bit.
      if (value & 1) row[x_ >> 3] |= static_cast<uint8_t>(0x80 >> (x_ & 7));
    } else {
      // Four pixels share a byte, leftmost highest: x = 5 goes to byte 1, shifted left by 4.
      row[x_ >> 2] |= static_cast<uint8_t>((value & 3) << (6 - 2 * (x_ & 3)));
    }
    if (++x_ == width_) {
      x_ = 0;
      ++y_;
    }
    return !done();
  }

 private:
  uint8_t* rows_;
  int depth_, width_, height_;
  size_t rowBytes_;
  int x_ = 0, y_ = 0;
};

// The high bit of each byte tells a run from literal pixels. Both may cross row ends, since the
// stream has no row fill. If the data ends early, the remaining pixels keep the 0 of the output
// buffer.
void ExpandGrey(const uint8_t* data, size_t dataSize, const DeviceImageInfo& info, uint8_t* rows) {
  GreyRowWriter out(rows, info.depth, info.width, info.height);
  for (size_t i = 0; i < dataSize && !out.done(); ++i) {
    const uint8_t b = data[i];
    if (info.depth == 1) {
      if (b & 0x80) {
        // Six bits hold the run length less 8, giving 8 to 71 pixels, and the lowest bit holds the
        // value. 0x85 stands for 10 pixels of 1.
        const int n = ((b >> 1) & 0x3F) + 8;
        for (int k = 0; k < n && out.Put(b & 1); ++k) {}
      } else {
        // Seven literal pixels, from bit 6 down. Put returns false after the last pixel of the
        // picture, so filler bits are ignored.
        for (int bit = 6; bit >= 0 && out.Put((b >> bit) & 1); --bit) {}
      }
    } else {
      if (b & 0x80) {
        // Five bits hold the run length less 4, giving 4 to 35 pixels, and the low two bits hold
        // the value. 0x8B stands for 6 pixels of 3.
        const int n = ((b >> 2) & 0x1F) + 4;
        for (int k = 0; k < n && out.Put(b & 3); ++k) {}
      } else {
        for (int shift = 4; shift >= 0 && out.Put((b >> shift) & 3); shift -= 2) {}
      }
    }
  }
}

// 8-bit data: control words of two control bytes, each followed in turn by its data units of two
// pixels. A control byte below 0x80 repeats one unit that many times; from 0x80 up it copies
// (byte & 0x7F) units. A control word of 0 ends the stream.
void ExpandColour(const uint8_t* data, size_t dataSize, size_t pixelCount, uint8_t* out) {
  size_t pos = 0;
  size_t written = 0;
  // Each half of a unit is checked separately, because an odd pixel count leaves only the first
  // half of the last unit in use.
  auto put = [&](uint8_t a, uint8_t b) {
    if (written < pixelCount) out[written++] = a;
    if (written < pixelCount) out[written++] = b;
  };
  while (written < pixelCount && pos + 2 <= dataSize) {
    const uint8_t control[2] = {data[pos], data[pos + 1]};
    pos += 2;
    if (control[0] == 0 && control[1] == 0) return;
    for (uint8_t c : control) {
      if (c < 0x80) {
        // A repeat count of 0 beside a nonzero control byte still uses up one unit, though it
        // writes nothing. By contrast, 0x80 copies no units and uses no data.
        if (pos + 2 > dataSize) return;
        const uint8_t a = data[pos], b = data[pos + 1];
        pos += 2;
        for (int k = 0; k < c && written < pixelCount; ++k) put(a, b);
      } else {
        for (int k = 0; k < (c & 0x7F); ++k) {
          if (pos + 2 > dataSize) return;
          put(data[pos], data[pos + 1]);
          pos += 2;
        }
      }
      // Once the picture is full, the data of the second control byte no longer matters.
      if (written >= pixelCount) return;
    }
  }
}

// Pixel values of uncompressed grey rows, one per pixel.
void GreyRowsToValues(const uint8_t* rows, const DeviceImageInfo& info, uint8_t* values) {
  const size_t rowBytes = DeviceBitmapRowBytes(info.depth, info.width);
  for (int y = 0; y < info.height; ++y) {
    const uint8_t* row = rows + rowBytes * static_cast<size_t>(y);
    uint8_t* v = values + static_cast<size_t>(y) * info.width;
    for (int x = 0; x < info.width; ++x) {
      if (info.depth == 1) {
        const bool bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
        // One-bit values are only names for two levels given in the header. Two-bit values are
        // levels already.
        v[x] = static_cast<uint8_t>(bit ? info.levelOfOne : info.levelOfZero);
      } else {
        v[x] = static_cast<uint8_t>((row[x >> 2] >> (6 - 2 * (x & 3))) & 3);
      }
    }
  }
}

// ---- Encoders ----

// Pixels of uncompressed grey rows as one stream, padding left out.
std::vector<uint8_t> GreyStream(const uint8_t* rows, const DeviceImageInfo& info) {
  // Keeps the raw bits, unlike GreyRowsToValues. The level assignment stays in the header flags,
  // which CompressDeviceBitmap carries over.
  std::vector<uint8_t> values(info.pixelCount);
  const size_t rowBytes = DeviceBitmapRowBytes(info.depth, info.width);
  size_t k = 0;
  for (int y = 0; y < info.height; ++y) {
    const uint8_t* row = rows + rowBytes * static_cast<size_t>(y);
    for (int x = 0; x < info.width; ++x) {
      values[k++] = info.depth == 1 ? static_cast<uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1)
                                    : static_cast<uint8_t>((row[x >> 2] >> (6 - 2 * (x & 3))) & 3);
    }
  }
  return values;
}

// `i` must be a valid index. The result is at least 1, because the pixel at `i` counts itself.
size_t RunLength(const std::vector<uint8_t>& v, size_t i, size_t limit) {
  size_t n = 1;
  while (i + n < v.size() && n < limit && v[i + n] == v[i]) ++n;
  return n;
}

// Writes the stream that ExpandGrey reads. At each position it takes the longest run allowed, or a
// fixed group of literal pixels when the run is too short to be coded.
std::vector<uint8_t> CompressGrey(const std::vector<uint8_t>& v, int depth) {
  std::vector<uint8_t> out;
  const size_t minRun = depth == 1 ? 8 : 4;
  // The limits follow from the width of the length field: 8 + 63 = 71 pixels at one bit, 4 + 31 =
  // 35 at two.
  const size_t maxRun = minRun + (depth == 1 ? 0x3F : 0x1F);
  const int literal = depth == 1 ? 7 : 3;
  size_t i = 0;
  while (i < v.size()) {
    const size_t run = RunLength(v, i, maxRun);
    if (run >= minRun) {
      // Ten pixels of 1 at one bit per pixel give 0x80 | (2 << 1) | 1 = 0x85.
      out.push_back(depth == 1
                        ? static_cast<uint8_t>(0x80 | ((run - minRun) << 1) | (v[i] & 1))
                        : static_cast<uint8_t>(0x80 | ((run - minRun) << 2) | (v[i] & 3)));
      i += run;
      continue;
    }
    uint8_t b = 0;
    // A literal byte takes 7 or 3 pixels even if a run starts among them. Past the end it is
    // filled with 0, which the expander drops because the picture is already complete.
    for (int k = 0; k < literal; ++k) {
      const uint8_t px = i + k < v.size() ? v[i + k] : 0;
      b = depth == 1 ? static_cast<uint8_t>(b | ((px & 1) << (6 - k)))
                     : static_cast<uint8_t>(b | ((px & 3) << (4 - 2 * k)));
    }
    out.push_back(b);
    i += literal;
  }
  return out;
}

// Writes the stream that ExpandColour reads. The units are first divided into segments, because
// control bytes are stored in pairs ahead of the data of both.
std::vector<uint8_t> CompressColour(const uint8_t* pixels, size_t count) {
  // Units of two pixels; an odd count gets a 0 pixel to fill its last unit.
  std::vector<uint16_t> units((count + 1) / 2);
  for (size_t u = 0; u < units.size(); ++u) {
    const uint8_t a = pixels[2 * u];
    const uint8_t b = 2 * u + 1 < count ? pixels[2 * u + 1] : 0;
    units[u] = static_cast<uint16_t>((a << 8) | b);
  }
  // A control value below 0x80 is a run and owns one unit; from 0x80 up it owns (control & 0x7F)
  // consecutive units.
  struct Segment {
    uint8_t control;
    size_t first;  // index of the first unit it uses
  };
  std::vector<Segment> segments;
  size_t i = 0;
  while (i < units.size()) {
    // The count has to fit in seven bits, so a longer run is split at 127 units.
    size_t run = 1;
    while (i + run < units.size() && run < 0x7F && units[i + run] == units[i]) ++run;
    if (run >= 2) {
      segments.push_back({static_cast<uint8_t>(run), i});
      i += run;
      continue;
    }
    // A literal stretch ends where the next run of two or more begins.
    size_t n = 0;
    // Stops before a unit that equals the one after it. The units A B C C C become a literal of
    // two, control 0x82, and a run of three, control 0x03.
    while (i + n < units.size() && n < 0x7F &&
           !(i + n + 1 < units.size() && units[i + n + 1] == units[i + n])) {
      ++n;
    }
    if (n == 0) n = 1;
    segments.push_back({static_cast<uint8_t>(0x80 | n), i});
    i += n;
  }
  std::vector<uint8_t> out;
  auto emitData = [&](const Segment& s) {
    const size_t n = s.control < 0x80 ? 1 : (s.control & 0x7F);
    for (size_t k = 0; k < n; ++k) AppendBE16(out, units[s.first + k]);
  };
  for (size_t s = 0; s < segments.size(); s += 2) {
    // An odd last segment is paired with 0x80, which owns no units, so its index 0 is not read. A
    // filler of 0 would make the reader take one more unit.
    const Segment second = s + 1 < segments.size() ? segments[s + 1] : Segment{0x80, 0};
    out.push_back(segments[s].control);
    out.push_back(second.control);
    emitData(segments[s]);
    emitData(second);
  }
  // A control word of 0 marks the end. No segment can produce it, since runs count at least 2 and
  // literals have the high bit set.
  out.push_back(0);
  out.push_back(0);
  return out;
}

// ---- Palette ----

std::array<Rgb, 256> BuildDevicePalette() {
  static const Rgb kExtra[40] = {
      0xC0D0F0, 0x90B0F0, 0x7090D0, 0x5070D0, 0x3060E0, 0x4050E0, 0x2040C0, 0x2030B0,
      0xA0A0D0, 0x7070A0, 0x505090, 0x304090, 0x303080, 0x202070, 0x101070, 0x101050,
      0xD0B0D0, 0xB090B0, 0x908090, 0xA080A0, 0x908090, 0x907090, 0x807080, 0x806080,
      0xFFFFFF, 0xF0F0F0, 0xE0E0E0, 0xD0D0D0, 0xC0C0C0, 0xB0B0B0, 0xA0A0A0, 0x909090,
      0x808080, 0x707070, 0x606060, 0x505050, 0x404040, 0x303030, 0x202020, 0x101010};
  std::array<Rgb, 256> p{};
  // The first 216 entries form a cube of six steps per channel, red changing fastest. Index 8 is 2
  // + 6 * 1, so red 102, green 51, blue 0.
  for (int i = 0; i < 216; ++i) p[i] = MakeRgb(51 * (i % 6), 51 * ((i / 6) % 6), 51 * (i / 36));
  for (int i = 0; i < 40; ++i) p[216 + i] = kExtra[i];
  return p;
}

// Remembers the last colour looked up; pictures repeat colours a lot.
class NearestIndexCache {
 public:
  uint8_t operator()(Rgb c) {
    // valid_ is needed because last_ starts as 0, which is also a real colour.
    if (!valid_ || c != last_) {
      last_ = c;
      index_ = NearestDevicePaletteIndex(c);
      valid_ = true;
    }
    return index_;
  }

 private:
  bool valid_ = false;
  Rgb last_ = 0;
  uint8_t index_ = 0;
};

}  // namespace

// ---- Header ----

uint16_t GetDeviceBitmapSize(const uint8_t* image) { return ReadBE16(image); }
// These readers check neither the pointer nor the length, so the caller must know that a whole
// header is present. CheckDeviceBitmap tests that before it calls them.
uint16_t GetDeviceBitmapWidth(const uint8_t* image) { return ReadBE16(image + 2); }
uint16_t GetDeviceBitmapHeight(const uint8_t* image) { return ReadBE16(image + 4); }

int GetDeviceBitmapDepth(const uint8_t* image) {
  // At one bit per pixel, flag bits 1 and 2 hold a level, so both the mask and bit 0 have to be
  // looked at: 0x07 means 8, 0x01 means 2, 0x06 means 1.
  const uint8_t flags = image[6];
  if ((flags & kDepthMask) == kDepthMask) return 8;
  return (flags & 1) ? 2 : 1;
}

// Looks at the colour byte alone, not at the depth bits.
bool IsColourDeviceBitmap(const uint8_t* image) { return image[7] == 1; }

int DeviceBitmapDepth(const uint8_t* image, DeviceImageRules rules) {
  const int depth = GetDeviceBitmapDepth(image);
  // Under the grey rules the depth-8 pattern stands for a single level without pixel data, hence a
  // depth of 0.
  return rules == DeviceImageRules::Grey && depth == 8 ? 0 : depth;
}

size_t DeviceBitmapRowBytes(int depth, int width) {
  if (width <= 0) return 0;
  const size_t w = static_cast<size_t>(width);
  // The width is rounded up to 8 pixels before the depth is applied. A width of 10 takes 2 bytes
  // at one bit, 4 at two bits and 16 at eight bits.
  return static_cast<size_t>(depth) * ((w + 7) / 8);
}

size_t DeviceBitmapDataSize(int depth, int width, int height) {
  if (height <= 0) return 0;
  return DeviceBitmapRowBytes(depth, width) * static_cast<size_t>(height);
}

BitmapError CheckDeviceBitmap(const uint8_t* image, size_t available, DeviceImageInfo* infoOut,
                              DeviceImageRules rules) {
  // The details are collected in a local and copied to infoOut only when every check has passed,
  // so a failed call leaves the caller's structure alone.
  DeviceImageInfo info;
  if (!image || available < kDeviceImageHeaderSize) return kBitmapCannotRead;
  info.size = GetDeviceBitmapSize(image);
  info.width = GetDeviceBitmapWidth(image);
  info.height = GetDeviceBitmapHeight(image);
  info.flags = image[6];
  info.colourByte = image[7];
  // The size in the header must cover the header itself and fit the bytes at hand. Bytes beyond it
  // are ignored.
  if (info.size < kDeviceImageHeaderSize || info.size > available) return kBitmapCannotRead;
  info.pixelCount = static_cast<size_t>(info.width) * info.height;
  info.depth = GetDeviceBitmapDepth(image);
  if (info.depth == 8) {
    // With a colour byte of 0, or under the grey rules, depth 8 means that one level fills the
    // picture. Flags of 0x17 give level 2.
    if (rules == DeviceImageRules::Grey || info.colourByte == 0) {
      info.oneLevel = true;
      info.level = (info.flags >> 3) & 3;
    } else {
      info.colour = true;
    }
  } else {
    // Flag bits 1 and 2 give the level of a 0 pixel, bits 3 and 4 that of a 1 pixel. Flags of 0x18
    // mean levels 0 and 3. Two-bit images do not use them.
    info.levelOfZero = (info.flags >> 1) & 3;
    info.levelOfOne = (info.flags >> 3) & 3;
  }
  // A single-level image has no data to expand, so its compression bit is disregarded.
  info.compressed = !info.oneLevel && (info.flags & kDeviceImageCompressed) != 0;
  if (info.pixelCount > kMaxDeviceImagePixels) return kBitmapTooLarge;
  info.expandedDataSize = info.oneLevel ? 0 : DeviceBitmapDataSize(info.depth, info.width, info.height);
  // Only uncompressed data has a length that can be checked here. The expanders watch the end of
  // compressed data themselves. The subtraction cannot wrap, as the size was checked above.
  if (!info.oneLevel && !info.compressed &&
      RequiredUncompressedData(info) > info.size - kDeviceImageHeaderSize) {
    return kBitmapCannotRead;
  }
  if (infoOut) *infoOut = info;
  return kBitmapOk;
}

// ---- Expansion ----

std::vector<uint8_t> ExpandDeviceBitmap(const uint8_t* image, size_t available, BitmapError* error,
                                        DeviceImageRules rules) {
  DeviceImageInfo info;
  const BitmapError e = CheckDeviceBitmap(image, available, &info, rules);
  SetError(error, e);
  if (e != kBitmapOk) return {};
  try {
    // A single-level record is already in its final form and is copied as it is.
    if (info.oneLevel) return std::vector<uint8_t>(image, image + info.size);
    // The result may be longer than a record can be. DecodeDeviceBitmap uses it anyway, by
    // pointer, while DecompressDeviceBitmap refuses it.
    const size_t total = kDeviceImageHeaderSize + info.expandedDataSize;
    // Zeroing matters: GreyRowWriter only sets bits, and data that ends early leaves its remaining
    // pixels at 0.
    std::vector<uint8_t> out(total, 0);
    const uint8_t flags = static_cast<uint8_t>(info.flags & ~kDeviceImageCompressed);
    WriteHeader(out.data(), total, info.width, info.height, flags, info.colour ? 1 : 0);
    const uint8_t* data = image + kDeviceImageHeaderSize;
    const size_t dataSize = info.size - kDeviceImageHeaderSize;
    uint8_t* rows = out.data() + kDeviceImageHeaderSize;
    if (!info.compressed) {
      // For colour images this copies one byte per pixel, which can be less than the space
      // reserved: 10 x 3 pixels fill 30 of 48 bytes.
      std::copy(data, data + RequiredUncompressedData(info), rows);
    } else if (info.colour) {
      ExpandColour(data, dataSize, info.pixelCount, rows);
    } else {
      ExpandGrey(data, dataSize, info, rows);
    }
    return out;
  } catch (const std::bad_alloc&) {
    SetError(error, kBitmapNoMemory);
    return {};
  }
}

std::vector<uint8_t> DecompressDeviceBitmap(const uint8_t* image, size_t available,
                                            BitmapError* error) {
  std::vector<uint8_t> out = ExpandDeviceBitmap(image, available, error);
  // Above this length the size field was cut down to the limit, so a caller could not learn the
  // true length from the record.
  if (out.size() > kMaxDeviceImageRecord) {
    SetError(error, kBitmapTooLarge);
    return {};
  }
  return out;
}

std::vector<uint8_t> CompressDeviceBitmap(const uint8_t* image, size_t available,
                                          BitmapError* error) {
  // A record that is already compressed is expanded and compressed afresh. The result is not
  // compared with the input and can be longer: 56 one-bit pixels without usable runs take 8 bytes
  // instead of 7.
  DeviceImageInfo info;
  BitmapError e = CheckDeviceBitmap(image, available, &info);
  SetError(error, e);
  if (e != kBitmapOk) return {};
  try {
    if (info.oneLevel) return std::vector<uint8_t>(image, image + info.size);
    std::vector<uint8_t> expanded;
    const uint8_t* rows = image + kDeviceImageHeaderSize;
    if (info.compressed) {
      expanded = ExpandDeviceBitmap(image, available, error);
      // An empty result means that the expansion failed and has already set the error.
      if (expanded.empty()) return {};
      rows = expanded.data() + kDeviceImageHeaderSize;
    }
    const std::vector<uint8_t> stream =
        info.colour ? CompressColour(rows, info.pixelCount)
                    : CompressGrey(GreyStream(rows, info), info.depth);
    size_t total = kDeviceImageHeaderSize + stream.size();
    // Records are padded to an even length. The extra 0 byte lies behind the complete picture, so
    // the expanders do not use it.
    total += total & 1;
    if (total > kMaxDeviceImageRecord) {
      SetError(error, kBitmapTooLarge);
      return {};
    }
    std::vector<uint8_t> out(total, 0);
    // The other flag bits are kept, because they say which levels the one-bit values stand for.
    WriteHeader(out.data(), total, info.width, info.height,
                static_cast<uint8_t>(info.flags | kDeviceImageCompressed), info.colour ? 1 : 0);
    std::copy(stream.begin(), stream.end(), out.begin() + kDeviceImageHeaderSize);
    return out;
  } catch (const std::bad_alloc&) {
    SetError(error, kBitmapNoMemory);
    return {};
  }
}

// ---- Pixels ----

BitmapError DecodeDeviceBitmap(const uint8_t* image, size_t available, DevicePixels* out,
                               DeviceImageRules rules) {
  // Produces one byte per pixel without row fill: palette indices for colour images, levels 0 to 3
  // for the others. *out is assigned only on success.
  DeviceImageInfo info;
  BitmapError e = CheckDeviceBitmap(image, available, &info, rules);
  if (e != kBitmapOk) return e;
  try {
    DevicePixels px;
    px.width = info.width;
    px.height = info.height;
    px.colour = info.colour;
    if (info.oneLevel) {
      px.values.assign(info.pixelCount, static_cast<uint8_t>(info.level));
    } else {
      std::vector<uint8_t> expanded;
      const uint8_t* rows = image + kDeviceImageHeaderSize;
      // Compressed data is expanded into a temporary record, and only its rows are used. The
      // vector must outlive `rows`, which points into it.
      if (info.compressed) {
        expanded = ExpandDeviceBitmap(image, available, &e, rules);
        if (e != kBitmapOk) return e;
        rows = expanded.data() + kDeviceImageHeaderSize;
      }
      if (info.colour) {
        px.values.assign(rows, rows + info.pixelCount);
      } else {
        px.values.resize(info.pixelCount);
        GreyRowsToValues(rows, info, px.values.data());
      }
    }
    *out = std::move(px);
    return kBitmapOk;
  } catch (const std::bad_alloc&) {
    return kBitmapNoMemory;
  }
}

// ---- Palettes and grey levels ----

const std::array<Rgb, 4>& GreyLevelColours() {
  static const std::array<Rgb, 4> kGreys = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
  return kGreys;
}

const std::array<Rgb, 256>& DevicePalette() {
  // Built on the first call and shared from then on.
  static const std::array<Rgb, 256> kPalette = BuildDevicePalette();
  return kPalette;
}

std::vector<Rgb> CreateDevicePalette(int n) {
  const auto& p = DevicePalette();
  std::vector<Rgb> out(256, 0);
  // `n` limits only the cube entries. With n = 36, indices 36 to 215 stay 0, while the last 40
  // entries are filled in regardless.
  const int cube = std::clamp(n, 0, 216);
  for (int i = 0; i < cube; ++i) out[i] = p[i];
  for (int i = 216; i < 256; ++i) out[i] = p[i];
  return out;
}

// Compares squared distances in red, green and blue. On a tie the lowest index wins, because a
// later entry must be strictly closer. Red 60 with no green or blue gives index 1, which has red
// 51.
uint8_t NearestDevicePaletteIndex(Rgb colour) {
  const auto& p = DevicePalette();
  int best = 0;
  // -1 marks that no entry has been measured yet.
  long bestDistance = -1;
  for (int i = 0; i < 256; ++i) {
    const long dr = RgbRed(colour) - RgbRed(p[i]);
    const long dg = RgbGreen(colour) - RgbGreen(p[i]);
    const long db = RgbBlue(colour) - RgbBlue(p[i]);
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return static_cast<uint8_t>(best);
}

// The weights add up to 1, so the brightness runs from 0 to 1 and is cut into quarters. Pure green
// gives 0.7154 and level 2, pure red 0.2125 and level 0. The four GreyLevelColours map back to
// their own levels.
int GetGreyLevel(Rgb colour) {
  const double l =
      (0.2125 * RgbRed(colour) + 0.7154 * RgbGreen(colour) + 0.0721 * RgbBlue(colour)) / 255.0;
  if (l < 0.25) return 0;
  if (l < 0.5) return 1;
  if (l < 0.75) return 2;
  return 3;
}

int PaletteIndexToGreyLevel(int index) {
  // Only the colour cube is used: an index from 216 up wraps round, so 216 is treated as 0, and so
  // is a negative one.
  const int i = index < 0 ? 0 : index % 216;
  const Rgb c = DevicePalette()[i];
  const double l = 0.2125 * RgbRed(c) / 255.0 + 0.7154 * RgbGreen(c) / 255.0 +
                   0.0721 * RgbBlue(c) / 255.0;
  // The limits lie near 1/6, 1/2 and 5/6, which picks the closest of four evenly spaced levels.
  // They differ from GetGreyLevel: index 43, a grey of 51, has brightness 0.2 and gives level 1
  // here but level 0 there.
  if (l < 0.166666) return 0;
  if (l < 0.5) return 1;
  if (l < 0.833333) return 2;
  return 3;
}

// Reports the lowest level in *first and the next higher one in *second. Each is written only if
// such a level occurs, so the caller has to go by the returned count. An empty image gives 0.
int CountGreyLevels(const Image& image, int* first, int* second) {
  bool seen[4] = {false, false, false, false};
  if (!image.empty()) {
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) seen[GetGreyLevel(image.GetPixel(x, y))] = true;
    }
  }
  int count = 0;
  for (int level = 0; level < 4; ++level) {
    if (!seen[level]) continue;
    if (count == 0 && first) *first = level;
    if (count == 1 && second) *second = level;
    ++count;
  }
  return count;
}

// ---- Conversions ----

std::vector<uint8_t> GdiToDeviceBitmap(const Image& image, int depthRule, bool compress,
                                       BitmapError* error) {
  SetError(error, kBitmapOk);
  // Width and height must fit the 16-bit header fields.
  if (image.empty() || image.width > 0xFFFF || image.height > 0xFFFF) {
    SetError(error, image.empty() ? kBitmapCannotRead : kBitmapTooLarge);
    return {};
  }
  try {
    const size_t count = static_cast<size_t>(image.width) * image.height;
    // The levels are kept because the depth depends on the whole picture, and the pixels can be
    // written only once it is known.
    std::vector<uint8_t> levels(count);
    bool seen[4] = {false, false, false, false};
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const int level = GetGreyLevel(image.GetPixel(x, y));
        levels[static_cast<size_t>(y) * image.width + x] = static_cast<uint8_t>(level);
        seen[level] = true;
      }
    }
    int n = 0, lo = 0, hi = 0;
    for (int level = 0; level < 4; ++level) {
      if (!seen[level]) continue;
      if (n == 0) lo = level;
      if (n == 1) hi = level;
      ++n;
    }
    // Forces pixel data even for a single level. With hi equal to lo, both bit values name the
    // same level, and each pixel is written as 1.
    if (depthRule == kDepthAtLeastTwo && n == 1) {
      n = 2;
      hi = lo;
    } else if (depthRule == kDepthFour) {
      n = 4;
    }
    std::vector<uint8_t> out;
    if (n == 1) {
      out.assign(kDeviceImageHeaderSize, 0);
      // One level needs no pixel data: the header alone carries it in flag bits 3 and 4, so level
      // 2 gives flags of 0x17.
      WriteHeader(out.data(), kDeviceImageHeaderSize, image.width, image.height,
                  static_cast<uint8_t>(kDepthMask | (lo << 3)), 0);
      return out;
    }
    // Two levels fit one bit per pixel. Three or four levels, or kDepthFour, take two bits.
    const int depth = n == 2 ? 1 : 2;
    const size_t dataSize = DeviceBitmapDataSize(depth, image.width, image.height);
    size_t total = kDeviceImageHeaderSize + dataSize;
    total += total & 1;
    if (total > kMaxDeviceImageRecord) {
      SetError(error, kBitmapTooLarge);
      return {};
    }
    out.assign(total, 0);
    // Levels 0 and 3 give flags of 0x18, the layout that CheckDeviceBitmap takes apart. For two
    // bits per pixel only bit 0 is set.
    const uint8_t flags = depth == 1 ? static_cast<uint8_t>((lo << 1) | (hi << 3)) : 1;
    WriteHeader(out.data(), total, image.width, image.height, flags, 0);
    GreyRowWriter rows(out.data() + kDeviceImageHeaderSize, depth, image.width, image.height);
    // The writer moves from row to row by itself, so the levels can be fed in as one sequence. Row
    // fill keeps the zeros of the buffer.
    for (uint8_t level : levels) rows.Put(depth == 1 ? (level == hi ? 1 : 0) : level);
    if (compress) return CompressDeviceBitmap(out.data(), out.size(), error);
    return out;
  } catch (const std::bad_alloc&) {
    SetError(error, kBitmapNoMemory);
    return {};
  }
}

std::vector<uint8_t> GdiToColourDeviceBitmap(const Image& image, bool compress,
                                             BitmapError* error) {
  SetError(error, kBitmapOk);
  if (image.empty()) {
    SetError(error, kBitmapCannotRead);
    return {};
  }
  // Space is counted with each row rounded up to 8 pixels, though the pixels are written below
  // without gaps. The unused bytes at the end stay 0.
  const size_t total =
      kDeviceImageHeaderSize + DeviceBitmapDataSize(8, image.width, image.height);
  if (image.width > 0xFFFF || image.height > 0xFFFF || total > kMaxDeviceImageRecord) {
    SetError(error, kBitmapTooLarge);
    return {};
  }
  try {
    std::vector<uint8_t> out(total, 0);
    WriteHeader(out.data(), total, image.width, image.height, kDepthMask, 1);
    uint8_t* p = out.data() + kDeviceImageHeaderSize;
    NearestIndexCache nearest;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) *p++ = nearest(image.GetPixel(x, y));
    }
    if (compress) return CompressDeviceBitmap(out.data(), out.size(), error);
    return out;
  } catch (const std::bad_alloc&) {
    SetError(error, kBitmapNoMemory);
    return {};
  }
}

Image DeviceBitmapToImage(const uint8_t* image, size_t available, const std::array<Rgb, 4>& greys,
                          DeviceImageRules rules, BitmapError* error) {
  // Yields an 8-bit image whose pixels are the decoded values unchanged. The palette gives them
  // their meaning: the device palette for colour, `greys` by level otherwise.
  DevicePixels px;
  const BitmapError e = DecodeDeviceBitmap(image, available, &px, rules);
  SetError(error, e);
  if (e != kBitmapOk) return Image();
  try {
    Image out;
    out.width = px.width;
    out.height = px.height;
    out.bitsPerPixel = 8;
    if (px.colour) {
      out.palette.assign(DevicePalette().begin(), DevicePalette().end());
    } else {
      out.palette.assign(greys.begin(), greys.end());
    }
    // Moved, not copied, so `px` must not be used for pixel data after this line.
    out.pixels = std::move(px.values);
    return out;
  } catch (const std::bad_alloc&) {
    SetError(error, kBitmapNoMemory);
    return Image();
  }
}

std::vector<uint8_t> GreyDeviceBitmapToColour(const uint8_t* image, size_t available,
                                              const std::array<uint8_t, 4>& levelToIndex,
                                              BitmapError* error) {
  DeviceImageInfo info;
  BitmapError e = CheckDeviceBitmap(image, available, &info);
  SetError(error, e);
  if (e != kBitmapOk) return {};
  try {
    // Single-level and colour records come back unchanged, so levelToIndex is not applied to them.
    if (info.oneLevel || info.colour) return std::vector<uint8_t>(image, image + info.size);
    DevicePixels px;
    e = DecodeDeviceBitmap(image, available, &px);
    if (e != kBitmapOk) {
      SetError(error, e);
      return {};
    }
    const size_t total = kDeviceImageHeaderSize + DeviceBitmapDataSize(8, info.width, info.height);
    if (total > kMaxDeviceImageRecord) {
      SetError(error, kBitmapTooLarge);
      return {};
    }
    std::vector<uint8_t> out(total, 0);
    WriteHeader(out.data(), total, info.width, info.height, kDepthMask, 1);
    uint8_t* p = out.data() + kDeviceImageHeaderSize;
    // The mask keeps the subscript within the four entries. As in GdiToColourDeviceBitmap, the
    // pixels are written without row fill, and the result is not compressed.
    for (uint8_t level : px.values) *p++ = levelToIndex[level & 3];
    return out;
  } catch (const std::bad_alloc&) {
    SetError(error, kBitmapNoMemory);
    return {};
  }
}

}  // namespace kestro
