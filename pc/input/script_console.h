// The console of a machine whose input is a script: its console lines come
// from the script once it has any, the rest as without a script.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/console.h"
#include "pc/input_device.h"

namespace pc::input {

class ScriptConsole final : public ConsoleInput {
public:
    // `typed` is the console's own keyboard (a window's, whose keys then
    // come from the script too), or null when lines without a script come
    // from the console's file descriptor.  Each line the script gives is
    // passed to `echo`, when there is one, as a keyboard shows it.
    ScriptConsole(InputDevice& script, std::unique_ptr<ConsoleInput> typed,
                  std::function<void(std::string_view)> echo = {});

    std::optional<std::string> read_line() override;
    // The typed keyboard's key, else the script's: Esc once it has ended.
    int read_key() override;
    bool gives_lines() const override { return script_.gives_lines() || typed_ != nullptr; }
    std::optional<int> pending_scan() const override { return typed_ ? typed_->pending_scan() : pending_scan_; }
    void drop_pending_scan() override
    {
        if (typed_) typed_->drop_pending_scan();
        pending_scan_.reset();
    }

private:
    InputDevice& script_;
    std::unique_ptr<ConsoleInput> typed_;
    std::function<void(std::string_view)> echo_;
    std::optional<int> pending_scan_;
};

} // namespace pc::input
