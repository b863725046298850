#pragma once

// The two steps of set_up_display after the mode switch.
void load_grey_ramp();
void fit_screen();
