// The grey build's built-in file store: the 133 images of resources/firmware/grey_builtin_images.manifest
// in its order, each "<name>.cib", uncompressed, of the listed size and depth.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kestro/common/device_image.h"
#include "kestro/firmware/rom_file_store.h"

namespace kestro::firmware {
namespace {

struct Listed {
  std::string name;
  int width, height, depth;
};

std::vector<Listed> Manifest() {
  std::ifstream in(std::string(KESTRO_SOURCE_DIR) + "/resources/firmware/grey_builtin_images.manifest");
  std::vector<Listed> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    Listed l;
    f >> l.name >> l.width >> l.height >> l.depth;
    out.push_back(l);
  }
  return out;
}

TEST(GreyBuiltinImages, StoreHoldsTheListedImagesInOrder) {
  const std::vector<Listed> listed = Manifest();
  ASSERT_EQ(listed.size(), 133u);
  std::vector<std::string> names;
  int forms[3] = {0, 0, 0};
  size_t i = 0;
  BuiltinRomStore().ForEach([&](const char* name, const uint8_t* data, uint32_t size) {
    names.emplace_back(name);
    ASSERT_LT(i, listed.size());
    const Listed& l = listed[i++];
    EXPECT_EQ(std::string(name), l.name + ".cib");
    ASSERT_GE(size, kDeviceImageHeaderSize);
    EXPECT_EQ(GetDeviceBitmapSize(data), size) << name;
    EXPECT_EQ(GetDeviceBitmapWidth(data), l.width) << name;
    EXPECT_EQ(GetDeviceBitmapHeight(data), l.height) << name;
    EXPECT_EQ(data[6] & 0x80, 0) << name << " is compressed";
    EXPECT_EQ(data[7], 0) << name;
    const int depth = DeviceBitmapDepth(data, DeviceImageRules::Grey);
    EXPECT_EQ(depth, l.depth) << name;
    if (depth >= 0 && depth <= 2) ++forms[depth];
    // The header and the pixel rows, the record padded to an even size.
    const size_t bytes = kDeviceImageHeaderSize + DeviceBitmapDataSize(depth, l.width, l.height);
    EXPECT_EQ(size, bytes + (bytes & 1)) << name;
    DevicePixels px;
    EXPECT_EQ(DecodeDeviceBitmap(data, size, &px, DeviceImageRules::Grey), kBitmapOk) << name;
  });
  EXPECT_EQ(names.size(), 133u);
  EXPECT_EQ(forms[2], 68);
  EXPECT_EQ(forms[1], 63);
  EXPECT_EQ(forms[0], 2);
}

TEST(GreyBuiltinImages, RecordsByHand) {
  uint32_t size = 0;
  // A 3 x 3 solid white image: header only, flags 0x1F (solid, level 3 in bits 3-4).
  const uint8_t* startup = BuiltinRomStore().Find("StartupT.cib", &size);
  ASSERT_NE(startup, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(startup, startup + size),
            (std::vector<uint8_t>{0x00, 0x08, 0x00, 0x03, 0x00, 0x03, 0x1F, 0x00}));
  // A 4 x 4 1-bit corner: one byte a row, 12 bytes in all; a 2-bit image 20 wide has 6 bytes a row.
  const uint8_t* corner = BuiltinRomStore().Find("FrameTopLeft.cib", &size);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(corner[0], 0x00);
  EXPECT_EQ(corner[1], 12);
  const uint8_t* transmit = BuiltinRomStore().Find("Transmit1.cib", &size);
  ASSERT_NE(transmit, nullptr);
  EXPECT_EQ(size, 8u + 6u * 16u);
  const uint8_t* transmit0 = BuiltinRomStore().Find("Transmit0.cib", &size);
  ASSERT_NE(transmit0, nullptr);
  EXPECT_EQ(size, 8u + 3u * 16u);
}

}  // namespace
}  // namespace kestro::firmware
