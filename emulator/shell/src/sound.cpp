/*
 * Plays either a sample or a tone given by frequency, duration and volume. A held sample takes
 * precedence, and it is released when a tone replaces it or the object is destroyed.
 */
#include "kestro/firmware/sound.h"

#include "kestro/firmware/hardware.h"

namespace kestro::firmware {

// Keeps the volume within 1 to 99, so 0 becomes 1 and 150 becomes 99.
uint8_t CSound::ClampVolume(int volume) {
  if (volume < 1) return 1;
  if (volume > 99) return 99;
  return static_cast<uint8_t>(volume);
}

CSound::CSound(uint32_t frequency, uint32_t duration, int volume)
    : frequency_(frequency), duration_(duration), volume_(ClampVolume(volume)) {}

CSound::CSound(const char* name) : sample_(FindSound(name)) {}

CSound::CSound(const uint8_t* sampleData) : sample_(SoundFromData(sampleData)) {}

CSound::~CSound() {
  if (sample_) ReleaseSample(sample_);
}

void CSound::SetTone(uint32_t frequency, uint32_t duration, int volume) {
  if (sample_) ReleaseSample(sample_);
  sample_ = nullptr;
  frequency_ = frequency;
  duration_ = duration;
  volume_ = ClampVolume(volume);
}

bool CSound::Play() {
  if (sample_) return PlaySample(sample_);
  return PlayTone(frequency_, duration_, volume_);
}

}  // namespace kestro::firmware
