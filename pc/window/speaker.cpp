#include "pc/window/speaker.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace pc::window {
namespace {

constexpr int sample_rate = 44100;
constexpr std::int16_t loudness = 6000; // well below full scale: a beep, not a blast

// The sound libraries report every device they probe and fail to open on
// standard error; a machine without sound is normal here, not news.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr()
    {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

void wait_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

} // namespace

std::vector<std::int16_t> square_wave(int frequency, double seconds, int rate, std::int16_t amplitude)
{
    const auto count = static_cast<std::int64_t>(seconds * rate + 0.5);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count > 0 ? count : 0));
    for (std::int64_t i = 0; i < count; ++i) {
        // Which half period sample i falls in: even halves high, odd low.
        const std::int64_t half = i * 2 * frequency / rate;
        samples[static_cast<std::size_t>(i)] = half % 2 == 0 ? amplitude : static_cast<std::int16_t>(-amplitude);
    }
    return samples;
}

Speaker::~Speaker()
{
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Speaker::open()
{
    if (tried_) return device_ != 0;
    tried_ = true;
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = sample_rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    // SDL converts from this format to whatever the device plays.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &spec_, 0);
    // Without a device, nothing of the sound system is kept running.
    if (device_ == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device_ != 0;
}

void Speaker::play(int frequency, double seconds)
{
    if (seconds <= 0) return;
    if (frequency <= 0 || !open()) {
        wait_for(seconds);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::int16_t> samples = square_wave(frequency, seconds, spec_.freq, loudness);
    SDL_ClearQueuedAudio(device_);
    if (SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof samples[0])) != 0) {
        wait_for(seconds);
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
    // Until the queue has gone to the device, then the device's own buffer;
    // a stalled device is not waited for much past the tone's length.
    const auto give_up = start + std::chrono::duration<double>(seconds + 0.5);
    while (SDL_GetQueuedAudioSize(device_) > 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    wait_for(static_cast<double>(spec_.samples) / spec_.freq);
    // A paused device costs nothing while the program waits for input.
    SDL_PauseAudioDevice(device_, 1);
}

} // namespace pc::window
