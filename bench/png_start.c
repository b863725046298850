/* The start-up yardstick: a C program that links libpng, asks it its
   version, and exits. */
#include <png.h>

int main(void) { return png_access_version_number() == 0; }
