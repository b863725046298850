/*
 * Answers console line and key reads from an input script, or from the typed keyboard where the
 * script does not come first, and keeps an extended key's scan code for the next key read.
 */
#include "pc/input/script_console.h"

#include <utility>

namespace pc::input {

ScriptConsole::ScriptConsole(InputDevice& script, std::unique_ptr<ConsoleInput> typed,
                             std::function<void(std::string_view)> echo)
    : script_(script), typed_(std::move(typed)), echo_(std::move(echo))
{
}

std::optional<std::string> ScriptConsole::read_line()
{
    if (!script_.gives_lines()) return typed_ ? typed_->read_line() : std::nullopt;
    std::optional<std::string> line = script_.read_line();
    if (line && echo_) echo_(*line);
    return line;
}

int ScriptConsole::read_key()
{
    if (typed_) return typed_->read_key();
    if (pending_scan_) {
        const int scan = *pending_scan_;
        pending_scan_.reset();
        return scan;
    }
    // A script answers at once, and gives Esc for ever once it has ended.
    std::optional<KeyPress> key;
    while (!(key = script_.poll_key())) {
    }
    // Code 0 marks an extended key: ext 72 returns 0 now and 72 on the next call.
    if (key->code == 0) pending_scan_ = key->scan;
    return key->code;
}

} // namespace pc::input
