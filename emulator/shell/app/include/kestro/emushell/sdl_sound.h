#pragma once
// The emulator's sound output over SDL2 audio: the beeper's tones and the program's own sounds, each
// a built-in WAVE file played once; a new sound cuts the one playing. Without a sound device (or an
// audio system) everything stays silent and nothing fails.

#include <cstdint>
#include <map>
#include <vector>

#include "kestro/firmware/emu_services.h"

namespace kestro::emushell {

class SdlSoundOutput : public firmware::ISoundOutput {
 public:
  SdlSoundOutput();
  ~SdlSoundOutput() override;
  SdlSoundOutput(const SdlSoundOutput&) = delete;
  SdlSoundOutput& operator=(const SdlSoundOutput&) = delete;

  // The firmware's beeper: the sound of the tone's row.
  void PlayTone(const firmware::BeepTone& tone) override;
  // A sound by its number (126 to 133); unknown numbers are silent. Returns whether it was queued.
  bool Play(int sound);
  // Whether a device could be opened (opened on the first sound).
  bool Available();
  // Bytes still waiting to be played (for tests).
  uint32_t QueuedBytes() const;

 private:
  bool Open();
  const std::vector<uint8_t>* Samples(int sound);

  bool tried_ = false;
  bool initialised_ = false;
  uint32_t device_ = 0;
  std::map<int, std::vector<uint8_t>> cache_;  // converted to the device's format
  int deviceFormat_ = 0;
  int deviceChannels_ = 0;
  int deviceRate_ = 0;
};

}  // namespace kestro::emushell
