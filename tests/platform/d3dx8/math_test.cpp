// The row-vector math against matrices worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx8/d3dx8math.h"

namespace {

// Compares element by element with an absolute tolerance. A mismatch doesn't stop the loop, so a
// failure lists every wrong element with its position.
void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " column " << c;
}

TEST(Math, ProductIsRowTimesColumn)
{
    const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The last row of ones makes the operand order visible: the first element of a times b is 1*2
    // + 4*1 = 6, while b times a would start with 2.
    const D3DXMATRIX b(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1);
    D3DXMATRIX p;
    D3DXMatrixMultiply(&p, &a, &b);
    ExpectMatrixNear(p, D3DXMATRIX(6, 10, 16, 4, 18, 26, 36, 8, 30, 42, 56, 12, 42, 58, 76, 16));
    // Output may alias an input.
    D3DXMATRIX c = a;
    D3DXMatrixMultiply(&c, &c, &b);
    ExpectMatrixNear(c, p);
}

TEST(Math, TranslationIsTheFourthRow)
{
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    const D3DXVECTOR3 p(10, 20, 30);
    D3DXVECTOR3 q;
    // A coordinate is transformed with w = 1 and so picks up the fourth row; the normal below uses
    // w = 0 and must come back unmoved. Small integers are exact in float, hence the plain
    // equality.
    D3DXVec3TransformCoord(&q, &p, &t);
    EXPECT_EQ(q, D3DXVECTOR3(11, 22, 33));
    D3DXVec3TransformNormal(&q, &p, &t);
    EXPECT_EQ(q, p);
}

TEST(Math, RotationsTurnAxesTheRightWay)
{
    D3DXMATRIX r;
    D3DXVECTOR3 out;
    const D3DXVECTOR3 y(0, 1, 0), x(1, 0, 0);
    // A positive quarter turn about X takes +Y to +Z; a transposed matrix would give -1. The
    // tolerance is needed because the cosine of a float half pi is not exactly zero.
    D3DXMatrixRotationX(&r, D3DX_PI / 2);
    D3DXVec3TransformNormal(&out, &y, &r);
    EXPECT_NEAR(out.x, 0, 1e-6);
    EXPECT_NEAR(out.y, 0, 1e-6);
    EXPECT_NEAR(out.z, 1, 1e-6);
    D3DXMatrixRotationZ(&r, D3DX_PI / 2);
    D3DXVec3TransformNormal(&out, &x, &r);
    EXPECT_NEAR(out.x, 0, 1e-6);
    EXPECT_NEAR(out.y, 1, 1e-6);
    D3DXMatrixScaling(&r, 2, 3, 4);
    const D3DXVECTOR3 one(1, 1, 1);
    D3DXVec3TransformCoord(&out, &one, &r);
    EXPECT_EQ(out, D3DXVECTOR3(2, 3, 4));
}

TEST(Math, InverseUndoesAndSingularFails)
{
    D3DXMATRIX r, t, m;
    D3DXMatrixRotationX(&r, 0.7f);
    D3DXMatrixTranslation(&t, 3, -4, 5);
    D3DXMatrixMultiply(&m, &r, &t);
    // Without this the last column is 0, 0, 0, 1 and an affine-only inverse would pass. The
    // determinant becomes 1 - 3 * 0.25 = 0.25.
    m.m[0][3] = 0.25f; // a projective column too
    D3DXMATRIX inverse, product, identity;
    float determinant = 0;
    ASSERT_NE(D3DXMatrixInverse(&inverse, &determinant, &m), nullptr);
    D3DXMatrixMultiply(&product, &m, &inverse);
    // This call also fills identity, which the singular case below relies on.
    ExpectMatrixNear(product, *D3DXMatrixIdentity(&identity));
    EXPECT_NE(determinant, 0.0f);

    // The second row is twice the first, so the determinant is exactly 0.
    const D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    D3DXMATRIX untouched = identity;
    // On failure the output matrix keeps its contents, but the determinant is still written,
    // replacing the nonzero one left from above.
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &determinant, &singular), nullptr);
    EXPECT_EQ(determinant, 0.0f);
    ExpectMatrixNear(untouched, identity);
}

TEST(Math, Transpose)
{
    const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &a);
    ExpectMatrixNear(t, D3DXMATRIX(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
}

TEST(Math, LookAtRightHanded)
{
    // Eye at (10, 20, 0) looking at (0, 20, 0): z = (1, 0, 0), x = up x z = (0, 0, -1), y = (0, 1, 0).
    const D3DXVECTOR3 eye(10, 20, 0), at(0, 20, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    // The axes stand in the columns, and the fourth row holds minus the eye's dot product with
    // each: 0, -20, -10.
    ExpectMatrixNear(view, D3DXMATRIX(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, -20, -10, 1));
    D3DXVECTOR3 target;
    D3DXVec3TransformCoord(&target, &at, &view);
    EXPECT_NEAR(target.z, -10, 1e-5) << "what the eye looks at lies on -z";
}

TEST(Math, PerspectiveRightHanded)
{
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovRH(&p, 1.0471976f, 4.0f / 3.0f, 1, 2000);
    // The angle is the full vertical field of view, 60 degrees, so h is about 1.732; the width
    // scale is h divided by the 4:3 aspect.
    const float h = 1.0f / std::tan(1.0471976f / 2);
    ExpectMatrixNear(
        p, D3DXMATRIX(h * 0.75f, 0, 0, 0, 0, h, 0, 0, 0, 0, 2000.0f / (1 - 2000), -1, 0, 0, 2000.0f / (1 - 2000), 0));
    // Near and far planes map to depth 0 and 1.
    D3DXVECTOR3 nearPoint(0, 0, -1), farPoint(0, 0, -2000), out;
    D3DXVec3TransformCoord(&out, &nearPoint, &p);
    EXPECT_NEAR(out.z, 0, 1e-6);
    // Depth needs the divide by w: the far point gives z = 2000 and w = 2000, hence 1.
    D3DXVec3TransformCoord(&out, &farPoint, &p);
    EXPECT_NEAR(out.z, 1, 1e-6);
}

TEST(Math, VectorsAndPlanes)
{
    D3DXVECTOR4 v(3, 0, 4, 0), n;
    D3DXVec4Normalize(&n, &v);
    EXPECT_NEAR(n.x, 0.6f, 1e-6);
    EXPECT_NEAR(n.z, 0.8f, 1e-6);
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    const D3DXVECTOR4 point(1, 1, 1, 1);
    D3DXVECTOR4 moved;
    D3DXVec4Transform(&moved, &point, &t);
    EXPECT_EQ(moved.x, 2);
    EXPECT_EQ(moved.y, 3);
    EXPECT_EQ(moved.z, 4);
    EXPECT_EQ(moved.w, 1);

    D3DXPLANE water;
    const D3DXVECTOR3 origin(0, 0, 0), up(0, 1, 0);
    D3DXPlaneFromPointNormal(&water, &origin, &up);
    const D3DXVECTOR3 a(2, 10, 3), b(4, -10, 7);
    D3DXVECTOR3 hit;
    // The height runs from 10 to -10, so the hit is the midpoint, (3, 0, 5).
    ASSERT_NE(D3DXPlaneIntersectLine(&hit, &water, &a, &b), nullptr);
    EXPECT_NEAR(hit.x, 3, 1e-6);
    EXPECT_NEAR(hit.y, 0, 1e-6);
    EXPECT_NEAR(hit.z, 5, 1e-6);
    const D3DXVECTOR3 c(0, 5, 0), d(1, 5, 1);
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &water, &c, &d), nullptr) << "a line parallel to the plane";
    // The line is not a segment: points beyond both ends still intersect.
    const D3DXVECTOR3 e(0, 5, 0), f(0, 4, 1);
    // Height falls by 1 per step from 5, so the plane is met at five times the distance from e to
    // f, where z = 5.
    ASSERT_NE(D3DXPlaneIntersectLine(&hit, &water, &e, &f), nullptr);
    EXPECT_NEAR(hit.z, 5, 1e-5);
}

} // namespace
