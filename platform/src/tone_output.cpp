/*
 * Turns a frequency, length and volume into square-wave samples and plays them through SDL.
 * PlayTone opens a device for each tone, has SynthesiseTone fill a buffer at that device's rate,
 * queues it whole and blocks until the queue drains or a time limit passes.
 */
#include "kestro/platform/tone_output.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

namespace kestro::platform {

std::vector<short> SynthesiseTone(unsigned frequency, unsigned milliseconds, int volumePercent, int sampleRate) {
  // The product is taken in 64 bits: 100000 ms at 44100 Hz gives 4410000000, more than 32 bits
  // hold.
  const auto count = static_cast<size_t>(static_cast<unsigned long long>(milliseconds) * static_cast<unsigned>(sampleRate) / 1000u);
  std::vector<short> samples(count, 0);
  // Frequency 0 gives silence of the full length, and leaving here keeps the division below from
  // dividing by zero.
  if (frequency == 0 || sampleRate <= 0) return samples;
  const int amplitude = 12000 * std::clamp(volumePercent, 0, 100) / 100;
  // The sign flips every half period.
  const double halfPeriod = sampleRate / (2.0 * frequency);
  for (size_t i = 0; i < count; ++i) {
    // Dividing the index afresh keeps rounding from piling up: 1000 Hz at 44100 has a half period
    // of 22.05, so samples 0 to 22 are positive and 23 to 44 negative.
    const auto half = static_cast<unsigned long long>(static_cast<double>(i) / halfPeriod);
    samples[i] = static_cast<short>(half % 2 == 0 ? amplitude : -amplitude);
  }
  return samples;
}

namespace {

class SdlToneOutput : public ToneOutput {
 public:
  bool PlayTone(unsigned frequency, unsigned milliseconds, int volumePercent) override {
    if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return false;
    const std::vector<short> samples = SynthesiseTone(frequency, milliseconds, volumePercent, have.freq);
    const bool queued =
        SDL_QueueAudio(device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(short))) == 0;
    if (queued) {
      // SDL opens devices paused, so the queue would never drain without this.
      SDL_PauseAudioDevice(device, 0);
      // Until the device has played the queue (with room for its own buffer).
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds + 500);
      while (SDL_GetQueuedAudioSize(device) > 0 && std::chrono::steady_clock::now() < end) SDL_Delay(5);
    }
    SDL_CloseAudioDevice(device);
    return queued;
  }
};

}  // namespace

std::unique_ptr<ToneOutput> CreateToneOutput() { return std::make_unique<SdlToneOutput>(); }

}  // namespace kestro::platform
