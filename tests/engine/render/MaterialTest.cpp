/*
 * Checks materials and how mesh renderers share them. Several renderers can point at one shared
 * material; asking a renderer for its editable material gives it a private copy, so edits stay
 * with that renderer. The tests follow this through named colours, assigning a material again,
 * renderers with none, and copied objects.
 */
#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"

using namespace tovrel;

namespace {

TEST(Material, NamedColoursAndTheMainColour) {
    Material m("GoalMat", {0, 1, 0, 1});
    EXPECT_FALSE(m.hasColor(Material::kEmissionColor));
    EXPECT_EQ(m.getColor(Material::kEmissionColor), Color::black()) << "a missing property reads black";
    m.setColor(Material::kEmissionColor, {0, 0.43f, 1, 1});
    // The constant and the literal name address the same property, so a value set through one is
    // read through the other.
    EXPECT_TRUE(m.hasColor("_EmissionColor"));
    EXPECT_EQ(m.getColor("_EmissionColor"), Color(0, 0.43f, 1, 1));
    // This name is routed to the color field, so the named and the direct way of access cannot
    // drift apart.
    m.setColor("_Color", Color::red());
    EXPECT_EQ(m.color, Color::red()) << "_Color is the main colour";
}

TEST(Material, RendererCopiesTheSharedMaterialOnFirstUse) {
    Engine engine;
    engine.resetScene("Materials");
    auto shared = std::make_shared<Material>("sphereGoalMat", Color(0, 0.4302f, 1, 1));
    auto& a = engine.createObject("A").addComponent<MeshRenderer>();
    auto& b = engine.createObject("B").addComponent<MeshRenderer>();
    a.sharedMaterial = b.sharedMaterial = shared;

    Material& own = a.material();
    own.color = Color::red();
    EXPECT_EQ(&a.material(), &own) << "the copy is made once";
    EXPECT_EQ(shared->color, Color(0, 0.4302f, 1, 1)) << "the asset is untouched";
    EXPECT_EQ(b.sharedMaterial, shared) << "other renderers keep the asset";
    // Searches for a part of the name, so the copy is free to add something to it as long as the
    // original text remains.
    EXPECT_NE(own.name.find("GoalMat"), std::string::npos) << "markers in names survive the copy";

    // Assigning a material ends the private copy, and the renderer points at the shared one again.
    // The next call to material() has to copy afresh, or the edit below would reach the shared
    // colour.
    a.setMaterial(shared);
    EXPECT_FALSE(a.ownsMaterial());
    EXPECT_EQ(a.sharedMaterial, shared);
    a.material().color = Color::black();
    EXPECT_EQ(shared->color, Color(0, 0.4302f, 1, 1)) << "after taking a material, the next edit copies again";

    auto& none = engine.createObject("C").addComponent<MeshRenderer>();
    // With no material assigned, the editable one must still be separate from the default, which
    // other renderers without a material would otherwise see turn red.
    none.material().color = Color::red();
    EXPECT_NE(Materials::defaultMaterial()->color, Color::red()) << "the default material is never edited";
}

TEST(Material, CopiedObjectsShareTheMaterialButEditTheirOwn) {
    Engine engine;
    engine.resetScene("Materials");
    Object& original = engine.createObject("Ball");
    auto& r = original.addComponent<MeshRenderer>();
    r.mesh = Meshes::get("sphere");
    r.sharedMaterial = Materials::add("ballMat", Color::white());
    Object& copy = engine.instantiate(original, Vec3(1, 0, 0), Quat(1, 0, 0, 0));
    auto* rc = copy.getComponent<MeshRenderer>();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->sharedMaterial, Materials::get("ballMat"));
    EXPECT_EQ(rc->mesh, r.mesh);
    // The copied object starts on the same material as the original and parts from it here, at its
    // first edit.
    rc->material().color = Color::red();
    EXPECT_EQ(Materials::get("ballMat")->color, Color::white());
    // The registry is reached through static calls and does not belong to this test's engine, so
    // the entry is taken out by hand to keep it from later tests in the process.
    Materials::remove("ballMat");
    EXPECT_EQ(Materials::get("ballMat"), nullptr);
}

}  // namespace
