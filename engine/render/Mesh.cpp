/*
 * Holds triangle geometry, builds the primitive shapes and shares meshes by name. The builders
 * fill plain arrays, wind them with orient and hand them to fromArrays, which relies on the
 * setters to keep normals and uvs as long as the vertices and the indices in range. Setters raise
 * the version; new triangles or a new vertex count also go through newShape, which cuts the tie to
 * copies. Moving vertices doesn't refresh the normals, so recalculateNormals has to follow.
 */
#include "engine/render/Mesh.h"

#include <atomic>
#include <cmath>
#include <unordered_map>

#include "engine/services/Log.h"

namespace tovrel {

namespace {
// Feeds both mesh ids and shape ids, so a fresh shape id can't match one already in use; atomic,
// so meshes made on different threads still get different numbers.
std::atomic<uint64_t> nextMeshId{1};
constexpr float kPi = 3.14159265358979f;

// Builders describe triangles in any order; this makes each one clockwise seen from the side its
// vertex normals point to, which is the front face of the left-handed world.
void orient(std::vector<uint32_t>& idx, const std::vector<Vec3>& v, const std::vector<Vec3>& n) {
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Vec3 face = glm::cross(v[idx[i + 1]] - v[idx[i]], v[idx[i + 2]] - v[idx[i]]);
        // The summed normals give one direction to compare with, even on curved surfaces. For the
        // first triangle of quad() the edges (0, 1, 0) and (1, 1, 0) cross to (0, 0, -1), the way
        // its normals point, so it stays; a negative dot swaps two corners, which reverses the
        // winding.
        if (glm::dot(face, n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]]) < 0) std::swap(idx[i + 1], idx[i + 2]);
    }
}
}  // namespace

// id_ is declared before shapeId_, so it is already set when shapeId_ reads it; swapping the
// members would break this.
Mesh::Mesh() : id_(nextMeshId++), shapeId_(id_) {}

// A copy has its own id and both versions back at 1, but keeps the shape id because its triangles
// and vertex count are the same.
Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices_(o.vertices_), normals_(o.normals_), uvs_(o.uvs_), indices_(o.indices_),
      bounds_(o.bounds_), version_(1), id_(nextMeshId++), shapeId_(o.shapeId_) {}

void Mesh::newShape() {
    ++topologyVersion_;
    shapeId_ = nextMeshId++;
}

Mesh& Mesh::operator=(const Mesh& o) {
    if (this == &o) return *this;
    name = o.name;
    vertices_ = o.vertices_;
    normals_ = o.normals_;
    uvs_ = o.uvs_;
    indices_ = o.indices_;
    bounds_ = o.bounds_;
    // The versions move on from this mesh's own counts and aren't taken from o: the id stays, so
    // if both stood at 5, copying o's number would make the new content look unchanged.
    ++topologyVersion_;
    shapeId_ = o.shapeId_;
    markModified();
    return *this;
}

void Mesh::markModified() { ++version_; }

bool Mesh::updateVertices(const std::vector<Vec3>& vertices) {
    if (vertices.size() != vertices_.size()) return false;
    std::copy(vertices.begin(), vertices.end(), vertices_.begin());
    recalculateBounds();
    markModified();
    return true;
}

bool Mesh::updateNormals(const std::vector<Vec3>& normals) {
    if (normals.size() != normals_.size()) return false;
    std::copy(normals.begin(), normals.end(), normals_.begin());
    markModified();
    return true;
}

void Mesh::setVertices(std::vector<Vec3> vertices) {
    // Compares with the old array, so it must come before the move below.
    if (vertices.size() != vertices_.size()) newShape();
    vertices_ = std::move(vertices);
    normals_.resize(vertices_.size(), Vec3(0));
    uvs_.resize(vertices_.size(), Vec2(0));
    // Indices that no longer point at a vertex would read past the buffer on the GPU.
    if (!indices_.empty()) setIndices(std::move(indices_));
    recalculateBounds();
    markModified();
}

void Mesh::setNormals(std::vector<Vec3> normals) {
    normals.resize(vertices_.size(), Vec3(0));
    normals_ = std::move(normals);
    markModified();
}

void Mesh::setUvs(std::vector<Vec2> uvs) {
    uvs.resize(vertices_.size(), Vec2(0));
    uvs_ = std::move(uvs);
    markModified();
}

void Mesh::setIndices(std::vector<uint32_t> indices) {
    // Rounds down to full triangles: 8 indices give 6, and the last two are ignored.
    const size_t whole = indices.size() / 3 * 3;
    std::vector<uint32_t> kept;
    kept.reserve(whole);
    size_t dropped = 0;
    for (size_t i = 0; i < whole; i += 3) {
        // Checked against the current vertices, so with none set yet every triangle is dropped;
        // vertices have to go in first.
        if (indices[i] < vertices_.size() && indices[i + 1] < vertices_.size() && indices[i + 2] < vertices_.size()) {
            kept.insert(kept.end(), {indices[i], indices[i + 1], indices[i + 2]});
        } else {
            ++dropped;
        }
    }
    if (dropped || whole != indices.size())
        log::info("Mesh '" + name + "': dropped " + std::to_string(dropped) +
                  " triangle(s) with indices beyond its vertices" +
                  (whole != indices.size() ? " and a trailing partial triangle" : ""));
    indices_ = std::move(kept);
    newShape();
    markModified();
}

void Mesh::recalculateNormals() {
    // In place: deformers recompute normals every step.
    std::vector<Vec3>& n = normals_;
    n.assign(vertices_.size(), Vec3(0));
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        // The cross product's length is twice the triangle's area, so adding it unscaled does the
        // weighting: areas 1 and 3 contribute lengths 2 and 6.
        const Vec3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    for (auto& v : n) {
        const float len = glm::length(v);
        // Vertices used by no triangle, or whose faces cancel out, have no direction to normalise,
        // so they point up instead of dividing by zero.
        v = len > 1e-12f ? v / len : Vec3(0, 1, 0);
    }
    markModified();
}

void Mesh::recalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starts from a real vertex; a zero box would stretch the bounds to the origin for a mesh that
    // lies away from it.
    bounds_.min = bounds_.max = vertices_[0];
    for (const auto& v : vertices_) {
        bounds_.min = glm::min(bounds_.min, v);
        bounds_.max = glm::max(bounds_.max, v);
    }
}

std::shared_ptr<Mesh> Mesh::fromArrays(std::string name, std::vector<Vec3> vertices, std::vector<uint32_t> indices,
                                       std::vector<Vec3> normals, std::vector<Vec2> uvs) {
    auto m = std::make_shared<Mesh>();
    m->name = std::move(name);
    // Has to be read before vertices is moved from. A normal list of the wrong length counts as
    // missing, not only an empty one.
    const bool computeNormals = normals.size() != vertices.size();
    m->setVertices(std::move(vertices));
    m->setIndices(std::move(indices));
    if (computeNormals)
        m->recalculateNormals();
    else
        m->setNormals(std::move(normals));
    if (!uvs.empty()) m->setUvs(std::move(uvs));
    return m;
}

std::shared_ptr<Mesh> Mesh::box() {
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        for (float s : {1.0f, -1.0f}) {
            const Vec3 normal = axes[a] * s;
            const Vec3 u = axes[(a + 1) % 3] * 0.5f;
            const Vec3 w = axes[(a + 2) % 3] * 0.5f;
            const Vec3 c = normal * 0.5f;
            // Each face has four vertices of its own, 24 in all, because a shared corner could
            // hold only one normal.
            const uint32_t base = static_cast<uint32_t>(v.size());
            // The corners run the same way round on both sides of an axis, so one face of each
            // pair is wound backwards until orient turns it: on +x the edges (0, 0, 1) and (0, 1,
            // 1) cross to (-1, 0, 0), against the normal.
            v.insert(v.end(), {c - u - w, c - u + w, c + u + w, c + u - w});
            n.insert(n.end(), 4, normal);
            uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
            idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    orient(idx, v, n);
    auto m = fromArrays("box", std::move(v), std::move(idx), std::move(n), std::move(uv));
    return m;
}

std::shared_ptr<Mesh> Mesh::sphere(int segments) {
    segments = std::max(segments, 4);
    const int rings = std::max(segments / 2, 2);
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
        // One column more than there are segments: the last repeats the first position with u = 1,
        // so the texture doesn't run backwards across the seam. 32 segments and 16 rings give 33 x
        // 17 = 561 vertices.
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 dir(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            v.push_back(dir * 0.5f);
            n.push_back(dir);
            uv.emplace_back(static_cast<float>(s) / segments, static_cast<float>(r) / rings);
        }
    }
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = r * row + s, b = a + row;
            // In the first and last band one edge of each square collapses to the pole, so the
            // triangle on that edge would have no area and is left out.
            if (r != 0) idx.insert(idx.end(), {a, b, a + 1});
            if (r != rings - 1) idx.insert(idx.end(), {a + 1, b, b + 1});
        }
    }
    orient(idx, v, n);
    return fromArrays("sphere", std::move(v), std::move(idx), std::move(n), std::move(uv));
}

std::shared_ptr<Mesh> Mesh::cylinder(int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    for (int s = 0; s <= segments; ++s) {
        const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const Vec3 dir(std::cos(theta), 0, std::sin(theta));
        for (int r = 0; r <= rings; ++r) {
            const float y = -1.0f + 2.0f * static_cast<float>(r) / static_cast<float>(rings);
            v.push_back(dir * 0.5f + Vec3(0, y, 0));
            n.push_back(dir);
            uv.emplace_back(static_cast<float>(s) / segments, (y + 1) * 0.5f);
        }
    }
    // Vertices run up each column before the next begins, so a + 1 is one ring higher and a +
    // stride is the next column at the same height.
    const uint32_t stride = static_cast<uint32_t>(rings) + 1;
    for (int s = 0; s < segments; ++s) {
        for (int r = 0; r < rings; ++r) {
            const uint32_t a = static_cast<uint32_t>(s) * stride + static_cast<uint32_t>(r);
            idx.insert(idx.end(), {a, a + 1, a + stride, a + 1, a + stride + 1, a + stride});
        }
    }
    // The caps repeat the rim with their own vertices, since it needs a vertical normal here and a
    // horizontal one on the side. y is -1 or 1, so it serves as both height and unit normal.
    for (float y : {-1.0f, 1.0f}) {
        const uint32_t center = static_cast<uint32_t>(v.size());
        v.emplace_back(0, y, 0);
        n.emplace_back(0, y, 0);
        uv.emplace_back(0.5f, 0.5f);
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            v.emplace_back(std::cos(theta) * 0.5f, y, std::sin(theta) * 0.5f);
            n.emplace_back(0, y, 0);
            uv.emplace_back(0.5f + std::cos(theta) * 0.5f, 0.5f + std::sin(theta) * 0.5f);
        }
        // The rim has segments + 1 vertices, so center + 2 + s stays inside it for the last s
        // without wrapping.
        for (int s = 0; s < segments; ++s) idx.insert(idx.end(), {center, center + 1 + s, center + 2 + s});
    }
    orient(idx, v, n);
    return fromArrays(rings == 1 ? "cylinder" : "column", std::move(v), std::move(idx), std::move(n), std::move(uv));
}

std::shared_ptr<Mesh> Mesh::plane(int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> idx;
    const int row = subdivisions + 1;
    for (int z = 0; z <= subdivisions; ++z) {
        for (int x = 0; x <= subdivisions; ++x) {
            const float fx = static_cast<float>(x) / subdivisions, fz = static_cast<float>(z) / subdivisions;
            v.emplace_back((fx - 0.5f) * 10, 0, (fz - 0.5f) * 10);
            n.emplace_back(0, 1, 0);
            uv.emplace_back(fx, fz);
        }
    }
    for (int z = 0; z < subdivisions; ++z) {
        for (int x = 0; x < subdivisions; ++x) {
            const uint32_t a = z * row + x, b = a + row;
            idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    }
    orient(idx, v, n);
    return fromArrays("plane", std::move(v), std::move(idx), std::move(n), std::move(uv));
}

std::shared_ptr<Mesh> Mesh::quad() {
    std::vector<Vec3> v{{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    std::vector<Vec3> n(4, Vec3(0, 0, -1));
    std::vector<uint32_t> idx{0, 1, 2, 0, 2, 3};
    orient(idx, v, n);
    return fromArrays("quad", std::move(v), std::move(idx), std::move(n), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
}

namespace {
std::unordered_map<std::string, std::shared_ptr<Mesh>>& meshRegistry() {
    static std::unordered_map<std::string, std::shared_ptr<Mesh>> r;
    return r;
}
std::shared_ptr<Mesh> builtin(const std::string& name) {
    if (name == "box" || name == "cube") return Mesh::box();
    if (name == "sphere") return Mesh::sphere(32);
    if (name == "cylinder") return Mesh::cylinder(32);
    if (name == "column") return Mesh::cylinder(16, 16);
    if (name == "plane") return Mesh::plane(10);
    if (name == "quad") return Mesh::quad();
    return nullptr;
}
}  // namespace

std::shared_ptr<Mesh> Meshes::get(const std::string& name) {
    auto& r = meshRegistry();
    auto it = r.find(name);
    if (it != r.end()) return it->second;
    auto made = builtin(name);
    // Stored under the requested name, so later calls return the same mesh; "box" and "cube"
    // become two separate ones. An added mesh with a built-in's name is found first and hides the
    // built-in.
    if (made) r[name] = made;
    return made;
}

std::shared_ptr<Mesh> Meshes::add(std::shared_ptr<Mesh> mesh) {
    if (!mesh) return nullptr;
    meshRegistry()[mesh->name] = mesh;
    return mesh;
}

bool Meshes::has(const std::string& name) {
    // Must list the same names as builtin(), since has() answers from here without building
    // anything.
    static const char* const kBuiltins[] = {"box", "cube", "sphere", "cylinder", "column", "plane", "quad"};
    if (meshRegistry().count(name)) return true;
    for (const char* b : kBuiltins)
        if (name == b) return true;
    return false;
}

}  // namespace tovrel
