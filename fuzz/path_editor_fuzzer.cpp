// The install-path screen's key handling: path_screen() on keys made from
// the fuzz bytes, with its picture on drive A:.
//
// Each pair of bytes is one key press, code then scan code, except that a
// code of 254 (which the field refuses anyway) stands for a click on the
// row of the screen's buttons at x = scan * 319 / 255.  The script ends
// with Esc, after which the scripted input gives nothing but Esc, so the
// screen always returns.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_machine.h"
#include "install/install_state.h"
#include "pc/input/script.h"

namespace {

using pc::input::ScriptEvent;

constexpr std::uint8_t click_code = 254;
constexpr int button_row_y = 170;

std::vector<ScriptEvent> events_from(const std::uint8_t* data, std::size_t size)
{
    std::vector<ScriptEvent> events;
    auto add = [&](ScriptEvent event) {
        event.line = static_cast<int>(events.size()) + 1;
        events.push_back(event);
    };
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        ScriptEvent event;
        if (data[i] == click_code) {
            event.kind = ScriptEvent::Kind::move;
            event.x = data[i + 1] * 319 / 255;
            event.y = button_row_y;
            add(event);
            event = ScriptEvent{};
            event.kind = ScriptEvent::Kind::press;
            event.button = pc::left_button;
            add(event);
            event.kind = ScriptEvent::Kind::release;
            add(event);
            continue;
        }
        event.key = pc::KeyPress{data[i], data[i + 1]};
        add(event);
    }
    ScriptEvent esc;
    esc.key = pc::KeyPress{27, 0};
    add(esc);
    return events;
}

fuzz::FuzzMachine& rig()
{
    static fuzz::FuzzMachine machine("path-editor");
    return machine;
}

} // namespace

// The picture the screen loads: a pattern of colours, so that the field
// drawn over it shows.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string picture(image_file_bytes, '\0');
    for (std::size_t i = 4; i < picture.size(); ++i) picture[i] = static_cast<char>(i % 7);
    fuzz::write_file(rig().disk() / "INST2.IMG", picture);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    rig().prepare_screen(events_from(data, size));
    const std::int16_t result = path_screen();
    FUZZ_CHECK(result == result_path_continue || result == result_path_quit);

    const void* end = std::memchr(install_path, '\0', install_path_size);
    FUZZ_CHECK(end != nullptr);
    const std::size_t length = std::strlen(install_path);
    FUZZ_CHECK(length <= 21);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(install_path[i]);
        FUZZ_CHECK(c >= 32 && c <= 127);
    }
    // Continue is refused while the path is shorter than "C:".
    if (result == result_path_continue) FUZZ_CHECK(length >= 2);
    return 0;
}
