// The synthesised tone behind the beep preview, worked out by hand.
#include <gtest/gtest.h>

#include "kestro/platform/tone_output.h"

namespace kestro::platform {
namespace {

TEST(ToneOutput, SquareWaveSamples) {
  // 1000 Hz at 8000 samples a second: 4 samples a half period; 2 ms are 16 samples; 50 % is 6000.
  const std::vector<short> half = {6000, 6000, 6000, 6000, -6000, -6000, -6000, -6000};
  std::vector<short> expected = half;
  expected.insert(expected.end(), half.begin(), half.end());
  EXPECT_EQ(SynthesiseTone(1000, 2, 50, 8000), expected);
  // The volume is clamped; no frequency is silence.
  EXPECT_EQ(SynthesiseTone(1000, 1, 150, 8000).front(), 12000);
  EXPECT_EQ(SynthesiseTone(1000, 1, -5, 8000).front(), 0);
  EXPECT_EQ(SynthesiseTone(0, 1, 50, 8000), std::vector<short>(8, 0));
  EXPECT_TRUE(SynthesiseTone(500, 0, 50, 44100).empty());
}

}  // namespace
}  // namespace kestro::platform
