// The camera's numbers: phases from the generator, the orbit at given angles
// and phases, its periods, and the whole and half-view projections.
#include "scene/cruise_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The expected phases fit whole division by 1638: 1637 gives 0, 1638 gives 1, and 20 * 1638 =
// 32760, so 20 is reached just by the last eight values up to 32767.
TEST(CameraPhasesTest, PhasesCoverZeroToTwentyAndComeFromTheSeedInOrder)
{
    EXPECT_EQ(PhaseFromRand(0), 0);
    EXPECT_EQ(PhaseFromRand(1637), 0);
    EXPECT_EQ(PhaseFromRand(1638), 1);
    EXPECT_EQ(PhaseFromRand(32766), 20);
    EXPECT_EQ(PhaseFromRand(32767), 20);

    // Seed 0 draws 38, 7719, 21238; seed 12345 draws 7584, 19164, 25795.
    const CameraPhases zero = DrawCameraPhases(0);
    EXPECT_EQ(zero.radiusPhase, 0);
    EXPECT_EQ(zero.bearingPhase, 4);
    // The third draw feeds the height: 21238 / 1638 is 12.97, cut to 12. Since seed 0 gives three
    // different phases, swapping two draws would show here.
    EXPECT_EQ(zero.heightPhase, 12);
    const CameraPhases other = DrawCameraPhases(12345);
    EXPECT_EQ(other.radiusPhase, 4);
    EXPECT_EQ(other.bearingPhase, 11);
    EXPECT_EQ(other.heightPhase, 15);
}

// This test neither sets nor knows the seed behind the process-wide cameraPhases, so it checks the
// range and no exact values.
TEST(CameraPhasesTest, ProcessPhasesLieInRange)
{
    for (int phase : {cameraPhases.radiusPhase, cameraPhases.bearingPhase, cameraPhases.heightPhase}) {
        EXPECT_GE(phase, 0);
        EXPECT_LE(phase, 20);
    }
}

struct EyeCase {
    CameraPhases phases;
};

class OrbitEyeTest : public ::testing::TestWithParam<EyeCase> {};

// At angle 0 only the phases are left in the sines. For {4, 11, 15} the radius is 90 + 40 * sin(1)
// = 123.66, the bearing 2.2 and the height 30 + 20 * sin(10) = 19.12, so the eye stands near
// (99.98, 19.12, -72.77).
TEST_P(OrbitEyeTest, EyeAtAngleZeroFollowsThePhases)
{
    const CameraPhases p = GetParam().phases;
    CCruiseCamera camera;
    camera.SetProjection(1024, 768, WholeView);
    camera.Advance(0.0f, p);
    const double r0 = 90 + 40 * std::sin(0.25 * p.radiusPhase);
    const double h0 = 10 + 20 * std::sin(0.6666667 * p.heightPhase);
    EXPECT_FLOAT_EQ(camera.eye.x, static_cast<float>(r0 * std::sin(0.2 * p.bearingPhase)));
    EXPECT_FLOAT_EQ(camera.eye.y, static_cast<float>(20 + h0));
    EXPECT_FLOAT_EQ(camera.eye.z, static_cast<float>(r0 * std::cos(0.2 * p.bearingPhase)));
    // The height comes to 30 + 20 * sin(...), which stays within 10 to 50 for every phase.
    EXPECT_GE(camera.eye.y, 10.0f);
    EXPECT_LE(camera.eye.y, 50.0f);
}

// Both ends of the phase range, the phases of seed 12345, and a zero bearing phase, where x is 0
// and z is the whole radius.
INSTANTIATE_TEST_SUITE_P(Phases, OrbitEyeTest,
                         ::testing::Values(EyeCase{{0, 0, 0}}, EyeCase{{20, 20, 20}}, EyeCase{{4, 11, 15}},
                                           EyeCase{{7, 0, 19}}));

TEST(OrbitEyeTest, ComponentsRepeatWithTheirPeriods)
{
    const CameraPhases p{3, 9, 17};
    const D3DXVECTOR3 target(0, 20, 0);
    // The target has x = z = 0, so the horizontal distance from the origin is the orbit's radius.
    auto radius = [&](double a) {
        const D3DXVECTOR3 e = CCruiseCamera::OrbitEye(static_cast<float>(a), p, target);
        return std::hypot(e.x, e.z);
    };
    auto height = [&](double a) { return CCruiseCamera::OrbitEye(static_cast<float>(a), p, target).y; };
    // x carries the sine of the bearing and z the cosine, hence atan2(x, z).
    auto bearing = [&](double a) {
        const D3DXVECTOR3 e = CCruiseCamera::OrbitEye(static_cast<float>(a), p, target);
        return std::atan2(e.x, e.z);
    };
    for (double a : {0.0, 1.3, 7.9}) {
        // The periods differ, about 25.13 for the radius, 9.42 for the height and 31.42 for the
        // bearing, so each component is checked apart from the others.
        EXPECT_NEAR(radius(a), radius(a + 2 * kPi / 0.25), 1e-3) << a;
        EXPECT_NEAR(height(a), height(a + 2 * kPi / 0.6666667), 1e-3) << a;
        EXPECT_NEAR(bearing(a), bearing(a + 2 * kPi / 0.2), 1e-4) << a;
        // atan2 wraps at pi, yet two bearings half a turn apart still differ by pi after wrapping,
        // well above 1.0.
        EXPECT_GT(std::abs(bearing(a) - bearing(a + kPi / 0.2)), 1.0) << "half an orbit is the other side";
    }
}

TEST(CruiseCameraTest, WholeViewLooksAtTheMastLineAndSplitViewsAtTheCirclingPoint)
{
    const CameraPhases p{5, 6, 7};
    for (float angle : {0.0f, 0.7f, 3.0f}) {
        CCruiseCamera whole;
        whole.SetProjection(1024, 768, WholeView);
        whole.Advance(angle, p);
        // The target (0, 20, 0) is straight ahead: view-space x = y = 0.
        D3DXVECTOR3 inView;
        D3DXVec3TransformCoord(&inView, &whole.target, &whole.view);
        EXPECT_NEAR(inView.x, 0.0f, 1e-4f);
        EXPECT_NEAR(inView.y, 0.0f, 1e-4f);
        // The view is right-handed: what lies ahead of the eye has a negative z.
        EXPECT_LT(inView.z, 0.0f);

        CCruiseCamera split;
        // The split decides where Advance aims, so SetProjection has to come first.
        split.SetProjection(1024, 768, LeftHalf);
        split.Advance(angle, p);
        const D3DXVECTOR3 look = CCruiseCamera::OrbitLookAt(angle);
        // The look point runs on a circle of radius 20 around x = 10, z = 0; at angle 0 it has x =
        // 10 and z = 20. It takes no phases.
        EXPECT_FLOAT_EQ(look.x, static_cast<float>(10 + 20 * std::sin(double(angle))));
        EXPECT_FLOAT_EQ(look.z, static_cast<float>(20 * std::cos(double(angle))));
        D3DXVec3TransformCoord(&inView, &look, &split.view);
        EXPECT_NEAR(inView.x, 0.0f, 1e-4f);
        EXPECT_NEAR(inView.y, 0.0f, 1e-4f);
    }
}

TEST(CruiseCameraTest, ResetPoseAndOrbitLookAfterEachProjection)
{
    struct Case {
        ViewSplit split;
        bool orbitLook;
    };
    // The value 7 is none of the three splits used here and must leave orbitLook as the whole view
    // does.
    for (const Case c : {Case{WholeView, false}, Case{LeftHalf, true}, Case{RightHalf, true},
                         Case{static_cast<ViewSplit>(7), false}}) {
        CCruiseCamera camera;
        camera.SetProjection(800, 600, c.split);
        EXPECT_EQ(camera.orbitLook, c.orbitLook) << c.split;
        // ResetPose turns orbitLook on even after a whole-view projection, so a caller cannot
        // count on the earlier SetProjection's choice surviving it.
        camera.ResetPose();
        EXPECT_TRUE(camera.orbitLook);
        EXPECT_EQ(camera.eye, D3DXVECTOR3(10, 20, 0));
        EXPECT_EQ(camera.target, D3DXVECTOR3(0, 20, 0));
        EXPECT_EQ(camera.up, D3DXVECTOR3(0, 1, 0));
    }
}

TEST(ProjectionTest, WholeViewOf1024x768)
{
    CCruiseCamera camera;
    camera.SetProjection(1024, 768, WholeView);
    const D3DXMATRIX& p = camera.projection;
    // The vertical scale is the cotangent of half the field of view: 60 degrees gives 1.7321, and
    // dividing by the 4:3 aspect gives 1.2990 for x.
    const float h = std::cos(1.0471976f / 2) / std::sin(1.0471976f / 2);
    EXPECT_FLOAT_EQ(p.m[1][1], h);
    EXPECT_FLOAT_EQ(p.m[0][0], h / (4.0f / 3.0f));
    EXPECT_FLOAT_EQ(p.m[2][2], 2000.0f / (1.0f - 2000.0f));
    // The near plane is at 1, so near * far / (near - far) equals the depth scale above.
    EXPECT_FLOAT_EQ(p.m[3][2], 2000.0f / (1.0f - 2000.0f));
    EXPECT_EQ(p.m[2][3], -1.0f);
    EXPECT_EQ(p.m[2][0], 0.0f);
}

TEST(ProjectionTest, HalfViewsOf1024x768AreTheTwoHalvesOfOneWideView)
{
    CCruiseCamera left, right;
    left.SetProjection(1024, 768, LeftHalf);
    right.SetProjection(1024, 768, RightHalf);
    const float h = std::cos(0.7330383f / 2) / std::sin(0.7330383f / 2);
    for (const CCruiseCamera* c : {&left, &right}) {
        EXPECT_FLOAT_EQ(c->projection.m[1][1], h);
        // Two 4:3 screens side by side have aspect 8:3. Each shows half that width, so its x scale
        // is twice the wide view's.
        EXPECT_FLOAT_EQ(c->projection.m[0][0], 2 * (h / (8.0f / 3.0f)));
        EXPECT_FLOAT_EQ(c->projection.m[2][2], 10000.0f / (1.0f - 10000.0f));
    }
    // With w = -z, an entry of -1 here adds z * -1 / -z = +1 to the projected x, which shifts the
    // left picture right by half the wide view; +1 does the opposite.
    EXPECT_EQ(left.projection.m[2][0], -1.0f);
    EXPECT_EQ(right.projection.m[2][0], 1.0f);

    // A view-space point at wide-view x in [-1, 1] lands at 2x + 1 on the left
    // screen and 2x - 1 on the right: the shared edge (x = 0) is +1 on the left
    // and -1 on the right, so the halves join without a step.
    const float wide11 = h / (8.0f / 3.0f);
    for (float wideX : {-1.0f, -0.5f, 0.0f, 0.25f, 1.0f}) {
        const float z = -50.0f;
        // Undoes the wide projection to get a view-space x. For wideX = 0.25 the point lands at
        // 1.5 on the left, off that screen, and at -0.5 on the right.
        const D3DXVECTOR4 point(wideX * -z / wide11, 3.0f, z, 1.0f);
        D3DXVECTOR4 l, r;
        D3DXVec4Transform(&l, &point, &left.projection);
        D3DXVec4Transform(&r, &point, &right.projection);
        EXPECT_NEAR(l.x / l.w, 2 * wideX + 1, 1e-5f) << wideX;
        EXPECT_NEAR(r.x / r.w, 2 * wideX - 1, 1e-5f) << wideX;
        EXPECT_FLOAT_EQ(l.y / l.w, r.y / r.w);
    }
}

} // namespace
