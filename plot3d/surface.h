#pragma once

// z = 2 cos^2(7 r) / (30 r^2 + 1) with r^2 = x^2 + y^2: a damped ripple with
// its peak 2.0 at the origin.
double surface_z(double x, double y);
