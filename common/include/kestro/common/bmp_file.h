#pragma once
// Windows bitmap (.bmp) files without any GUI: reading 1, 4 and 8-bit files into an Image with the
// size and depth limits of configuration bitmaps, and writing 4-bit grey and 8-bit device-palette
// files. Every header field is checked before it is used; errors are returned per call.
//
// The writers produce the file's bytes; programs store them with platform::WriteFileAtomically so
// that a failed save leaves no half-written file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kestro/common/image.h"

namespace kestro {

constexpr uint32_t kBmp4PixelOffset = 118;   // 14 + 40 + 16 x 4
constexpr uint32_t kBmp8PixelOffset = 1078;  // 14 + 40 + 256 x 4

struct BmpLimits {
  int minWidth = 1;
  int minHeight = 1;
  int maxWidth = 240;
  int maxHeight = 320;
};

// Decodes a .bmp file held in memory. Accepts the 12-byte core header and the 40-byte and longer
// information headers, bottom-up and top-down rows, uncompressed and run-length (RLE4, RLE8) data.
// Checks in this order: a readable header and pixel data (else kBitmapCannotRead), width or height
// below the minimum (kBitmapTooSmall), above the maximum (kBitmapTooLarge), 16 or more bits per
// pixel (kBitmapWrongDepth). On success *out is a 24-bit picture with the file's colours. A refusal
// says in *why (when given) what the file holds that is not read, in a few words for the user
// ("2 bits per pixel (1, 4 and 8 are read)").
BitmapError DecodeBmp(const uint8_t* data, size_t size, const BmpLimits& limits, Image* out,
                      std::string* why = nullptr);

// How LoadBitmapData and LoadBitmapStream map colours.
enum class BmpColourMode {
  Colour,         // keep every colour
  Grey,           // each pixel becomes the fixed grey of its grey level
  GreyAsColours,  // each pixel becomes levelColours[its grey level]
};

struct BitmapLoadOptions {
  BmpLimits limits;
  BmpColourMode mode = BmpColourMode::Grey;
  std::array<Rgb, 4> levelColours{};  // for GreyAsColours
};

// Loads a configuration bitmap: DecodeBmp, then the colour mapping, then the record size check
// (the grey record, one or two bits per pixel by the levels that occur, must stay below 65528 data
// bytes; else kBitmapTooLarge). LoadBitmapStream reads a file from its start, at most what its
// header asks for; the caller opens it (a file the user names: as a regular file, never blocking),
// and no file (nullptr) gives kBitmapCannotRead. *why as for DecodeBmp.
BitmapError LoadBitmapData(const uint8_t* data, size_t size, const BitmapLoadOptions& options,
                           Image* out, std::string* why = nullptr);
BitmapError LoadBitmapStream(std::FILE* file, const BitmapLoadOptions& options, Image* out,
                             std::string* why = nullptr);

// A 4-bit file: 16 colour entries (the four greys, then black), each pixel its grey level.
// 118 + height x (((width x 4 + 31) & ~31) / 8) bytes.
std::vector<uint8_t> EncodeBitmapFile4(const Image& image);
// An 8-bit file: the 256 device palette colours, each pixel the nearest of them.
// 1078 + height x (((width x 8 + 31) & ~31) / 8) bytes. The firmware's screenshots use it too.
std::vector<uint8_t> EncodeBitmapFile8(const Image& image);
// SaveBitmapFile's choice: 8-bit for colour models, 4-bit otherwise.
inline std::vector<uint8_t> EncodeBitmapFile(const Image& image, bool colour) {
  return colour ? EncodeBitmapFile8(image) : EncodeBitmapFile4(image);
}

}  // namespace kestro
