// The PC speaker through the desktop's sound: square-wave tones.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <vector>

namespace pc::window {

// seconds of a square wave at frequency hertz, sample_rate samples a second,
// between +amplitude and -amplitude.
std::vector<std::int16_t> square_wave(int frequency, double seconds, int sample_rate, std::int16_t amplitude);

// Opens a sound device at the first tone; where none opens, tones pass in
// silence.
class Speaker {
public:
    Speaker() = default;
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Returns when the tone has been heard.
    void play(int frequency, double seconds);

private:
    bool open();

    bool tried_ = false;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
};

} // namespace pc::window
