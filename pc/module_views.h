// The C views of pc/module_abi.h made from the program's screens, and the
// copies a module keeps of them, so that neither side hands the other a
// C++ object.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/input_device.h"
#include "pc/module_abi.h"
#include "pc/screen.h"
#include "pc/text_screen.h"

namespace pc {

pc_screen_view view_of(const Screen& screen);
pc_text_view view_of(const TextScreen& text);

inline pc_mouse to_c(const MouseState& mouse) { return {mouse.x, mouse.y, mouse.buttons}; }
inline MouseState from_c(const pc_mouse& mouse) { return {mouse.x, mouse.y, mouse.buttons}; }
inline pc_key to_c(const KeyPress& key) { return {key.code, key.scan}; }
inline KeyPress from_c(const pc_key& key) { return {key.code, key.scan}; }

// Null for no pointer, as the C calls take it.
inline std::optional<MouseState> pointer_from_c(const pc_mouse* pointer)
{
    return pointer ? std::optional<MouseState>(from_c(*pointer)) : std::nullopt;
}

// The module's own screen, brought up to the view it was last shown: copied
// only when the view is of another screen or its generation moved, so that
// the copy's generation moves exactly when the original's did.
class ScreenCopy {
public:
    const Screen& update(const pc_screen_view& view);

private:
    Screen screen_;
    const std::uint8_t* source_ = nullptr;
    std::uint64_t generation_ = 0;
};

class TextScreenCopy {
public:
    const TextScreen& update(const pc_text_view& view);

private:
    TextScreen text_;
    const std::uint8_t* source_ = nullptr;
    std::uint64_t generation_ = 0;
};

} // namespace pc
