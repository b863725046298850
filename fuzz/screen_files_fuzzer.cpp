// The installer's picture and palette loaders on arbitrary files: the bytes
// become A:INST1.IMG and A:INST.PAL, read through the machine's DOS file
// services.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_machine.h"
#include "install/install_state.h"
#include "pc/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::FuzzMachine rig("screen-files");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::write_file(rig.disk() / "INST1.IMG", bytes);
    fuzz::write_file(rig.disk() / "INST.PAL", bytes);
    rig.prepare_screen();
    pc::Screen& screen = rig.machine().screen();

    const std::int16_t loaded = load_screen_image("A:INST1.IMG");
    FUZZ_CHECK(loaded == result_done || loaded == result_short_image); // the file is there
    FUZZ_CHECK((loaded == result_short_image) == (size < image_file_bytes));
    if (loaded == result_done) {
        FUZZ_CHECK(std::memcmp(screen.memory(), data + 4, pc::screen_bytes) == 0);
    } else {
        // A short picture leaves the screen as it was.
        FUZZ_CHECK(std::all_of(screen.pixels().begin(), screen.pixels().end(), [](std::uint8_t p) { return p == 0; }));
    }

    // The palette file's bytes land at the start of the copy buffer, over
    // what the picture left there.
    std::vector<std::uint8_t> expected(copy_buffer, copy_buffer + 768);
    std::copy_n(data, std::min<std::size_t>(size, 768), expected.begin());
    FUZZ_CHECK(load_palette("A:INST.PAL") == 0);
    const pc::Palette& palette = screen.palette();
    for (std::size_t i = 0; i < 255; ++i) {
        const pc::Rgb6 want{static_cast<std::uint8_t>(expected[3 * i] & 63),
                            static_cast<std::uint8_t>(expected[3 * i + 1] & 63),
                            static_cast<std::uint8_t>(expected[3 * i + 2] & 63)};
        FUZZ_CHECK(palette[i] == want);
    }
    FUZZ_CHECK(palette[255] == pc::default_vga_palette()[255]);

    // Neither loader leaves a handle open: the next one opened is the first.
    const int handle = rig.machine().files()->open_existing("A:INST.PAL", pc::dos::AccessMode::read_only);
    FUZZ_CHECK(handle == 5);
    rig.machine().files()->close(handle);
    return 0;
}
