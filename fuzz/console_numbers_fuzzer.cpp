// The console's number reader on arbitrary text: pc::parse_real and
// pc::parse_int16 on their own, then a pc::Console reading numbers, lines
// and keys from a memory file holding the bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "pc/console.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void check_parse_real(std::string_view text)
{
    const double untouched = -1234.5e-67;
    double value = untouched;
    const std::size_t used = pc::parse_real(text, value);
    FUZZ_CHECK(used <= text.size());
    if (used == 0) {
        FUZZ_CHECK(same_bits(value, untouched));
        return;
    }
    const std::string_view number = text.substr(0, used);
    FUZZ_CHECK(number.find_first_not_of("+-0123456789.eE") == std::string_view::npos);
    FUZZ_CHECK(number.find_first_of("0123456789") != std::string_view::npos);
    // The number takes every digit that follows it.
    FUZZ_CHECK(used == text.size() || !is_digit(text[used]));
    FUZZ_CHECK(!std::isnan(value));
    FUZZ_CHECK(std::signbit(value) == (number.front() == '-'));

    double again = 98.76;
    FUZZ_CHECK(pc::parse_real(number, again) == used);
    FUZZ_CHECK(same_bits(again, value));
}

// The whole number the digits spell, saturated to 16 bits, worked out with
// std::from_chars instead of the reader's own loop.
std::int16_t saturated(std::string_view digits, bool negative)
{
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    long long magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    FUZZ_CHECK(end == digits.data() + digits.size());
    if (error == std::errc::result_out_of_range || magnitude > 32768) magnitude = 32768;
    const long long value = negative ? -magnitude : magnitude;
    return static_cast<std::int16_t>(value > 32767 ? 32767 : value);
}

void check_parse_int16(std::string_view text)
{
    const std::int16_t untouched = -4321;
    std::int16_t value = untouched;
    const std::size_t used = pc::parse_int16(text, value);
    FUZZ_CHECK(used <= text.size());
    if (used == 0) {
        FUZZ_CHECK(value == untouched);
        return;
    }
    const std::string_view number = text.substr(0, used);
    const bool signed_number = number.front() == '+' || number.front() == '-';
    const std::string_view digits = number.substr(signed_number ? 1 : 0);
    FUZZ_CHECK(!digits.empty());
    FUZZ_CHECK(digits.find_first_not_of("0123456789") == std::string_view::npos);
    FUZZ_CHECK(used == text.size() || !is_digit(text[used]));
    FUZZ_CHECK(value >= -32768 && value <= 32767);
    FUZZ_CHECK(value == saturated(digits, number.front() == '-'));

    std::int16_t again = 77;
    FUZZ_CHECK(pc::parse_int16(number, again) == used);
    FUZZ_CHECK(again == value);
}

// Lines of zeros after the text.  No step below takes more than the rest of
// one line, so with more lines than steps no read reaches the end of the
// input (which ends the program).
constexpr int max_operations = 64;
std::string with_trailer(std::string_view text)
{
    std::string input(text);
    input += '\n';
    for (int line = 0; line < 2 * max_operations + 2; ++line) input += "0 0 0 0 0 0 0 0\n";
    return input;
}

void drive_console(std::string_view text)
{
    static std::FILE* nowhere = std::fopen("/dev/null", "w");
    FUZZ_CHECK(nowhere != nullptr);

    const int fd = memfd_create("console-input", 0);
    FUZZ_CHECK(fd >= 0);
    const std::string input = with_trailer(text);
    FUZZ_CHECK(write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()));
    FUZZ_CHECK(lseek(fd, 0, SEEK_SET) == 0);

    {
        pc::Console console(fd, nowhere, "fuzz");
        FUZZ_CHECK(!console.input_is_terminal());
        // The text itself chooses what is read next, one byte per step.
        const int steps = static_cast<int>(std::min<std::size_t>(text.size(), max_operations));
        for (int step = 0; step < steps; ++step) {
            switch (static_cast<unsigned char>(text[static_cast<std::size_t>(step)]) % 5) {
            case 0: {
                double field = 0.25;
                if (!console.read_real(field)) FUZZ_CHECK(field == 0.25);
                FUZZ_CHECK(!std::isnan(field));
                break;
            }
            case 1: {
                std::int16_t field = 1234;
                if (!console.read_int(field)) FUZZ_CHECK(field == 1234);
                break;
            }
            case 2: console.discard_input(); break;
            case 3: {
                const int key = console.read_key(step % 2 == 0);
                // The trailer is never used up, so a key is always there.
                FUZZ_CHECK(key >= 0 && key <= 255);
                break;
            }
            case 4: FUZZ_CHECK(console.key_ready(0)); break;
            }
        }
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_parse_real(text);
    check_parse_int16(text);
    drive_console(text);
    return 0;
}
