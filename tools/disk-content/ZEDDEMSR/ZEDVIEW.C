/* ZEDVIEW: shows a scene file until Esc is pressed. */
#include <stdio.h>
#include "zed3d.h"

int main(int argc, char *argv[])
{
    zed_scene scene;

    if (argc != 2) {
        printf("usage: ZEDVIEW SCENE.SCN\n");
        return 1;
    }
    if (!zed_load_scene(argv[1], &scene)) {
        printf("%s: not a scene file\n", argv[1]);
        return 1;
    }
    zed_open();
    while (!zed_key_pressed(ZED_KEY_ESC)) zed_render(&scene);
    zed_close();
    return 0;
}
