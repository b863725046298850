// The plotter's control flow: the parameter dialogue, the grid's
// allocation, and the loop of views.
#include "plot3d/facets.h"
#include "plot3d/plot_state.h"
#include "plot3d/services.h"

namespace {

constexpr const char* title = "                             Three Dimensional Plot\n\n\n\n";

void ask_real(const char* prompt, double& field)
{
    write_text(prompt);
    // The prompts end without a newline, so the text is flushed before the read starts to wait for
    // a reply.
    flush_output();
    read_real(field);
}

// Asks until the reply is at least 2.  A reply without a number keeps the
// old value, so a run of letters meets the check like any other reply.
void ask_divisions(const char* prompt, std::int16_t& field)
{
    for (;;) {
        write_text(prompt);
        flush_output();
        read_int(field);
        // The divisions count grid points, not cells: draw_facet steps y_divisions from one i to
        // the next and takes corners at i + 1 and j + 1. So 2 is the least that gives a cell.
        if (field >= 2) return;
        write_text("? there must be at least 2 divisions\n");
    }
}

void read_plot_setup()
{
    write_text(title);
    ask_real("Smallest value for x?  ", plot_setup.x_min);
    ask_real("Largest value for x?  ", plot_setup.x_max);
    ask_real("Smallest value for y?  ", plot_setup.y_min);
    ask_real("Largest value for y?  ", plot_setup.y_max);
    for (;;) {
        ask_divisions("Number of divisions for x?  ", plot_setup.x_divisions);
        ask_divisions("Number of divisions for y?  ", plot_setup.y_divisions);
        // In reals, so that no pair of 16-bit values can overflow the product.
        const double bytes_per_array = static_cast<double>(plot_setup.x_divisions) * plot_setup.y_divisions * 8.0;
        // 65536 bytes is 8192 reals, the pixel_capacity that point_xy and cell_shade are sized
        // for, so the two limits must change together. 128 by 64 just fits; 128 by 65 makes 66560,
        // and both counts are asked again.
        if (bytes_per_array <= 65536.0) return;
        write_text("? too many cells\n");
    }
}

// Failure is handled here because allocate_grid stores each result without testing it.
template <typename T>
T* allocate_array()
{
    void* block = allocate_block(static_cast<std::size_t>(grid_points()) * sizeof(T));
    if (!block) {
        write_text("Fatal error:  out of memory\n");
        end_program(4);
    }
    return static_cast<T*>(block);
}

void allocate_grid()
{
    surface_grid.depth = allocate_array<double>();
    surface_grid.sort_key = allocate_array<double>();
    surface_grid.horiz = allocate_array<double>();
    surface_grid.vert = allocate_array<double>();
    surface_grid.sort_i = allocate_array<std::int16_t>();
    surface_grid.sort_j = allocate_array<std::int16_t>();
}

void release_grid()
{
    release_block(surface_grid.sort_j);
    release_block(surface_grid.sort_i);
    release_block(surface_grid.vert);
    release_block(surface_grid.horiz);
    release_block(surface_grid.sort_key);
    release_block(surface_grid.depth);
    // Clears the record so that it keeps no pointer to a released block.
    surface_grid = {};
}

void draw_one_view()
{
    ask_real("Rotation about the z-axis (degrees)?  ", view_angles.rotation_deg);
    ask_real("Tilt about the resulting y-axis (degrees)?  ", view_angles.tilt_deg);
    write_text("After the plot is displayed, press a key to continue.\n");
    write_text("Evaluating function...\n");
    evaluate_grid();
    write_text("Adjusting perspective...\n");
    // load_corner reads view-space coordinates from surface_grid, so this must come before
    // draw_facets.
    adjust_perspective();
    write_text("Sorting points...\n");
    sort_by_distance();
    set_up_display();
    draw_facets();
    // Drops keys pressed during the drawing, which would otherwise end the wait at once; the
    // second call keeps leftovers from answering the next question.
    discard_input();
    get_key();
    discard_input();
    set_video_mode(-1);
}

bool wants_another_view()
{
    write_text(title);
    write_text("Again (y or n)?  ");
    const int key = get_key_echo();
    write_text("\n");
    return key == 'Y' || key == 'y';
}

} // namespace

int run_plotter()
{
    // The largest column and row, both inclusive, for a 320 by 200 screen; fill_facet and
    // draw_span clip to them, so they are set before any view.
    max_pixel_x = 319;
    max_pixel_y = 199;
    read_plot_setup();
    // The divisions stay fixed after the setup, so one allocation serves every view; only the
    // angles are asked again.
    allocate_grid();
    do draw_one_view();
    while (wants_another_view());
    release_grid();
    return 0;
}
