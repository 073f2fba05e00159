// Euler order, Euler round trips and world placement through a scaled, rotated parent.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace sw::test {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct RotateCase {
    Vec3 euler, v, expected;
};

class EulerOrder : public ::testing::TestWithParam<RotateCase> {};

// Z, then X, then Y: each case would come out differently in another order.
TEST_P(EulerOrder, AppliesZThenXThenY) {
    ExpectNear(Quat::Euler(GetParam().euler).Rotate(GetParam().v), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EulerOrder,
                         ::testing::Values(RotateCase{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                                           RotateCase{{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                                           RotateCase{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
                                           RotateCase{{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
                                           RotateCase{{90, 0, 90}, {1, 0, 0}, {0, 0, 1}}));

TEST(EulerAngles, RoundTripToTheSameRotation) {
    for (Vec3 e :
         {Vec3{10, 20, 30}, Vec3{350, 270, 5}, Vec3{0, 180, 0}, Vec3{90, 30, 0}, Vec3{-30, -45, 400}}) {
        Quat q = Quat::Euler(e);
        Vec3 back = q.EulerAngles();
        EXPECT_LT(Quat::Angle(q, Quat::Euler(back)), 1e-2f) << e.x << "," << e.y << "," << e.z;
        for (float c : {back.x, back.y, back.z}) {
            EXPECT_GE(c, 0);
            EXPECT_LT(c, 360);
        }
    }
    ExpectNear(Quat::Euler({10, 20, 30}).EulerAngles(), {10, 20, 30}, 1e-3f);
}

// The matrix the renderer draws with places points where the transform chain
// does, and its normal matrix keeps normals at right angles to their surface
// under non-uniform scale.
TEST(TransformChain, MatrixAgreesWithThePlacementAndItsNormals) {
    Log::SetStderr(false);
    Engine engine;
    Transform* p = engine.activeScene().CreateGameObject("P")->transform();
    Transform* c = engine.activeScene().CreateGameObject("C", p)->transform();
    p->SetLocalPosition({1, 2, 3});
    p->SetLocalEulerAngles({30, 45, 10});
    p->SetLocalScale({2, 0.5f, 3});
    c->SetLocalPosition({-1, 0.5f, 2});
    c->SetLocalEulerAngles({0, 0, 60});
    c->SetLocalScale({1, 4, 1});
    const Mat4 world = c->LocalToWorld();
    for (Vec3 v : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0.5f, -2, 7}})
        ExpectNear(world.MultiplyPoint(v), c->TransformPoint(v), 1e-3f);
    // A surface spanned by the x and y axes has the normal z.
    const Vec3 a = world.Dir({1, 0, 0}), b = world.Dir({0, 1, 0});
    const auto n = world.NormalMatrix();
    const Vec3 normal{n[6], n[7], n[8]};  // the matrix applied to (0, 0, 1)
    EXPECT_NEAR(Vec3::Dot(normal, a), 0, 1e-4f);
    EXPECT_NEAR(Vec3::Dot(normal, b), 0, 1e-4f);
    Log::SetStderr(true);
}

TEST(TransformChain, WorldPlacementGoesThroughParentScaleAndRotation) {
    Log::SetStderr(false);
    Engine engine;
    auto* parent = engine.activeScene().CreateGameObject("P");
    auto* child = engine.activeScene().CreateGameObject("C", parent->transform());
    Transform* p = parent->transform();
    Transform* c = child->transform();
    p->SetLocalPosition({1, 0, 0});
    p->SetLocalEulerAngles({0, 90, 0});
    p->SetLocalScale({2, 2, 2});
    c->SetLocalPosition({1, 0, 0});
    ExpectNear(c->position(), {1, 0, -2});
    ExpectNear(c->LocalToWorld().MultiplyPoint({0, 0, 0}), {1, 0, -2});
    c->SetPosition({3, 4, 5});
    ExpectNear(c->position(), {3, 4, 5});
    c->SetEulerAngles({0, 180, 0});
    EXPECT_LT(Quat::Angle(c->rotation(), Quat::Euler({0, 180, 0})), 1e-2f);
    ExpectNear(c->localEulerAngles(), {0, 90, 0}, 1e-2f);
    EXPECT_EQ(engine.activeScene().Find("P/C"), child);
    EXPECT_EQ(c->root(), p);
    c->SetParent(nullptr);
    EXPECT_EQ(engine.activeScene().GetRootGameObjects().size(), 2u);
    Log::SetStderr(true);
}

}  // namespace
}  // namespace sw::test
