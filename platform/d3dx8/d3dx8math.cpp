// The math functions. Products are written out term by term in a fixed order,
// and this file is compiled without contraction, so results do not depend on
// the compiler's choice of fused multiply-adds.
#include "platform/d3dx8/d3dx8math.h"

#include <cmath>

// Implements matrix, vector and plane arithmetic for row vectors: a vector multiplies from the
// left, so translation sits in the fourth row and the left factor of a product acts first. The
// constructor takes its values row by row, and the matrix builders below rely on that order.
// Functions with an out pointer return it so that calls can be nested; the inverse and the plane
// intersection return null when there is no result. Inputs are read in full before out is written,
// so out may be one of them.
D3DXMATRIX::D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
                       FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44)
{
    m[0][0] = f11;
    m[0][1] = f12;
    m[0][2] = f13;
    m[0][3] = f14;
    m[1][0] = f21;
    m[1][1] = f22;
    m[1][2] = f23;
    m[1][3] = f24;
    m[2][0] = f31;
    m[2][1] = f32;
    m[2][2] = f33;
    m[2][3] = f34;
    m[3][0] = f41;
    m[3][1] = f42;
    m[3][2] = f43;
    m[3][3] = f44;
}

// a * b applies a first and then b, as in world * view * projection.
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const
{
    D3DXMATRIX result;
    D3DXMatrixMultiply(&result, this, &other);
    return result;
}

// Compares exactly, with no tolerance: 0 equals -0, and a matrix holding a NaN does not even equal
// itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != other.m[r][c])
                return false;
    return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    // The product is built in a local because out may be a or b, whose elements are still needed
    // for later rows.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

// Works in double and narrows to FLOAT only at the end, which limits the loss when the products
// nearly cancel. A singular matrix returns null and leaves out untouched, so the result has to be
// checked. Scaling by (2, 4, 5) has determinant 40 and a first cofactor of 4 * 5 = 20, giving 20 /
// 40 = 0.5.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m)
{
    // Cofactor expansion through the 2x2 minors of the top and bottom row pairs.
    const double a[4][4] = {
        {m->m[0][0], m->m[0][1], m->m[0][2], m->m[0][3]},
        {m->m[1][0], m->m[1][1], m->m[1][2], m->m[1][3]},
        {m->m[2][0], m->m[2][1], m->m[2][2], m->m[2][3]},
        {m->m[3][0], m->m[3][1], m->m[3][2], m->m[3][3]},
    };
    // s0 to s5 are the minors of rows 0 and 1 for the column pairs 01, 02, 03, 12, 13, 23; c0 to
    // c5 are those of rows 2 and 3 in the same column order.
    const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    // Each s is paired with the c of the two remaining columns, so the indices add up to 5.
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Stored before the singularity test, so the caller receives the determinant even when null is
    // returned.
    if (determinant)
        *determinant = static_cast<FLOAT>(det);
    if (det == 0.0 || !std::isfinite(det))
        return nullptr;
    const double inv = 1.0 / det;
    // This is already the transposed cofactor matrix, so only the division by the determinant
    // remains.
    const double r[4][4] = {
        {(a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3), (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3),
         (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3), (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3)},
        {(-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1), (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1),
         (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1), (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1)},
        {(a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0), (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0),
         (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0), (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0)},
        {(-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0), (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0),
         (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0), (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0)},
    };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = static_cast<FLOAT>(r[i][j] * inv);
    return out;
}

// A positive angle turns +y towards +z: at 90 degrees, row 1 becomes (0, 0, 1, 0). Angles are in
// radians.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle)
{
    const FLOAT s = std::sin(angle), c = std::cos(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

// The minus sign is in row 0 here, unlike in the X and Z rotations, so a positive angle turns +z
// towards +x.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle)
{
    const FLOAT s = std::sin(angle), c = std::cos(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

// A positive angle turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle)
{
    const FLOAT s = std::sin(angle), c = std::cos(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz)
{
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

// Builds the camera axes as columns, so that multiplying a point by the matrix gives its distances
// along them; the last row moves eye to the origin. If eye equals at, or up is parallel to the
// view direction, a cross product is zero and the matrix is degenerate.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    // Points from the target back to the eye, because a right-handed view looks down -z.
    D3DXVECTOR3 z = *eye - *at;
    D3DXVec3Normalize(&z, &z);
    D3DXVECTOR3 x;
    D3DXVec3Cross(&x, up, &z);
    D3DXVec3Normalize(&x, &x);
    D3DXVECTOR3 y;
    // z and x are already perpendicular unit vectors, so y needs no normalizing.
    D3DXVec3Cross(&y, &z, &x);
    *out = D3DXMATRIX(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -D3DXVec3Dot(&x, eye),
                      -D3DXVec3Dot(&y, eye), -D3DXVec3Dot(&z, eye), 1);
    return out;
}

// Maps view depth -zNear to 0 and -zFar to 1 after the divide, with w taken from -z through the -1
// entry. zNear and zFar must differ and aspect must not be 0.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovY, FLOAT aspect, FLOAT zNear, FLOAT zFar)
{
    // Cotangent of half the vertical angle: 90 degrees gives h = 1, and an aspect of 2 then gives
    // w = 0.5.
    const FLOAT h = std::cos(fovY / 2) / std::sin(fovY / 2);
    const FLOAT w = h / aspect;
    *out = D3DXMATRIX(w, 0, 0, 0, 0, h, 0, 0, 0, 0, zFar / (zNear - zFar), -1, 0, 0, zNear * zFar / (zNear - zFar), 0);
    return out;
}

FLOAT D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// The order of the operands sets the sign: x cross y is +z, y cross x is -z.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

FLOAT D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    const FLOAT length = D3DXVec3Length(v);
    // A zero vector stays zero instead of becoming NaN through 0 / 0.
    if (length == 0) {
        *out = D3DXVECTOR3(0, 0, 0);
        return out;
    }
    *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
    return out;
}

// Treats v as a point with w = 1, so translation applies, and divides by the resulting w, which
// must not be 0. With an affine matrix that w is 1.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    const FLOAT x = v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0] + m->m[3][0];
    const FLOAT y = v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1] + m->m[3][1];
    const FLOAT z = v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2] + m->m[3][2];
    const FLOAT w = v->x * m->m[0][3] + v->y * m->m[1][3] + v->z * m->m[2][3] + m->m[3][3];
    *out = D3DXVECTOR3(x / w, y / w, z / w);
    return out;
}

// Treats v as a direction with w = 0, so the fourth row is left out. The result is not normalized,
// and a scaling matrix changes its length.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    const FLOAT x = v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0];
    const FLOAT y = v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1];
    const FLOAT z = v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2];
    *out = D3DXVECTOR3(x, y, z);
    return out;
}

// Uses the given w and does not divide by the result, so clip-space values keep their w.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m)
{
    D3DXVECTOR4 r;
    r.x = v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0] + v->w * m->m[3][0];
    r.y = v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1] + v->w * m->m[3][1];
    r.z = v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2] + v->w * m->m[3][2];
    r.w = v->x * m->m[0][3] + v->y * m->m[1][3] + v->z * m->m[2][3] + v->w * m->m[3][3];
    *out = r;
    return out;
}

// w counts towards the length, so this is not a perspective divide.
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v)
{
    const FLOAT length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w);
    if (length == 0) {
        *out = D3DXVECTOR4(0, 0, 0, 0);
        return out;
    }
    *out = D3DXVECTOR4(v->x / length, v->y / length, v->z / length, v->w / length);
    return out;
}

// Chooses d so that ax + by + cz + d is 0 at the point: (0, 5, 0) with normal (0, 1, 0) gives d =
// -5. The normal is stored at its given length.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal)
{
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

// Intersects the infinite line through a and b, not just the segment, so the point may lie outside
// the two.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* plane, const D3DXVECTOR3* a,
                                    const D3DXVECTOR3* b)
{
    const D3DXVECTOR3 normal(plane->a, plane->b, plane->c);
    const D3DXVECTOR3 direction = *b - *a;
    const FLOAT denominator = D3DXVec3Dot(&normal, &direction);
    // The line runs parallel to the plane; out is left untouched.
    if (denominator == 0)
        return nullptr;
    // t is 0 at a and 1 at b. For the plane (0, 1, 0, -5) and a line from the origin to (0, 10,
    // 0), it is -(0 - 5) / 10 = 0.5, the point (0, 5, 0).
    const FLOAT t = -(D3DXVec3Dot(&normal, a) + plane->d) / denominator;
    *out = *a + direction * t;
    return out;
}
