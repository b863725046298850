// Shared set-up for the plotter's tests: program state on a grid of the
// given size, and a machine with no display whose console reads a string.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "pc/machine.h"
#include "plot3d/plot_state.h"

struct GridStorage {
    std::vector<double> depth, sort_key, horiz, vert;
    std::vector<std::int16_t> sort_i, sort_j;
};

// Fresh program state with a grid of x_divisions x y_divisions points.
inline void set_up_grid(GridStorage& storage, int x_divisions, int y_divisions)
{
    reset_plot_state();
    max_pixel_x = 319;
    max_pixel_y = 199;
    plot_setup.x_divisions = static_cast<std::int16_t>(x_divisions);
    plot_setup.y_divisions = static_cast<std::int16_t>(y_divisions);
    const auto n = static_cast<std::size_t>(x_divisions * y_divisions);
    storage.depth.assign(n, 0);
    storage.sort_key.assign(n, 0);
    storage.horiz.assign(n, 0);
    storage.vert.assign(n, 0);
    storage.sort_i.assign(n, 0);
    storage.sort_j.assign(n, 0);
    surface_grid = {storage.depth.data(), storage.sort_key.data(), storage.horiz.data(),
                    storage.vert.data(),  storage.sort_i.data(),   storage.sort_j.data()};
}

// Program state for one view of the surface over x_min..x_max and
// y_min..y_max, with the grid allocated and nothing computed yet.
inline void set_up_view(GridStorage& storage, const PlotSetup& setup, const ViewAngles& angles)
{
    set_up_grid(storage, setup.x_divisions, setup.y_divisions);
    plot_setup = setup;
    view_angles = angles;
}

// A machine without display whose console reads `input` as a piped
// session would, writing into a temporary file.
class TestMachine {
public:
    explicit TestMachine(const std::string& input = "") : output_(std::tmpfile())
    {
        input_file_ = std::tmpfile();
        std::fwrite(input.data(), 1, input.size(), input_file_);
        std::fflush(input_file_);
        std::rewind(input_file_);
        machine_ = std::make_unique<pc::Machine>(pc::Console(fileno(input_file_), output_, "plot3d"),
                                                 pc::make_null_display());
        pc::set_machine(machine_.get());
    }
    ~TestMachine()
    {
        pc::set_machine(nullptr);
        machine_.reset();
        std::fclose(output_);
        std::fclose(input_file_);
    }

    pc::Machine& machine() { return *machine_; }

    // Everything written so far, also by a child that has exited.
    std::string output()
    {
        std::fflush(output_);
        std::string text;
        std::rewind(output_);
        for (int c; (c = std::fgetc(output_)) != EOF;) text.push_back(static_cast<char>(c));
        return text;
    }

private:
    std::FILE* output_;
    std::FILE* input_file_;
    std::unique_ptr<pc::Machine> machine_;
};
