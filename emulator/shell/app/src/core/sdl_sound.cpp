/*
 * Plays built-in WAVE files through SDL's audio queue. Play opens the device on first use, gets
 * the sound from Samples in the device's own format, then replaces whatever is queued. Samples
 * relies on the format fields that Open fills in, so Open must succeed first. Converted sounds
 * stay cached for the life of the object, while a sound that fails to load is tried again next
 * time.
 */
#include "kestro/emushell/sdl_sound.h"

#include <SDL.h>

#include <cstring>

#include "kestro/emushell/art.h"

namespace kestro::emushell {

namespace {
// All built-in sounds are 16-bit mono at this rate.
constexpr int kRate = 22050;
}  // namespace

SdlSoundOutput::SdlSoundOutput() = default;

SdlSoundOutput::~SdlSoundOutput() {
  // The device closes before its subsystem; the two are tracked apart because the subsystem can be
  // up when no device could be opened.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSoundOutput::Open() {
  // Only one attempt is made: after a failure device_ stays 0 and later calls return false here.
  if (tried_) return device_ != 0;
  tried_ = true;
  // The GUI toolkit owns the signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  initialised_ = true;
  // The callback stays null, which selects the queueing mode that SDL_QueueAudio in Play needs.
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                                    SDL_AUDIO_ALLOW_FORMAT_CHANGE);
  if (device_ == 0) return false;
  deviceFormat_ = have.format;
  deviceChannels_ = have.channels;
  deviceRate_ = have.freq;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

bool SdlSoundOutput::Available() { return Open(); }

const std::vector<uint8_t>* SdlSoundOutput::Samples(int sound) {
  auto it = cache_.find(sound);
  if (it != cache_.end()) return &it->second;
  const ArtFile* file = FindArt(SoundFile(sound));
  if (!file) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(file->data, static_cast<int>(file->size));
  SDL_AudioSpec spec{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) return nullptr;
  std::vector<uint8_t> out;
  SDL_AudioCVT cvt{};
  const int build = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq,
                                      static_cast<SDL_AudioFormat>(deviceFormat_), static_cast<Uint8>(deviceChannels_),
                                      deviceRate_);
  if (build < 0) {
    SDL_FreeWAV(buffer);
    return nullptr;
  }
  if (build == 0) {
    out.assign(buffer, buffer + length);
  } else {
    // The conversion works in place and may grow the data, so the buffer holds len_mult times the
    // input: 1000 bytes of 16-bit mono at 22050 Hz become about 4000 as stereo at 44100 Hz. Only
    // the first len_cvt bytes are the result.
    std::vector<uint8_t> work(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(work.data(), buffer, length);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
      SDL_FreeWAV(buffer);
      return nullptr;
    }
    out.assign(work.begin(), work.begin() + cvt.len_cvt);
  }
  SDL_FreeWAV(buffer);
  // Later inserts do not move map entries, so the returned pointer stays valid.
  return &cache_.emplace(sound, std::move(out)).first->second;
}

bool SdlSoundOutput::Play(int sound) {
  if (!Open()) return false;
  const std::vector<uint8_t>* samples = Samples(sound);
  if (!samples || samples->empty()) return false;
  SDL_ClearQueuedAudio(device_);
  return SDL_QueueAudio(device_, samples->data(), static_cast<Uint32>(samples->size())) == 0;
}

void SdlSoundOutput::PlayTone(const firmware::BeepTone& tone) { Play(tone.sound); }

uint32_t SdlSoundOutput::QueuedBytes() const { return device_ ? SDL_GetQueuedAudioSize(device_) : 0; }

}  // namespace kestro::emushell
