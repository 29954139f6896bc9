/*
 * Reads Windows bitmap files of 1, 4 and 8 bits per pixel into an Image and writes images as 4-bit
 * or 8-bit files. A load passes through ParseHeader, CheckLimits, DecodePixels and MapColours in
 * that order, and each step relies on the ranges that the one before has established.
 * LoadBitmapStream first reads just enough of the file to check the headers, then the pixel data,
 * and hands the buffer to LoadBitmapData, which parses it again from the start. The encoders share
 * the header and palette writers and store their rows from the bottom up.
 */
#include "kestro/common/bmp_file.h"

#include <cstdio>
#include <new>

#include "kestro/common/bytes.h"
#include "kestro/common/device_image.h"

namespace kestro {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kCoreHeaderSize = 12;
// With this length kHeadBytes comes to 14 + 124 + 16 + 1024 = 1178 bytes. The furthest a palette
// can end is 14 + 124 + 1024 = 1162, so it lies inside the first read.
constexpr size_t kLongestInfoHeader = 124;
// Enough for the file header, the longest information header, colour masks and 256 colours.
constexpr size_t kHeadBytes = kFileHeaderSize + kLongestInfoHeader + 16 + 256 * 4;
// A file that asks for more than this to be read is not a configuration bitmap.
constexpr uint64_t kMaxReadBytes = 64u * 1024 * 1024;

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// Filled by ParseHeader. After it returns kBitmapOk the width and height are above 0, and the
// pixel data lies inside the file size it was given.
struct BmpHeader {
  uint32_t pixelOffset = 0;
  // Width and height are 64 bits wide so that negating the lowest 32-bit height, -2147483648, does
  // not overflow.
  int64_t width = 0;
  int64_t height = 0;  // always positive here
  bool topDown = false;
  int bitsPerPixel = 0;
  uint32_t compression = kBiRgb;
  uint64_t stride = 0;      // uncompressed rows
  // For run-length data this is the length of the compressed stream, not stride times height.
  uint64_t pixelBytes = 0;  // bytes of pixel data from pixelOffset
  // Filled only for 1, 4 and 8 bits per pixel. It may hold fewer colours than the pixel values can
  // name; DecodePixels gives such pixels colour 0.
  std::vector<Rgb> palette;
};

// A refusal with its reason in *why (when given).
BitmapError Refuse(BitmapError error, std::string* why, const std::string& reason) {
  // The reason is written only on a refusal, so a successful load leaves the caller's string as it
  // was.
  if (why) *why = reason;
  return error;
}

std::string Num(uint64_t value) { return std::to_string(value); }

// Checks the headers and that the file holds the palette and the pixel data. `data` holds at least
// the first min(fileSize, kHeadBytes) bytes of a file of `fileSize` bytes. *why says what is wrong.
BitmapError ParseHeader(const uint8_t* data, size_t size, uint64_t fileSize, BmpHeader* h, std::string* why) {
  // Fields are read at fixed offsets, each one after a check that `size` covers it. `size` bounds
  // what may be read from memory, while `fileSize` bounds the pixel data, which need not be in
  // memory yet.
  const BitmapError bad = kBitmapCannotRead;
  if (size < 2 || data[0] != 'B' || data[1] != 'M') return Refuse(bad, why, "not a Windows bitmap file");
  // The 4 bytes after the file header hold the length of the information header, which decides the
  // layout of the rest.
  if (size < kFileHeaderSize + 4) return Refuse(bad, why, "the file ends inside its header");
  h->pixelOffset = ReadLE32(data + 10);
  const uint32_t infoSize = ReadLE32(data + 14);
  // infoSize can be any 32-bit value at this point. The branches below refuse all but 12 and 40 to
  // 124 before the offset is used.
  size_t paletteOffset = kFileHeaderSize + infoSize;
  size_t entrySize = 4;
  uint32_t coloursUsed = 0;
  // The 12-byte header has unsigned 16-bit sizes, no compression field and no colour count. So
  // compression stays kBiRgb, the palette has its full length, and its entries take 3 bytes
  // instead of 4.
  if (infoSize == kCoreHeaderSize) {
    if (size < kFileHeaderSize + kCoreHeaderSize) return Refuse(bad, why, "the file ends inside its header");
    h->width = ReadLE16(data + 18);
    h->height = ReadLE16(data + 20);
    h->bitsPerPixel = ReadLE16(data + 24);
    entrySize = 3;
  } else if (infoSize >= kInfoHeaderSize && infoSize <= kLongestInfoHeader) {
    // At least 54 bytes are present after this check, which covers the fixed fields read below and
    // the image size at byte 34.
    if (size < kFileHeaderSize + infoSize) return Refuse(bad, why, "the file ends inside its header");
    h->width = static_cast<int32_t>(ReadLE32(data + 18));
    h->height = static_cast<int32_t>(ReadLE32(data + 22));
    h->bitsPerPixel = ReadLE16(data + 28);
    h->compression = ReadLE32(data + 30);
    coloursUsed = ReadLE32(data + 46);
    if (infoSize == kInfoHeaderSize && h->compression == kBiBitfields) paletteOffset += 12;
    if (infoSize == kInfoHeaderSize && h->compression == kBiAlphaBitfields) paletteOffset += 16;
  } else {
    return Refuse(bad, why, "an information header of " + Num(infoSize) + " bytes (12 and 40 to 124 are read)");
  }
  if (h->width <= 0 || h->height == 0) {
    return Refuse(bad, why, "a width of " + std::to_string(h->width) + " and a height of " + std::to_string(h->height) +
                                " pixels");
  }
  // A negative height marks rows stored from the top down. The sign moves into topDown, so later
  // code can use the height as a plain count.
  if (h->height < 0) {
    h->topDown = true;
    h->height = -h->height;
  }
  const int bpp = h->bitsPerPixel;
  // Depths of 16, 24 and 32 pass here, so that CheckLimits can refuse them as kBitmapWrongDepth
  // instead of as an unreadable file.
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    return Refuse(bad, why, std::to_string(bpp) + " bits per pixel (1, 4 and 8 are read)");
  }
  auto compression = [&]() {
    return Refuse(bad, why, "compression " + Num(h->compression) + " with " + std::to_string(bpp) + " bits per pixel" +
                                (h->topDown ? " from the top down" : ""));
  };
  // Run-length data is accepted only at its own depth and from the bottom up, and the mask forms
  // only with 16 or 32 bits. The decoder can therefore tell 4-bit from 8-bit runs by the
  // compression alone.
  switch (h->compression) {
    case kBiRgb: break;
    case kBiRle8: if (bpp != 8 || h->topDown) return compression(); break;
    case kBiRle4: if (bpp != 4 || h->topDown) return compression(); break;
    case kBiBitfields:
    case kBiAlphaBitfields: if (bpp != 16 && bpp != 32) return compression(); break;
    default: return compression();
  }
  if (bpp <= 8) {
    const uint32_t full = 1u << bpp;
    // A count of 0 or one above the depth's range means a full palette. At 4 bits per pixel, 0 and
    // 300 both give 16 entries, while 5 gives 5.
    const uint32_t entries = coloursUsed == 0 || coloursUsed > full ? full : coloursUsed;
    const uint64_t paletteEnd = paletteOffset + static_cast<uint64_t>(entries) * entrySize;
    // The end is computed in 64 bits and compared with `size` because the entries are read from
    // memory right below.
    if (paletteEnd > size || paletteEnd > fileSize) return Refuse(bad, why, "the file ends inside its colour table");
    h->palette.resize(entries);
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* e = data + paletteOffset + i * entrySize;
      // File entries are stored as blue, green, red.
      h->palette[i] = MakeRgb(e[2], e[1], e[0]);
    }
  }
  // Besides refusing an offset inside the headers, this keeps fileSize - pixelOffset below from
  // wrapping.
  if (h->pixelOffset < kFileHeaderSize + infoSize || h->pixelOffset > fileSize) {
    return Refuse(bad, why, "pixel data at byte " + Num(h->pixelOffset) + " of a file of " + Num(fileSize) + " bytes");
  }
  // Rows are padded to whole 32-bit words. A width of 10 at 4 bits is 40 bits, (40 + 31) / 32 = 2
  // words, so 8 bytes.
  h->stride = ((static_cast<uint64_t>(h->width) * bpp + 31) / 32) * 4;
  if (h->compression == kBiRle8 || h->compression == kBiRle4) {
    const uint32_t imageSize = ReadLE32(data + 34);
    const uint64_t rest = fileSize - h->pixelOffset;
    // An image size of 0, or one larger than what is left of the file, is replaced by the rest of
    // the file. DecodeRle stops by itself at the end of the bitmap.
    h->pixelBytes = imageSize != 0 && imageSize <= rest ? imageSize : rest;
  } else {
    // The product fits 64 bits even at the extremes: a stride of 2^33 - 4 times a height of 2^31.
    h->pixelBytes = h->stride * static_cast<uint64_t>(h->height);
    if (h->pixelBytes > fileSize - h->pixelOffset) {
      return Refuse(bad, why, std::to_string(h->width) + " x " + std::to_string(h->height) + " pixels need " +
                                  Num(h->pixelBytes) + " bytes of pixel data; the file holds " +
                                  Num(fileSize - h->pixelOffset));
    }
  }
  return kBitmapOk;
}

// The size is judged before the depth, so a picture that fails both is reported by its size.
// Passing also proves that width and height fit an int, which the casts in DecodePixels need.
BitmapError CheckLimits(const BmpHeader& h, const BmpLimits& limits, std::string* why) {
  auto size = [&](const char* bound, int width, int height) {
    return std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels (" + bound + " " +
           std::to_string(width) + " x " + std::to_string(height) + ")";
  };
  if (h.width < limits.minWidth || h.height < limits.minHeight) {
    return Refuse(kBitmapTooSmall, why, size("at least", limits.minWidth, limits.minHeight));
  }
  if (h.width > limits.maxWidth || h.height > limits.maxHeight) {
    return Refuse(kBitmapTooLarge, why, size("at most", limits.maxWidth, limits.maxHeight));
  }
  if (h.bitsPerPixel >= 16) {
    return Refuse(kBitmapWrongDepth, why, std::to_string(h.bitsPerPixel) + " bits per pixel (1, 4 and 8 are read)");
  }
  return kBitmapOk;
}

// Run-length data into a buffer of palette indices (rows bottom-up as stored; skipped pixels 0).
void DecodeRle(const uint8_t* p, size_t n, const BmpHeader& h, std::vector<uint8_t>* indices) {
  // Data that breaks off ends the decoding without an error. Pixels not reached keep the 0 they
  // were created with.
  const int64_t w = h.width, rows = h.height;
  const bool four = h.compression == kBiRle4;
  int64_t x = 0, y = 0;
  size_t pos = 0;
  // x advances even when nothing is stored, so a run that crosses the right edge drops its excess
  // instead of wrapping into the next row.
  auto put = [&](uint8_t v) {
    if (x < w && y < rows) (*indices)[static_cast<size_t>(y * w + x)] = v;
    ++x;
  };
  while (pos + 2 <= n && y < rows) {
    const uint8_t count = p[pos], value = p[pos + 1];
    pos += 2;
    if (count > 0) {
      // In 4-bit data the two halves of the byte alternate, high half first: count 5 with value
      // 0x3A gives 3, A, 3, A, 3.
      for (int k = 0; k < count && x < w; ++k) {
        put(four ? static_cast<uint8_t>((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      if (pos + 2 > n) return;
      // A delta may leave the picture. `put` then stores nothing, and the outer loop ends once y
      // reaches the row count.
      x += p[pos];
      y += p[pos + 1];
      pos += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      // Five 4-bit pixels take 3 bytes, and the step at the end of this branch adds 1 byte of
      // padding to make 4. If that step goes past the end, the loop condition stops the decoding.
      const size_t bytes = four ? (value + 1u) / 2 : value;
      if (pos + bytes > n) return;
      for (int k = 0; k < value; ++k) {
        const uint8_t b = p[pos + (four ? k / 2 : k)];
        put(four ? static_cast<uint8_t>((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      pos += bytes + (bytes & 1);
    }
  }
}

BitmapError DecodePixels(const uint8_t* data, size_t size, const BmpHeader& h, Image* out, std::string* why) {
  // Both terms are added in 64 bits, so the sum cannot wrap before it is compared.
  if (h.pixelOffset + h.pixelBytes > size) return Refuse(kBitmapCannotRead, why, "the file ends inside its pixel data");
  const int w = static_cast<int>(h.width), rows = static_cast<int>(h.height);
  // The picture is built in a local image and moved at the end, so *out is untouched when this
  // fails.
  Image img;
  if (!Image::CreateRgb(w, rows, 0, &img)) return Refuse(kBitmapNoMemory, why, "out of memory");
  const uint8_t* pixels = data + h.pixelOffset;
  auto colourOf = [&](uint8_t index) { return index < h.palette.size() ? h.palette[index] : 0; };
  if (h.compression == kBiRle8 || h.compression == kBiRle4) {
    // Run-length codes can skip pixels and rows, so the indices are first gathered in a zeroed
    // buffer and then coloured in one pass.
    std::vector<uint8_t> indices(static_cast<size_t>(w) * rows, 0);
    DecodeRle(pixels, static_cast<size_t>(h.pixelBytes), h, &indices);
    for (int r = 0; r < rows; ++r) {
      for (int x = 0; x < w; ++x) {
        // The first stored row is the bottom one: with 3 rows, r = 0 goes to y = 2.
        img.SetPixel(x, rows - 1 - r, colourOf(indices[static_cast<size_t>(r) * w + x]));
      }
    }
  } else {
    for (int r = 0; r < rows; ++r) {
      const uint8_t* row = pixels + h.stride * static_cast<uint64_t>(r);
      const int y = h.topDown ? r : rows - 1 - r;
      for (int x = 0; x < w; ++x) {
        uint8_t index;
        switch (h.bitsPerPixel) {
          // The leftmost pixel is in the highest bit. For x = 10 this reads byte 1 and shifts it
          // right by 5.
          case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
          case 4: index = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4); break;
          // This is the 8-bit case, since CheckLimits has already refused anything deeper.
          default: index = row[x]; break;
        }
        img.SetPixel(x, y, colourOf(index));
      }
    }
  }
  *out = std::move(img);
  return kBitmapOk;
}

// Maps the colours as the options say, then checks that the grey record of the picture (one or two
// bits per pixel by the grey levels counted) fits a record. Colours that are kept are not counted.
BitmapError MapColours(const BitmapLoadOptions& options, Image* img, std::string* why) {
  // In Colour mode the flags stay false, so the size check below counts one bit per pixel.
  bool seen[4] = {false, false, false, false};
  if (options.mode != BmpColourMode::Colour) {
    const auto& targets =
        options.mode == BmpColourMode::Grey ? GreyLevelColours() : options.levelColours;
    for (int y = 0; y < img->height; ++y) {
      for (int x = 0; x < img->width; ++x) {
        const int level = GetGreyLevel(img->GetPixel(x, y));
        seen[level] = true;
        img->SetPixel(x, y, targets[level]);
      }
    }
  }
  const int levels = seen[0] + seen[1] + seen[2] + seen[3];
  // Each bit of depth takes whole bytes per row. A 320 x 240 picture with three levels needs 2 *
  // 240 * 40 = 19200 bytes. At one bit, 1024 x 511 gives 65408 and passes, while 1024 x 512 gives
  // 65536 and is refused.
  const uint64_t bytes = static_cast<uint64_t>(levels > 2 ? 2 : 1) * img->height *
                         ((static_cast<uint64_t>(img->width) + 7) / 8);
  if (bytes < 65528) return kBitmapOk;
  return Refuse(kBitmapTooLarge, why,
                std::to_string(img->width) + " x " + std::to_string(img->height) + " pixels need " + Num(bytes) +
                    " bytes in the remote's form (at most 65527)");
}

// `offset` has to equal 54 + 4 * colours, that is 118 for 16 colours and 1078 for 256, because the
// callers append the palette and then the rows straight after these headers. The positive height
// tells readers that the rows run from the bottom up.
void AppendFileHeaders(std::vector<uint8_t>& out, const Image& image, uint32_t bits,
                       uint32_t offset, uint32_t rowSize, uint32_t colours) {
  const uint32_t imageSize = rowSize * static_cast<uint32_t>(image.height);
  out.push_back('B');
  out.push_back('M');
  AppendLE32(out, offset + imageSize);
  AppendLE32(out, 0);  // two reserved words
  AppendLE32(out, offset);
  AppendLE32(out, kInfoHeaderSize);
  AppendLE32(out, static_cast<uint32_t>(image.width));
  AppendLE32(out, static_cast<uint32_t>(image.height));
  // Two 16-bit fields are written as one word: 8 bits per pixel gives 0x00080001, stored as 01 00
  // 08 00.
  AppendLE32(out, 1 | (bits << 16));  // planes, bits per pixel
  AppendLE32(out, kBiRgb);
  AppendLE32(out, imageSize);
  AppendLE32(out, 0);  // resolutions
  AppendLE32(out, 0);
  AppendLE32(out, colours);
  AppendLE32(out, colours);
}

// Uses the byte order in which ParseHeader reads 4-byte entries, with the unused fourth byte set
// to 0.
void AppendColour(std::vector<uint8_t>& out, Rgb c) {
  out.push_back(static_cast<uint8_t>(RgbBlue(c)));
  out.push_back(static_cast<uint8_t>(RgbGreen(c)));
  out.push_back(static_cast<uint8_t>(RgbRed(c)));
  out.push_back(0);
}

// Image sizes a .bmp header can hold without the file growing past 2 GiB.
bool Writable(const Image& image, uint32_t bits) {
  if (image.empty()) return false;
  // The row is rounded up to 32 bits, so 5 pixels at 4 bits take 4 bytes. The limit stays 65536
  // bytes below 2 GiB, which leaves room for the headers and the palette.
  const uint64_t row = ((static_cast<uint64_t>(image.width) * bits + 31) & ~uint64_t{31}) / 8;
  return row * static_cast<uint64_t>(image.height) < 0x7FFF0000u;
}

}  // namespace

// `data` must be the complete file, which is why its size is passed to ParseHeader twice. Memory
// for the picture is asked for only after the limits have passed.
BitmapError DecodeBmp(const uint8_t* data, size_t size, const BmpLimits& limits, Image* out, std::string* why) {
  if (!data) return Refuse(kBitmapCannotRead, why, "no data");
  BmpHeader h;
  BitmapError e = ParseHeader(data, size, size, &h, why);
  if (e == kBitmapOk) e = CheckLimits(h, limits, why);
  if (e == kBitmapOk) e = DecodePixels(data, size, h, out, why);
  return e;
}

BitmapError LoadBitmapData(const uint8_t* data, size_t size, const BitmapLoadOptions& options, Image* out,
                           std::string* why) {
  // Decoding and colour mapping work on a local image, so a picture refused by either step never
  // reaches *out.
  Image img;
  BitmapError e = DecodeBmp(data, size, options.limits, &img, why);
  if (e == kBitmapOk) e = MapColours(options, &img, why);
  if (e == kBitmapOk) *out = std::move(img);
  return e;
}

// Measures and reads the file from its beginning, whatever its current position. The file stays
// open and is left where the last read or seek ended.
BitmapError LoadBitmapStream(std::FILE* file, const BitmapLoadOptions& options, Image* out, std::string* why) {
  const BitmapError bad = kBitmapCannotRead;
  if (!file) return Refuse(bad, why, "no file");
  if (std::fseek(file, 0, SEEK_END) != 0) return Refuse(bad, why, "cannot read the file");
  const long end = std::ftell(file);
  if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) return Refuse(bad, why, "cannot read the file");
  const uint64_t fileSize = static_cast<uint64_t>(end);
  try {
    // The headers first; the pixel data only once the headers have passed every check.
    std::vector<uint8_t> bytes(static_cast<size_t>(fileSize < kHeadBytes ? fileSize : kHeadBytes));
    // For an empty file this asks for 0 bytes and succeeds; ParseHeader then refuses the file for
    // having no signature.
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      return Refuse(bad, why, "cannot read the file");
    }
    BmpHeader h;
    // The true file size goes along with the shorter buffer, so missing pixel data is noticed
    // before any of it is read.
    BitmapError e = ParseHeader(bytes.data(), bytes.size(), fileSize, &h, why);
    if (e == kBitmapOk) e = CheckLimits(h, options.limits, why);
    if (e != kBitmapOk) return e;
    // Counted from the start of the file: an 8-bit picture of 100 x 100 pixels at offset 1078
    // needs 11078 bytes. Anything after the pixel data is not read.
    const uint64_t need = h.pixelOffset + h.pixelBytes;
    if (need > kMaxReadBytes) return Refuse(bad, why, "more than " + Num(kMaxReadBytes) + " bytes of pixel data");
    if (need > bytes.size()) {
      const size_t had = bytes.size();
      bytes.resize(static_cast<size_t>(need));
      // Continues where the first read stopped, so the file must not be repositioned in between.
      if (std::fread(bytes.data() + had, 1, bytes.size() - had, file) != bytes.size() - had) {
        return Refuse(bad, why, "cannot read the file");
      }
    }
    return LoadBitmapData(bytes.data(), bytes.size(), options, out, why);
  } catch (const std::bad_alloc&) {
    return Refuse(kBitmapNoMemory, why, "out of memory");
  }
}

// Returns an empty vector for an image that Writable refuses. Colours are reduced to the four grey
// levels, so only indices 0 to 3 occur in the rows.
std::vector<uint8_t> EncodeBitmapFile4(const Image& image) {
  if (!Writable(image, 4)) return {};
  const uint32_t rowSize = ((static_cast<uint32_t>(image.width) * 4 + 31) & ~31u) / 8;
  std::vector<uint8_t> out;
  out.reserve(kBmp4PixelOffset + static_cast<size_t>(rowSize) * image.height);
  AppendFileHeaders(out, image, 4, kBmp4PixelOffset, rowSize, 16);
  for (int i = 0; i < 16; ++i) AppendColour(out, i < 4 ? GreyLevelColours()[i] : 0);
  for (int y = image.height - 1; y >= 0; --y) {
    const size_t start = out.size();
    // The zero fill supplies the row padding, and the OR below depends on it.
    out.resize(start + rowSize, 0);
    for (int x = 0; x < image.width; ++x) {
      const int level = GetGreyLevel(image.GetPixel(x, y));
      // The left pixel of each pair goes into the high half of the byte.
      out[start + x / 2] |= static_cast<uint8_t>((x & 1) ? level : level << 4);
    }
  }
  return out;
}

std::vector<uint8_t> EncodeBitmapFile8(const Image& image) {
  if (!Writable(image, 8)) return {};
  const uint32_t rowSize = ((static_cast<uint32_t>(image.width) * 8 + 31) & ~31u) / 8;
  std::vector<uint8_t> out;
  out.reserve(kBmp8PixelOffset + static_cast<size_t>(rowSize) * image.height);
  AppendFileHeaders(out, image, 8, kBmp8PixelOffset, rowSize, 256);
  // The palette is written in device order, so the indices stored in the rows are device palette
  // indices as they stand.
  for (Rgb c : DevicePalette()) AppendColour(out, c);
  Rgb last = 0;
  // Starts the pair off consistent: `last` is 0, so a first pixel of colour 0 takes this index
  // without a lookup. Later lookups, which can scan all 256 entries, happen only when the colour
  // changes.
  uint8_t lastIndex = NearestDevicePaletteIndex(0);
  for (int y = image.height - 1; y >= 0; --y) {
    const size_t start = out.size();
    out.resize(start + rowSize, 0);
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = image.GetPixel(x, y);
      if (c != last) {
        last = c;
        lastIndex = NearestDevicePaletteIndex(c);
      }
      out[start + x] = lastIndex;
    }
  }
  return out;
}

}  // namespace kestro
