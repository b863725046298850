/* A wire-frame cube that the arrow keys turn. */
#include "zed3d.h"

int main(void)
{
    zed_object cube = zed_cube(2.0f);
    int key = 0;

    zed_open();
    while (key != ZED_KEY_ESC) {
        zed_clear(0);
        zed_wire(&cube, 15);
        key = zed_wait_key();
        if (key == ZED_KEY_LEFT) zed_turn(&cube, 0.0f, -0.1f, 0.0f);
        if (key == ZED_KEY_RIGHT) zed_turn(&cube, 0.0f, 0.1f, 0.0f);
    }
    zed_close();
    return 0;
}
