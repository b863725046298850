/* One flat-shaded triangle in the middle of the screen. */
#include "zed3d.h"

int main(void)
{
    zed_open();
    zed_triangle(160, 40, 80, 160, 240, 160, 14);
    zed_wait_key();
    zed_close();
    return 0;
}
