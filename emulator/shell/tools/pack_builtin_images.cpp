// Packs the emulator's built-in images into the built-in file store at build time.
//
//   kestro-pack-images <manifest> <image folder> <output .cpp> [<output .bin>]
//
// The manifest lists "name width height depth" per line ('#' starts a comment). Each image is read
// from <image folder>/<name>.bmp, checked against its listed size, encoded with the device-image
// encoder of common/, decoded again to prove the record, and stored as "<name>.cib". Depth 8 (the
// colour build) gives an 8-bit run-length compressed record; depths 2, 1 and 0 (the grey build: four
// levels, two levels, one level without pixel data) give an uncompressed grey record of exactly that
// depth. One manifest holds one build's images: colour and grey depths are not mixed. The output .cpp
// defines the store as the array kestro_builtin_rom_store; the optional .bin receives the same bytes.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kestro/common/bmp_file.h"
#include "kestro/common/bytes.h"
#include "kestro/common/device_image.h"
#include "kestro/firmware/rom_file_store.h"
#include "kestro/platform/atomic_file.h"

namespace {

using kestro::Image;

struct Entry {
  std::string name;
  int width = 0;
  int height = 0;
  int depth = 0;
  int line = 0;
};

bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const std::string& path, const std::string& text) {
  return kestro::platform::WriteFileAtomically(path, text);
}

// The rows first to last of a picture as one picture.
Image Band(const Image& image, int first, int last) {
  Image band;
  Image::CreateRgb(image.width, last - first + 1, 0, &band);
  for (int y = first; y <= last; ++y) {
    for (int x = 0; x < image.width; ++x) band.SetPixel(x, y - first, image.GetPixel(x, y));
  }
  return band;
}

// An 8-bit compressed record of the picture. A picture whose uncompressed record would not fit the
// 16-bit size field is encoded in bands of rows; the compressed stream of 16-bit units carries on
// from one band to the next, so the bands' streams (each without its ending word) join into one.
std::vector<uint8_t> Encode(const Image& image, std::string* error) {
  const size_t whole = kestro::kDeviceImageHeaderSize + kestro::DeviceBitmapDataSize(8, image.width, image.height);
  if (whole <= kestro::kMaxDeviceImageRecord) {
    kestro::BitmapError e = kestro::kBitmapOk;
    std::vector<uint8_t> record = kestro::GdiToColourDeviceBitmap(image, true, &e);
    if (record.empty()) *error = "cannot encode (error " + std::to_string(e) + ")";
    return record;
  }
  // Bands of an even pixel count, so that every band starts on a unit.
  int rows = static_cast<int>((kestro::kMaxDeviceImageRecord - kestro::kDeviceImageHeaderSize) /
                              ((static_cast<size_t>(image.width) + 7) / 8 * 8));
  if (rows % 2 && image.width % 2) --rows;
  if (rows < 1) {
    *error = "too wide to encode";
    return {};
  }
  std::vector<uint8_t> stream;
  for (int first = 0; first < image.height; first += rows) {
    int last = std::min(first + rows, image.height) - 1;
    kestro::BitmapError e = kestro::kBitmapOk;
    std::vector<uint8_t> band = kestro::GdiToColourDeviceBitmap(Band(image, first, last), true, &e);
    if (band.size() < kestro::kDeviceImageHeaderSize + 2) {
      *error = "cannot encode a band (error " + std::to_string(e) + ")";
      return {};
    }
    // The band's stream ends in a zero control word; the record may add one pad byte.
    size_t end = band.size();
    if ((end - kestro::kDeviceImageHeaderSize) % 2) --end;
    if (band[end - 2] != 0 || band[end - 1] != 0) {
      *error = "a band's stream does not end in a zero word";
      return {};
    }
    stream.insert(stream.end(), band.begin() + kestro::kDeviceImageHeaderSize, band.begin() + (end - 2));
  }
  stream.push_back(0);
  stream.push_back(0);
  size_t total = kestro::kDeviceImageHeaderSize + stream.size();
  total += total & 1;
  if (total > kestro::kMaxDeviceImageRecord) {
    *error = "compressed record too large";
    return {};
  }
  std::vector<uint8_t> record(total, 0);
  kestro::WriteBE16(record.data(), static_cast<uint16_t>(total));
  kestro::WriteBE16(record.data() + 2, static_cast<uint16_t>(image.width));
  kestro::WriteBE16(record.data() + 4, static_cast<uint16_t>(image.height));
  record[6] = 0x87;
  record[7] = 1;
  std::copy(stream.begin(), stream.end(), record.begin() + kestro::kDeviceImageHeaderSize);
  return record;
}

// An uncompressed grey record of the listed depth.
std::vector<uint8_t> EncodeGrey(const Image& image, int depth, std::string* error) {
  kestro::BitmapError e = kestro::kBitmapOk;
  std::vector<uint8_t> record =
      kestro::GdiToDeviceBitmap(image, depth == 2 ? kestro::kDepthFour : kestro::kDepthAsCounted, false, &e);
  if (record.empty()) {
    *error = "cannot encode (error " + std::to_string(e) + ")";
    return {};
  }
  const int got = kestro::DeviceBitmapDepth(record.data(), kestro::DeviceImageRules::Grey);
  if (got != depth) {
    *error = "holds the grey levels of depth " + std::to_string(got) + ", the manifest says " + std::to_string(depth);
    return {};
  }
  return record;
}

// The grey record decodes to the picture's grey levels.
bool VerifyGrey(const std::vector<uint8_t>& record, const Image& image) {
  kestro::DevicePixels px;
  if (kestro::DecodeDeviceBitmap(record.data(), record.size(), &px, kestro::DeviceImageRules::Grey) !=
      kestro::kBitmapOk) {
    return false;
  }
  if (px.colour || px.width != image.width || px.height != image.height) return false;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (px.values[static_cast<size_t>(y) * image.width + x] != kestro::GetGreyLevel(image.GetPixel(x, y))) {
        return false;
      }
    }
  }
  return true;
}

// The record decodes to the picture's palette indices.
bool Verify(const std::vector<uint8_t>& record, const Image& image) {
  kestro::DevicePixels px;
  if (kestro::DecodeDeviceBitmap(record.data(), record.size(), &px) != kestro::kBitmapOk) return false;
  if (!px.colour || px.width != image.width || px.height != image.height) return false;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (px.values[static_cast<size_t>(y) * image.width + x] !=
          kestro::NearestDevicePaletteIndex(image.GetPixel(x, y))) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::cerr << "usage: kestro-pack-images <manifest> <image folder> <output .cpp> [<output .bin>]\n";
    return 2;
  }
  const std::string manifest = argv[1], folder = argv[2], outCpp = argv[3];
  std::ifstream in(manifest);
  if (!in) {
    std::cerr << manifest << ": cannot open\n";
    return 1;
  }
  std::vector<Entry> entries;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    Entry e;
    e.line = number;
    if (!(fields >> e.name)) continue;
    std::string extra;
    if (!(fields >> e.width >> e.height >> e.depth) || (fields >> extra) || e.width <= 0 ||
        e.height <= 0 || (e.depth != 8 && (e.depth < 0 || e.depth > 2))) {
      std::cerr << manifest << ":" << number << ": expected \"name width height depth\" (depth 8, 2, 1 or 0)\n";
      return 1;
    }
    if (!entries.empty() && (entries.front().depth == 8) != (e.depth == 8)) {
      std::cerr << manifest << ":" << number << ": colour (8) and grey depths are not mixed\n";
      return 1;
    }
    entries.push_back(e);
  }

  std::vector<std::pair<std::string, std::vector<uint8_t>>> records;
  for (const Entry& e : entries) {
    const std::string path = folder + "/" + e.name + ".bmp";
    std::vector<uint8_t> file;
    if (!ReadFile(path, &file)) {
      std::cerr << path << ": cannot read (listed at " << manifest << ":" << e.line << ")\n";
      return 1;
    }
    Image image;
    kestro::BmpLimits limits;
    kestro::BitmapError err = kestro::DecodeBmp(file.data(), file.size(), limits, &image);
    if (err != kestro::kBitmapOk) {
      std::cerr << path << ": not a usable bitmap (error " << err << ")\n";
      return 1;
    }
    if (image.width != e.width || image.height != e.height) {
      std::cerr << path << ": " << image.width << " x " << image.height << ", the manifest says "
                << e.width << " x " << e.height << "\n";
      return 1;
    }
    std::string why;
    const bool grey = e.depth != 8;
    std::vector<uint8_t> record = grey ? EncodeGrey(image, e.depth, &why) : Encode(image, &why);
    if (record.empty()) {
      std::cerr << path << ": " << why << "\n";
      return 1;
    }
    if (!(grey ? VerifyGrey(record, image) : Verify(record, image))) {
      std::cerr << path << ": the encoded image does not decode to the picture\n";
      return 1;
    }
    records.emplace_back(e.name + ".cib", std::move(record));
  }

  const std::vector<uint8_t> store = kestro::firmware::BuildRomStore(records);
  std::ostringstream cpp;
  cpp << "// Generated by kestro-pack-images from " << manifest << "; do not edit.\n"
      << "// " << records.size() << " records, " << store.size() << " bytes.\n"
      << "#include <cstddef>\n#include <cstdint>\n\n"
      << "extern \"C\" const uint8_t kestro_builtin_rom_store[] = {\n";
  char hex[8];
  for (size_t i = 0; i < store.size(); ++i) {
    std::snprintf(hex, sizeof hex, "0x%02x,", store[i]);
    cpp << (i % 16 == 0 ? "  " : "") << hex << (i % 16 == 15 || i + 1 == store.size() ? "\n" : "");
  }
  cpp << "};\n"
      << "extern \"C\" const size_t kestro_builtin_rom_store_size = sizeof(kestro_builtin_rom_store);\n";
  if (!WriteFile(outCpp, cpp.str())) {
    std::cerr << outCpp << ": cannot write\n";
    return 1;
  }
  if (argc == 5 && !WriteFile(argv[4], std::string(store.begin(), store.end()))) {
    std::cerr << argv[4] << ": cannot write\n";
    return 1;
  }
  return 0;
}
