#pragma once
// The remote's own image format (device image, "DeviceBitmap"): an 8-byte big-endian header and
// 1-bit, 2-bit or 8-bit pixels, optionally run-length compressed.
//
//   offset 0  size    total bytes including the header (16 bits)
//          2  width   pixels (16 bits)
//          4  height  pixels (16 bits)
//          6  flags   bit 7 compressed; bits 0-2 all set: 8 bits per pixel (colour byte not 0) or
//                     one grey level for every pixel, no pixel data (colour byte 0; level in bits
//                     3-4); else bit 0 set: 2 bits per pixel (grey levels); else 1 bit per pixel,
//                     a 0 pixel showing the level in bits 1-2 and a 1 pixel the level in bits 3-4
//          7  colour  1 for an 8-bit palette-index image, 0 for a grey image
//          8  pixel data
//
// Uncompressed rows, top to bottom: 1 bit: (width + 7) / 8 bytes, leftmost pixel in the highest
// bit; 2 bits: (width + 3) / 4 bytes rounded up to an even count, leftmost pixel in the two highest
// bits; 8 bits: width bytes without fill. An uncompressed image has depth x height x ((width + 7) / 8)
// data bytes; for 8-bit images the bytes after the width x height pixels are 0.
//
// Everything here reads images from untrusted buffers: a function is given the bytes available
// and never reads past them or past the image's own size.
//
// Grey levels: 0 black, 1 0x555555, 2 0xAAAAAA, 3 white. Colour images index the 256-entry device
// palette (the 6 x 6 x 6 cube, red fastest, then 40 further colours).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kestro/common/image.h"

namespace kestro {

constexpr size_t kDeviceImageHeaderSize = 8;
constexpr uint8_t kDeviceImageCompressed = 0x80;
// A record's size is a 16-bit field.
constexpr size_t kMaxDeviceImageRecord = 0xFFFF;
// Limit of width x height of an image expanded in memory. A compressed record of at most 65535
// bytes describes at most about 5.6 million pixels (508 pixels per six bytes of 8-bit data), so no
// image the format can carry is refused; a header that claims more is refused as too large.
constexpr size_t kMaxDeviceImagePixels = 8u * 1024 * 1024;

// Which firmware generation's reading rules apply. The grey-screen generation knows no 8-bit
// images: bits 0-2 all set always mean one grey level, and the colour byte is never looked at.
enum class DeviceImageRules { Colour, Grey };

// ---- Header fields (the image must have at least 8 bytes) ----
uint16_t GetDeviceBitmapSize(const uint8_t* image);
uint16_t GetDeviceBitmapWidth(const uint8_t* image);
uint16_t GetDeviceBitmapHeight(const uint8_t* image);
// 8 when bits 0-2 of the flags are all set, 2 when bit 0 is set, else 1.
int GetDeviceBitmapDepth(const uint8_t* image);
// The colour byte is 1.
bool IsColourDeviceBitmap(const uint8_t* image);
// The firmware's name: the same answer, except that the grey rules give 0 for a one-level image.
int DeviceBitmapDepth(const uint8_t* image, DeviceImageRules rules = DeviceImageRules::Colour);

// Bytes an uncompressed image's data takes: depth x height x ((width + 7) / 8).
size_t DeviceBitmapDataSize(int depth, int width, int height);
// Bytes of one uncompressed row.
size_t DeviceBitmapRowBytes(int depth, int width);

// The header taken apart, as the reading rules see it.
struct DeviceImageInfo {
  uint16_t size = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t flags = 0;
  uint8_t colourByte = 0;
  int depth = 1;            // 1, 2 or 8
  bool compressed = false;  // flag bit 7 (never set for a one-level image in the result)
  bool oneLevel = false;    // no pixel data; every pixel shows `level`
  bool colour = false;      // 8-bit palette indices
  int level = 0;            // one-level images: the grey level
  int levelOfZero = 0;      // 1-bit images: level of a 0 pixel (flag bits 1-2)
  int levelOfOne = 0;       // 1-bit images: level of a 1 pixel (flag bits 3-4)
  size_t pixelCount = 0;    // width x height
  size_t expandedDataSize = 0;  // DeviceBitmapDataSize of the image
};

// Checks an image in a buffer of `available` bytes: at least 8 bytes, a size of at least 8 that
// the buffer covers, uncompressed data that covers every row, at most
// kMaxDeviceImagePixels pixels. Returns kBitmapCannotRead or kBitmapTooLarge on failure.
//
// A colour-rules image with a colour byte other than 0 but 1 or 2 bits per pixel is read as the
// grey image its flags describe (its data has no palette indices to give).
BitmapError CheckDeviceBitmap(const uint8_t* image, size_t available, DeviceImageInfo* info,
                              DeviceImageRules rules = DeviceImageRules::Colour);

// ---- Expansion ----

// An uncompressed copy: header with flags bit 7 cleared, colour byte 1 for 8-bit images else 0,
// size field 8 + DeviceBitmapDataSize (0xFFFF when that does not fit 16 bits; the vector's length
// is always the true size), then the uncompressed rows. Compressed data is expanded until every
// pixel is written or the data (size - 8 bytes) is used up; pixels not reached stay 0. An image
// that is not compressed is copied. A one-level image is copied as it is. Empty on failure, with
// *error set when given.
std::vector<uint8_t> ExpandDeviceBitmap(const uint8_t* image, size_t available,
                                        BitmapError* error = nullptr,
                                        DeviceImageRules rules = DeviceImageRules::Colour);
// The editor's form: the same, but a result that does not fit a record's 16-bit size is refused
// (kBitmapTooLarge).
std::vector<uint8_t> DecompressDeviceBitmap(const uint8_t* image, size_t available,
                                            BitmapError* error = nullptr);

// The run-length encoders (used to pack the firmware's built-in images; the editor writes
// uncompressed records). Input is an uncompressed image; the result is the compressed record,
// or empty when it would not fit a 16-bit size. A one-level image is returned unchanged.
std::vector<uint8_t> CompressDeviceBitmap(const uint8_t* image, size_t available,
                                          BitmapError* error = nullptr);

// ---- Pixels ----

// A device image decoded to one value per pixel: grey levels 0-3, or palette indices for colour
// images. Rows top to bottom, width values each.
struct DevicePixels {
  int width = 0;
  int height = 0;
  bool colour = false;
  std::vector<uint8_t> values;
};

BitmapError DecodeDeviceBitmap(const uint8_t* image, size_t available, DevicePixels* out,
                               DeviceImageRules rules = DeviceImageRules::Colour);

// ---- Palettes and grey levels ----

// The four fixed grey colours of levels 0 to 3.
const std::array<Rgb, 4>& GreyLevelColours();
// The 256 device palette colours: the cube (index = r + 6 g + 36 b over the levels 0, 51, 102,
// 153, 204, 255), then the 40 further colours at 216 to 255.
const std::array<Rgb, 256>& DevicePalette();
// The first n cube colours (n at most 216), then the 40 further colours, always 256 entries with
// the further colours at 216 to 255 (unused entries black).
std::vector<Rgb> CreateDevicePalette(int n);
// Nearest of the 256 device palette entries (squared RGB distance; the lowest index on a tie).
uint8_t NearestDevicePaletteIndex(Rgb colour);
// Grey level of a colour: L = (0.2125 R + 0.7154 G + 0.0721 B) / 255; 0 below 0.25, 1 below 0.5,
// 2 below 0.75, else 3.
int GetGreyLevel(Rgb colour);
// Grey level of a cube index (0 to 215) with the limits 1/6, 1/2 and 5/6; indices outside the cube
// are taken modulo 216.
int PaletteIndexToGreyLevel(int index);

// How many of the four grey levels occur in the picture; *first and *second (when given) receive
// the lowest two that occur (an absent one is left as it was).
int CountGreyLevels(const Image& image, int* first, int* second);

// ---- Conversions between pictures and device images ----

// How GdiToDeviceBitmap picks the depth: 0 as counted; 1 at least two levels (a one-colour picture
// becomes 1-bit); 2 always four levels (2-bit).
enum DepthRule : int { kDepthAsCounted = 0, kDepthAtLeastTwo = 1, kDepthFour = 2 };

// A grey record from a picture: one level (size 8), 1-bit or 2-bit by the number of grey levels
// that occur; colour byte 0; size 8 + data rounded up to even. Empty when the picture is empty or
// the record would not fit a 16-bit size.
std::vector<uint8_t> GdiToDeviceBitmap(const Image& image, int depthRule, bool compress,
                                       BitmapError* error = nullptr);
// A colour record: flags 7, colour byte 1, each pixel the nearest device palette entry; size
// 8 + height x (width rounded up to 8). Empty when it would not fit a 16-bit size.
std::vector<uint8_t> GdiToColourDeviceBitmap(const Image& image, bool compress,
                                             BitmapError* error = nullptr);

// An 8-bit picture from a device image. Grey images get a four-entry palette (`greys`: the colours
// of levels 0 to 3), colour images the 256 device palette colours. A one-level image is filled
// with its level. The image may be compressed. An empty Image on failure, with *error set when
// given.
Image DeviceBitmapToImage(const uint8_t* image, size_t available,
                          const std::array<Rgb, 4>& greys = GreyLevelColours(),
                          DeviceImageRules rules = DeviceImageRules::Colour,
                          BitmapError* error = nullptr);
// The names the editor and the firmware use for it.
inline Image ColourDeviceBitmapToGdi(const uint8_t* image, size_t available,
                                     const std::array<Rgb, 4>& greys = GreyLevelColours(),
                                     BitmapError* error = nullptr) {
  return DeviceBitmapToImage(image, available, greys, DeviceImageRules::Colour, error);
}
inline Image DeviceBitmapToGdi(const uint8_t* image, size_t available,
                               const std::array<Rgb, 4>& greys = GreyLevelColours(),
                               BitmapError* error = nullptr) {
  return DeviceBitmapToImage(image, available, greys, DeviceImageRules::Colour, error);
}
// The grey firmware's conversion: grey rules, so a colour byte other than 0 is ignored.
inline Image DeviceBitmapToGreyDib(const uint8_t* image, size_t available,
                                   const std::array<Rgb, 4>& greys = GreyLevelColours(),
                                   BitmapError* error = nullptr) {
  return DeviceBitmapToImage(image, available, greys, DeviceImageRules::Grey, error);
}

// A grey record made into a colour record of the same size in pixels: every pixel becomes
// levelToIndex[its level]. One-level and colour records are returned as they are. The result is
// uncompressed, size 8 + height x (width rounded up to 8).
std::vector<uint8_t> GreyDeviceBitmapToColour(const uint8_t* image, size_t available,
                                              const std::array<uint8_t, 4>& levelToIndex,
                                              BitmapError* error = nullptr);

}  // namespace kestro
