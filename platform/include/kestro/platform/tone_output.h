#pragma once
// Tone output: a synthesised square-wave tone of a frequency, duration and volume, played to its
// end. The real output uses the system's audio device (through SDL2) and plays nothing when there
// is none; tests use the recording fake.

#include <memory>
#include <vector>

namespace kestro::platform {

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Plays the tone and returns when it has ended; false when it could not be played.
  virtual bool PlayTone(unsigned frequency, unsigned milliseconds, int volumePercent) = 0;
};

// The audio device's output.
std::unique_ptr<ToneOutput> CreateToneOutput();

// The samples of a tone (signed 16-bit, mono) at `sampleRate`: a square wave whose amplitude
// follows the volume (0..100, clamped).
std::vector<short> SynthesiseTone(unsigned frequency, unsigned milliseconds, int volumePercent, int sampleRate);

// Records the tones instead of playing them.
class RecordingToneOutput : public ToneOutput {
 public:
  struct Tone {
    unsigned frequency;
    unsigned milliseconds;
    int volume;
    bool operator==(const Tone& o) const {
      return frequency == o.frequency && milliseconds == o.milliseconds && volume == o.volume;
    }
  };
  bool PlayTone(unsigned frequency, unsigned milliseconds, int volumePercent) override {
    tones.push_back({frequency, milliseconds, volumePercent});
    return true;
  }
  std::vector<Tone> tones;
};

}  // namespace kestro::platform
