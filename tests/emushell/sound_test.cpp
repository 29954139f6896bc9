// The sound output over SDL2: plays through a device when there is one, stays silent without.

#include <gtest/gtest.h>

#include "kestro/emushell/art.h"
#include "kestro/emushell/sdl_sound.h"
#include "kestro/firmware/emu_services.h"
#include "support/test_support.h"

namespace kestro::emushell {
namespace {

TEST(EmuSound, EveryBeeperToneHasItsSound) {
  for (int sound : {126, 128, 129, 131, 132, 133}) {
    const ArtFile* f = FindArt(SoundFile(sound));
    ASSERT_NE(f, nullptr) << sound;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f->data) + 8, 4), "WAVE");
  }
  EXPECT_EQ(SoundFile(127), "");
}

TEST(EmuSound, PlaysThroughADevice) {
  // SDL's silent device stands in for a sound card.
  test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SdlSoundOutput out;
  ASSERT_TRUE(out.Available());
  EXPECT_TRUE(out.Play(131));  // 500 ms
  const uint32_t queued = out.QueuedBytes();
  EXPECT_GT(queued, 0u);
  // A new sound cuts the one playing.
  out.PlayTone(firmware::BeepTone{126, 4000, 20, 4});
  EXPECT_LT(out.QueuedBytes(), queued);
  EXPECT_FALSE(out.Play(127));
}

TEST(EmuSound, WithoutADeviceEverythingIsSilent) {
  test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  SdlSoundOutput out;
  EXPECT_FALSE(out.Available());
  EXPECT_FALSE(out.Play(126));
  out.PlayTone(firmware::BeepTone{126, 4000, 20, 4});
  EXPECT_EQ(out.QueuedBytes(), 0u);
}

}  // namespace
}  // namespace kestro::emushell
