/*
 * Checks mesh geometry: the built-in shapes, computed normals, edits to vertices and indices, and
 * private copies for renderers. A helper compares each triangle's winding with its stored normals,
 * and the built-in shapes are run through it along with their bounds. The later tests change a
 * mesh and check that normals, bounds, version and indices stay consistent, and that a renderer's
 * own mesh is separate from the shared one.
 */
#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"

using namespace tovrel;

namespace {

// Every triangle is clockwise seen from where its normals point (the left-handed front face).
void expectFrontFacesOutwards(const Mesh& m) {
    const auto& v = m.vertices();
    const auto& n = m.normals();
    const auto& idx = m.indices();
    for (size_t i = 0; i < idx.size(); i += 3) {
        // For a clockwise triangle in left-handed space this product points at the viewer:
        // (0,0,0), (0,1,0), (1,0,0) gives (0, 0, -1), towards a camera looking along +z. Only the
        // sign of the dot product matters, so neither side is normalized. A triangle without area
        // gives 0 and fails.
        const Vec3 face = glm::cross(v[idx[i + 1]] - v[idx[i]], v[idx[i + 2]] - v[idx[i]]);
        ASSERT_GT(glm::dot(face, n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]]), 0) << m.name << " triangle " << i / 3;
    }
}

TEST(Mesh, BuiltInsHaveOutwardFacesAndTheUsualSizes) {
    struct Case {
        const char* name;
        Vec3 min, max;
    } cases[] = {
        {"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {"plane", {-5, 0, -5}, {5, 0, 5}},
        {"quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
    };
    for (const auto& c : cases) {
        auto m = Meshes::get(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(Meshes::get(c.name), m) << "shared by name";
        expectFrontFacesOutwards(*m);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m->bounds().min[k], c.min[k], 1e-3f) << c.name;
            EXPECT_NEAR(m->bounds().max[k], c.max[k], 1e-3f) << c.name;
        }
    }
    // Six faces of four vertices each make 24, because the faces meeting at a corner need
    // different normals and cannot share it; two triangles per face make 12.
    EXPECT_EQ(Meshes::get("box")->vertexCount(), 24u);
    EXPECT_EQ(Meshes::get("box")->triangleCount(), 12u);
    EXPECT_EQ(Meshes::get("teapot"), nullptr);
}

TEST(Mesh, RecalculatedNormalsMatchTheGeometry) {
    auto box = Mesh::box();
    // Taken by value, since the next call overwrites the normals in the mesh.
    const auto given = box->normals();
    box->recalculateNormals();
    for (size_t i = 0; i < given.size(); ++i) EXPECT_NEAR(glm::length(box->normals()[i] - given[i]), 0, 1e-5f);
    auto sphere = Mesh::sphere(24);
    sphere->recalculateNormals();
    // Seam and pole vertices are split, so compare away from them.
    for (size_t i = 0; i < sphere->vertexCount(); ++i) {
        // The sphere is centred on the origin, so the direction to a vertex is also its exact
        // normal there.
        const Vec3 want = glm::normalize(sphere->vertices()[i]);
        if (std::abs(want.y) < 0.9f) {
            // A dot product of 0.97 allows about 14 degrees between the computed and the exact
            // normal, as flat triangles only approximate the curve.
            EXPECT_GT(glm::dot(sphere->normals()[i], want), 0.97f);
        }
    }
}

TEST(Mesh, EditsBumpTheVersionAndBadIndicesAreDropped) {
    // The switch is global, so it is turned back on at the end of the test.
    log::setStderr(false);
    // With three vertices the valid indices are 0 to 2. The triple 0, 1, 2 stays, 0, 1, 7 goes
    // because of the 7, and the last 2 has no partners to form a triangle.
    auto m = Mesh::fromArrays("ramp", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2, 0, 1, 7, 2});
    EXPECT_EQ(m->triangleCount(), 1u) << "the out-of-range triangle and the partial one are gone";
    EXPECT_EQ(m->normals().size(), 3u) << "normals made from the triangles";
    const uint64_t v = m->version();
    auto verts = m->vertices();
    verts[1].y = 2;
    m->setVertices(verts);
    EXPECT_GT(m->version(), v);
    EXPECT_FLOAT_EQ(m->bounds().max.y, 2);
    // With a single vertex left, indices 1 and 2 of the remaining triangle no longer exist, so the
    // triangle is dropped with them.
    m->setVertices({{0, 0, 0}});
    EXPECT_EQ(m->triangleCount(), 0u) << "indices never point past the vertices";
    log::setStderr(true);
}

TEST(Mesh, OwnMeshLeavesOthersSharingTheMeshAlone) {
    Engine engine;
    engine.resetScene("Meshes");
    auto shared = Mesh::box();
    auto& a = engine.createObject("A").addComponent<MeshRenderer>();
    auto& b = engine.createObject("B").addComponent<MeshRenderer>();
    a.mesh = b.mesh = shared;
    Mesh& own = a.ownMesh();
    auto verts = own.vertices();
    for (auto& p : verts) p.y += 1;
    // The private box now reaches up to 1.5, while the shared one must still end at 0.5.
    own.setVertices(verts);
    EXPECT_EQ(&a.ownMesh(), &own);
    EXPECT_NE(own.id(), shared->id());
    EXPECT_FLOAT_EQ(shared->bounds().max.y, 0.5f);
    EXPECT_EQ(b.mesh, shared);
}

}  // namespace
