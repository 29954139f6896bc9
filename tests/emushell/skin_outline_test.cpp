// Tracing the device picture's outline, on small made-up pictures and on the program's own skin; and
// the skin's agreement with the window's key table.

#include <gtest/gtest.h>

#include "kestro/common/image.h"
#include "kestro/emushell/art.h"
#include "kestro/emushell/layout.h"
#include "kestro/emushell/skin_outline.h"

namespace kestro::emushell {
namespace {

constexpr uint32_t kBack = 0xFF00FF;
constexpr uint32_t kInk = 0x202020;

// A picture drawn from rows of text: '#' opaque, anything else the background.
struct Picture {
  std::vector<std::string> rows;
  SkinPixels Pixels() const {
    return SkinPixels{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                      [this](int x, int y) { return rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? kInk : kBack; }};
  }
};

TEST(EmuSkinOutline, PicturesThatCannotBeTraced) {
  const Picture cases[] = {
      {{"....", "....", "...."}},  // all background
      {{"....", ".#..", "...."}},  // a lone pixel
      {{"....", ".##.", "...."}},  // two pixels: no area to shape a window with
  };
  for (const Picture& p : cases) EXPECT_FALSE(TraceSkinOutline(p.Pixels(), 0, 0)) << p.rows[1];
}

TEST(EmuSkinOutline, SquareGivesFivePointsInContourOrder) {
  const Picture p{{".....", ".###.", ".###.", ".###.", "....."}};
  auto points = TraceSkinOutline(p.Pixels(), 10, 20);
  ASSERT_TRUE(points);
  // Just below the top-left corner, then bottom-left, bottom-right, top-right, top-left; each moved
  // by the offset.
  EXPECT_EQ(*points, (std::vector<OutlinePoint>{{11, 22}, {11, 23}, {13, 23}, {13, 21}, {11, 21}}));
}

TEST(EmuSkinOutline, BackgroundIsTheColourOfTheFirstPixel) {
  // Here the first pixel is "ink": everything of another colour is the shape.
  const Picture p{{"######", "#....#", "#....#", "######"}};
  auto points = TraceSkinOutline(p.Pixels(), 0, 0);
  ASSERT_TRUE(points);
  EXPECT_EQ(*points, (std::vector<OutlinePoint>{{1, 2}, {4, 2}, {4, 1}, {1, 1}}));
}

TEST(EmuSkinOutline, ShapesWithDiagonalsAndNotches) {
  // A diagonal edge merges into one segment; a notch keeps its corners.
  const Picture p{{"........", ".#......", ".##.....", ".###....", ".####...", ".#####..", "........"}};
  auto points = TraceSkinOutline(p.Pixels(), 0, 0);
  ASSERT_TRUE(points);
  EXPECT_EQ(*points, (std::vector<OutlinePoint>{{1, 2}, {1, 5}, {5, 5}, {1, 1}}));
}

SkinPixels Comb(int width) {
  // Teeth two pixels wide: the top edge turns six times every four columns.
  return SkinPixels{width, 12, [width](int x, int y) {
                      if (x == 0 || x >= width - 1 || y == 0 || y == 11) return kBack;
                      return y >= (x % 4 < 2 ? 2 : 6) ? kInk : kBack;
                    }};
}

TEST(EmuSkinOutline, TooManyCornersGiveNothing) {
  auto small = TraceSkinOutline(Comb(400), 0, 0);
  ASSERT_TRUE(small);
  EXPECT_GT(small->size(), 500u);
  // Four times as wide: more than 5000 corners.
  EXPECT_FALSE(TraceSkinOutline(Comb(4000), 0, 0));
}

// Winding-rule containment of a point in the polygon (edges count as inside).
bool Inside(const std::vector<OutlinePoint>& poly, double x, double y) {
  int winding = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const OutlinePoint& a = poly[i];
    const OutlinePoint& b = poly[(i + 1) % poly.size()];
    const double cross = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
    if (a.y <= y) {
      if (b.y > y && cross > 0) ++winding;
    } else if (b.y <= y && cross < 0) {
      --winding;
    }
  }
  return winding != 0;
}

class EmuSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadArtPicture(kSkinUpFile, &up_));
    ASSERT_TRUE(LoadArtPicture(kSkinPressedFile, &pressed_));
  }
  Image up_, pressed_;
};

TEST_F(EmuSkin, AuthoredSkinTracesToAPolygonAroundTheDevice) {
  ASSERT_EQ(up_.width, kSkinWidth);
  ASSERT_EQ(up_.height, kSkinHeight);
  SkinPixels pixels{up_.width, up_.height, [this](int x, int y) { return up_.GetPixel(x, y); }};
  auto points = TraceSkinOutline(pixels, 0, 0);
  ASSERT_TRUE(points);
  EXPECT_GE(points->size(), 8u);
  EXPECT_LE(points->size(), static_cast<size_t>(kOutlineCapacity));
  const Rgb back = up_.GetPixel(0, 0);
  int minX = kSkinWidth, maxX = 0, minY = kSkinHeight, maxY = 0;
  for (const OutlinePoint& p : *points) {
    EXPECT_NE(up_.GetPixel(p.x, p.y), back) << p.x << "," << p.y;  // every corner lies on the device
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // The side keys stand out: the outline reaches the light key at the left edge and the keys on the
  // right.
  EXPECT_EQ(minX, 0);
  EXPECT_GE(maxX, 391);
  // Inside: the LCD and every key; outside: the corners of the picture.
  EXPECT_TRUE(Inside(*points, kLcdLeft + kLcdWidth / 2, kLcdTop + kLcdHeight / 2));
  for (const HardKey& k : HardKeys()) {
    EXPECT_TRUE(Inside(*points, (k.left + k.right) / 2.0, (k.top + k.bottom) / 2.0)) << k.name;
  }
  for (auto [x, y] : {std::pair{1, 1}, {409, 1}, {1, 609}, {409, 609}, {5, 100}}) {
    EXPECT_FALSE(Inside(*points, x, y)) << x << "," << y;
  }
  EXPECT_LT(minY, 20);
  EXPECT_GT(maxY, 590);
}

TEST_F(EmuSkin, PressedPictureDiffersOnlyOnTheKeys) {
  ASSERT_EQ(pressed_.width, up_.width);
  ASSERT_EQ(pressed_.height, up_.height);
  for (int y = 0; y < up_.height; ++y) {
    for (int x = 0; x < up_.width; ++x) {
      if (HardKeyAt(x, y) >= 0) continue;
      ASSERT_EQ(up_.GetPixel(x, y), pressed_.GetPixel(x, y)) << x << "," << y;
    }
  }
  for (const HardKey& k : HardKeys()) {
    int differing = 0;
    for (int y = k.top; y < k.bottom; ++y) {
      for (int x = k.left; x < k.right; ++x) differing += up_.GetPixel(x, y) != pressed_.GetPixel(x, y);
    }
    EXPECT_GT(differing, (k.right - k.left) * (k.bottom - k.top) / 4) << k.name;
  }
}

TEST(EmuKeyTable, RectanglesAndKeyboardCodes) {
  // Right and bottom edges are exclusive; where two keys touch, the lower index wins.
  EXPECT_EQ(HardKeyAt(139, 433), 0);
  EXPECT_EQ(HardKeyAt(138, 456), 7);
  EXPECT_EQ(HardKeyAt(201, 440), 1);
  EXPECT_EQ(HardKeyAt(263, 440), -1);
  EXPECT_EQ(HardKeyAt(200, 457), -1);
  EXPECT_EQ(HardKeyAt(0, 151), 9);
  EXPECT_EQ(HardKeyAt(19, 160), -1);
  EXPECT_EQ(HardKeyAt(391, 352), 2);
  EXPECT_EQ(HardKeyAt(392, 352), -1);
  // Keyboard: the num pad and the alternatives; "most left" answers to Up, not Left.
  struct Case {
    int vk;
    int key;
  };
  const Case cases[] = {{97, 0}, {35, 0}, {98, 1},  {40, 1},  {110, 2}, {46, 2}, {99, 3},  {34, 3},
                        {102, 4}, {39, 4}, {105, 5}, {33, 5},  {106, 6}, {100, 7}, {38, 7}, {37, -1},
                        {101, 8}, {103, 9}, {36, 9}, {104, -1}, {44, -1}};
  for (const Case& c : cases) EXPECT_EQ(HardKeyForVirtualKey(c.vk), c.key) << c.vk;
  EXPECT_TRUE(InLcd(84, 88));
  EXPECT_TRUE(InLcd(323, 407));
  EXPECT_FALSE(InLcd(324, 200));
  EXPECT_FALSE(InLcd(200, 408));
}

}  // namespace
}  // namespace kestro::emushell
