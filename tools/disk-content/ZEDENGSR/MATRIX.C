/* Rotation matrices: turn about x, then y, then z. */
#include <math.h>
#include "zed3d.h"

void zed_rotation(zed_matrix *out, float ax, float ay, float az)
{
    float sx = sin(ax), cx = cos(ax), sy = sin(ay), cy = cos(ay), sz = sin(az), cz = cos(az);

    out->m[0][0] = cy * cz;
    out->m[0][1] = sx * sy * cz - cx * sz;
    out->m[0][2] = cx * sy * cz + sx * sz;
    out->m[1][0] = cy * sz;
    out->m[1][1] = sx * sy * sz + cx * cz;
    out->m[1][2] = cx * sy * sz - sx * cz;
    out->m[2][0] = -sy;
    out->m[2][1] = sx * cy;
    out->m[2][2] = cx * cy;
}

zed_vector zed_apply(const zed_matrix *m, zed_vector v)
{
    zed_vector r;
    r.x = m->m[0][0] * v.x + m->m[0][1] * v.y + m->m[0][2] * v.z;
    r.y = m->m[1][0] * v.x + m->m[1][1] * v.y + m->m[1][2] * v.z;
    r.z = m->m[2][0] * v.x + m->m[2][1] * v.y + m->m[2][2] * v.z;
    return r;
}
