#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace tovrel {

struct Bounds {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 extents() const { return (max - min) * 0.5f; }
};

// Triangles in local space: positions, normals, texture coordinates and indices (three per
// triangle, clockwise seen from the front in the left-handed world). Deformers change the
// vertices and normals through the setters, which mark the mesh for re-upload.
class Mesh {
public:
    Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    std::string name;

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec2>& uvs() const { return uvs_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    size_t vertexCount() const { return vertices_.size(); }
    size_t triangleCount() const { return indices_.size() / 3; }

    // Keeps the other arrays; normals and uvs are resized (zero-filled) to the vertex count.
    void setVertices(std::vector<Vec3> vertices);
    void setNormals(std::vector<Vec3> normals);
    void setUvs(std::vector<Vec2> uvs);
    // Deformers: overwrite the vertices (or normals) in place, same count, so a change every step
    // neither allocates nor makes the renderer rebuild the mesh's buffers. False (and no change)
    // when the count differs.
    bool updateVertices(const std::vector<Vec3>& vertices);
    bool updateNormals(const std::vector<Vec3>& normals);
    // Indices out of range are dropped with their triangle (and a log line).
    void setIndices(std::vector<uint32_t> indices);
    // Smooth normals: each vertex gets the area-weighted average of its triangles' normals.
    void recalculateNormals();
    void recalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    // Changes since creation; the renderer re-uploads when it differs from what it has.
    uint64_t version() const { return version_; }
    void markModified();
    // Changes of the vertex count or the triangles; the renderer rebuilds the buffers only then and
    // otherwise rewrites the vertex data.
    uint64_t topologyVersion() const { return topologyVersion_; }
    // Unique for the life of the process (copies get a new one).
    uint64_t id() const { return id_; }
    // Shared by a mesh and its copies while they keep its triangles and vertex count, so copies
    // bent apart by deformers can still be drawn together.
    uint64_t shapeId() const { return shapeId_; }

    // Builders. Sizes match the usual primitive conventions: box 1 x 1 x 1, sphere diameter 1,
    // cylinder (and column) diameter 1 and height 2, plane 10 x 10 facing +y, quad 1 x 1 facing -z.
    static std::shared_ptr<Mesh> box();
    static std::shared_ptr<Mesh> sphere(int segments = 32);
    // `rings` bands along the height; the built-in "column" has 16, so a deformer can bend it.
    static std::shared_ptr<Mesh> cylinder(int segments = 32, int rings = 1);
    static std::shared_ptr<Mesh> plane(int subdivisions = 10);
    static std::shared_ptr<Mesh> quad();
    // From arrays; empty normals are recalculated.
    static std::shared_ptr<Mesh> fromArrays(std::string name, std::vector<Vec3> vertices, std::vector<uint32_t> indices,
                                            std::vector<Vec3> normals = {}, std::vector<Vec2> uvs = {});

private:
    std::vector<Vec3> vertices_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uvs_;
    std::vector<uint32_t> indices_;
    Bounds bounds_;
    uint64_t version_ = 1;
    uint64_t topologyVersion_ = 1;
    uint64_t id_;
    uint64_t shapeId_;
    void newShape();
};

// Meshes shared by name: the built-in "box", "sphere", "cylinder", "plane" and "quad", and any
// mesh content adds.
class Meshes {
public:
    // nullptr when unknown. The built-ins are made on first use.
    static std::shared_ptr<Mesh> get(const std::string& name);
    static std::shared_ptr<Mesh> add(std::shared_ptr<Mesh> mesh);
    static bool has(const std::string& name);
};

}  // namespace tovrel
