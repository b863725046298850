// A yardstick, not the plotter: the work of one view written as one plain
// loop nest, to set the plotter's own timings against.  Same surface, grid,
// turn and projection; the points sorted farthest first with std::sort;
// each cell filled with its shade into a 320 x 200 byte buffer, without
// outlines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// Times one fixed view of a surface drawn in software. baseline_view samples the grid, turns and
// projects the points, sorts them by distance and fills the cells in that order, so nearer cells
// overwrite farther ones. The benchmark function owns the buffers and hands the same ones to each
// pass, which overwrites them completely.
constexpr int nx = 64, ny = 128, width = 320, height = 200;

void baseline_view(double rotation_deg, double tilt_deg, std::vector<double>& d, std::vector<double>& h,
                   std::vector<double>& v, std::vector<int>& order, std::uint8_t* screen)
{
    const double rad = std::atan(1.0) / 45.0;
    const double cr = std::cos(rotation_deg * rad), sr = std::sin(rotation_deg * rad);
    const double ct = std::cos(tilt_deg * rad), st = std::sin(tilt_deg * rad);
    double d_max = -1e300, h_min = 1e300, h_max = -1e300, v_min = 1e300, v_max = -1e300;
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            // The upper ends are not reached: i = 63 gives x = 0.96875.
            const double x = -1.0 + 2.0 * i / nx, y = -1.0 + 2.0 * j / ny;
            const double r2 = x * x + y * y, c = std::cos(7.0 * std::sqrt(r2));
            const double z = 2.0 * c * c / (30.0 * r2 + 1.0);
            const double rx = x * cr + y * sr;
            const int k = i * ny + j;
            h[k] = y * cr - x * sr;
            d[k] = rx * ct + z * st;
            v[k] = z * ct - rx * st;
            d_max = std::max(d_max, d[k]);
            h_min = std::min(h_min, h[k]), h_max = std::max(h_max, h[k]);
            v_min = std::min(v_min, v[k]), v_max = std::max(v_max, v[k]);
        }
    }
    // Puts the eye in front of the nearest point by twice the larger extent, so -dd below is at
    // least plane and the division cannot meet zero. With extent 2 and d_max 1, eye is 5 and plane
    // 4; a point at depth -3 has its offsets halved.
    const double eye = 2.0 * std::max(h_max - h_min, v_max - v_min) + d_max;
    const double hm = (h_min + h_max) / 2, vm = (v_min + v_max) / 2, plane = eye - d_max;
    for (int k = 0; k < nx * ny; ++k) {
        const double dh = h[k] - hm, dv = v[k] - vm, dd = d[k] - eye;
        h[k] = dh / -dd * plane + hm;
        v[k] = dv / -dd * plane + vm;
        // From here d holds distance from the eye, so larger means farther, which the descending
        // sort relies on.
        d[k] = std::sqrt(dh * dh + dv * dv + dd * dd);
    }
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return d[a] > d[b]; });

    // The extents from before projection still bound the points, since projection only pulls them
    // towards the middle.
    const double scale = std::min((width - 1) / ((h_max - h_min) * 1.2), (height - 1) / (v_max - v_min));
    std::fill(screen, screen + width * height, 0);
    for (const int k : order) {
        // The last point in either direction starts no cell; k = 127 would otherwise join up with
        // 128, the start of the next row.
        if (k / ny == nx - 1 || k % ny == ny - 1) continue;
        // Corners run round the cell, so consecutive ones share a side.
        const int corner[4] = {k, k + ny, k + ny + 1, k + 1};
        double px[4], py[4];
        for (int c = 0; c < 4; ++c) {
            px[c] = (h[corner[c]] - h_min) * 1.2 * scale;
            py[c] = (height - 1) - (v[corner[c]] - v_min) * scale;
        }
        const double ah = h[corner[1]] - h[k], av = v[corner[1]] - v[k], ad = d[corner[1]] - d[k];
        const double bh = h[corner[3]] - h[k], bv = v[corner[3]] - v[k], bd = d[corner[3]] - d[k];
        const double nd = ah * bv - bh * av, nh = bd * av - ad * bv, nv = ad * bh - ah * bd;
        const double length = std::sqrt(nh * nh + nv * nv + nd * nd);
        // A cell facing the viewer reaches 64 and is capped at 63; a ratio of 0.5 gives 32.
        const auto shade = static_cast<std::uint8_t>(length > 0 ? std::min(63.0, std::fabs(nd) / length * 64) : 0);
        const int y0 = std::max(0, static_cast<int>(*std::min_element(py, py + 4)));
        const int y1 = std::min(height - 1, static_cast<int>(*std::max_element(py, py + 4)));
        for (int y = y0; y <= y1; ++y) {
            double x_lo = 1e300, x_hi = -1e300;
            for (int e = 0; e < 4; ++e) {
                const int f = (e + 1) % 4;
                // Skips sides that do not cross this row, level ones included, so the divisor
                // below is never zero.
                if ((py[e] <= y) == (py[f] <= y)) continue;
                const double x = px[e] + (px[f] - px[e]) * (y - py[e]) / (py[f] - py[e]);
                x_lo = std::min(x_lo, x), x_hi = std::max(x_hi, x);
            }
            const int from = std::max(0, static_cast<int>(x_lo)), to = std::min(width - 1, static_cast<int>(x_hi));
            for (int x = from; x <= to; ++x) screen[y * width + x] = shade;
        }
    }
}

void BM_BaselineView(benchmark::State& state)
{
    std::vector<double> d(nx * ny), h(nx * ny), v(nx * ny);
    std::vector<int> order(nx * ny);
    std::vector<std::uint8_t> screen(width * height);
    for (auto _ : state) {
        baseline_view(30.0, 45.0, d, h, v, order, screen.data());
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    // Counts grid points, 8192 a pass.
    state.SetItemsProcessed(state.iterations() * nx * ny);
}
BENCHMARK(BM_BaselineView)->Unit(benchmark::kMicrosecond);

} // namespace
