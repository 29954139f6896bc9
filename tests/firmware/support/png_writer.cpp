/*
 * Builds PNG bytes from a bitmap without any compression library. EncodePng lays out raw scan
 * lines, wraps them in an uncompressed zlib stream and has Chunk frame the header, data and end
 * marker with a length and a Crc32; WritePng only adds the file write. Two checksums are involved,
 * a CRC over each chunk and an Adler-32 over the raw scan lines, so the pixel layout must be final
 * before either is computed.
 */
#include "firmware/support/png_writer.h"

#include <algorithm>
#include <array>

#include "kestro/common/bytes.h"
#include "kestro/platform/atomic_file.h"

namespace kestro::test {

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Inverting on entry and on exit lets an earlier result be passed back in as crc to continue
  // over further data.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  AppendBE32(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so start is taken after the length is
  // written.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  AppendBE32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> EncodePng(const firmware::EmuBitmap& bitmap, int scale) {
  scale = std::max(scale, 1);
  const uint32_t w = static_cast<uint32_t>(bitmap.Width() * scale);
  const uint32_t h = static_cast<uint32_t>(bitmap.Height() * scale);
  // Raw scan lines: filter byte 0, then red, green, blue.
  std::vector<uint8_t> raw;
  raw.reserve((static_cast<size_t>(w) * 3 + 1) * h);
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t p = bitmap.Pixel(static_cast<int>(x) / scale, static_cast<int>(y) / scale);
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
    }
  }
  // A zlib stream of stored deflate blocks.
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  // A stored block holds at most 65535 bytes: 240 x 320 pixels at scale 1 make 721 x 320 = 230720
  // bytes, so three full blocks and a last one of 34115. Testing at the end still gives an empty
  // bitmap its one final block.
  do {
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    // The length and its complement go low byte first, unlike the big-endian numbers around them.
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(pos), raw.begin() + static_cast<ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  AppendBE32(z, (b << 16) | a);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> ihdr;
  AppendBE32(ihdr, w);
  AppendBE32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

bool WritePng(const firmware::EmuBitmap& bitmap, const std::string& path, int scale) {
  return platform::WriteFileAtomically(path, EncodePng(bitmap, scale));
}

}  // namespace kestro::test
