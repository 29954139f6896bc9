#pragma once
// A tone (frequency, duration, volume) or a sample of the built-in file store. The volume of a tone
// is always within 1 to 99.

#include <cstdint>

namespace kestro::firmware {

class CSound {
 public:
  CSound(uint32_t frequency, uint32_t duration, int volume);
  // The sample "<name>.csf" of the file store (none is built in, so the sample is null).
  explicit CSound(const char* name);
  // A sample made from data.
  explicit CSound(const uint8_t* sampleData);
  ~CSound();
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  // Releases a sample and makes the sound a tone.
  void SetTone(uint32_t frequency, uint32_t duration, int volume);
  // A sample goes to the sample player, a tone to the beeper.
  bool Play();

  const uint8_t* GetSample() const { return sample_; }
  uint32_t GetFrequency() const { return frequency_; }
  uint32_t GetDuration() const { return duration_; }
  uint8_t GetVolume() const { return volume_; }

  static uint8_t ClampVolume(int volume);

 private:
  const uint8_t* sample_ = nullptr;
  uint32_t frequency_ = 0;
  uint32_t duration_ = 0;
  uint8_t volume_ = 0;
};

}  // namespace kestro::firmware
