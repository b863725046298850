/* ZED3D: the engine's interface. */
#ifndef ZED3D_H
#define ZED3D_H

typedef struct { float m[3][3]; } zed_matrix;
typedef struct { float x, y, z; } zed_vector;

void zed_rotation(zed_matrix *out, float ax, float ay, float az);
zed_vector zed_apply(const zed_matrix *m, zed_vector v);

#endif
