#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/backends/tone.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kMaxToneMs = 10000;
constexpr std::int16_t kAmplitude = 6000;  // a square wave is loud; this is a polite beep

// The device is opened once and kept: opening costs more than a short beep lasts.
struct ToneDevice {
  bool tried = false;
  SDL_AudioDeviceID id = 0;
  int rate = kSampleRate;
};
ToneDevice tone;

// Sound libraries report a missing card on standard error, which would scribble over the text
// screen; while the device is looked for, that output goes nowhere.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

bool OpenToneDevice() {
  if (tone.tried) return tone.id != 0;
  tone.tried = true;
  QuietStandardError quiet;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // These drivers play to nothing or to a file: that is no sound card.
  const char* driver = SDL_GetCurrentAudioDriver();
  const std::string_view name = driver ? driver : "";
  if (name.empty() || name == "dummy" || name == "disk") {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  SDL_AudioSpec have{};
  tone.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (tone.id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  tone.rate = have.freq > 0 ? have.freq : kSampleRate;
  SDL_PauseAudioDevice(tone.id, 0);
  return true;
}

}  // namespace

bool PlaySdlTone(int hz, int ms) {
  if (!OpenToneDevice()) return false;
  ms = std::clamp(ms, 0, kMaxToneMs);
  const auto count = static_cast<std::size_t>(static_cast<long long>(tone.rate) * ms / 1000);
  std::vector<std::int16_t> samples(count, 0);
  if (hz > 0 && hz < tone.rate / 2) {
    // A square wave: the sign flips every half period.
    for (std::size_t i = 0; i < count; ++i) {
      const long long phase = static_cast<long long>(i) * hz * 2 / tone.rate;
      samples[i] = (phase % 2 == 0) ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    }
  }
  if (count > 0 &&
      SDL_QueueAudio(tone.id, samples.data(),
                     static_cast<Uint32>(samples.size() * sizeof(std::int16_t))) != 0) {
    return false;
  }
  // The tone lasts its time even where the device swallows the samples at once, and the wait
  // for the queue to drain never lasts much longer than the tone should.
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::milliseconds(ms);
  const auto deadline = end + std::chrono::milliseconds(250);
  while (SDL_GetQueuedAudioSize(tone.id) > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_until(end);
  return true;
}
