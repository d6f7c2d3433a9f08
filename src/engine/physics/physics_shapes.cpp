// Collider shapes: what a shape is built from (its key, from the fields and the object's scale), the
// primitive meshes and models as Bullet triangle meshes, and the Bullet shapes themselves.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/log.h"
#include "core/reflect.h"
#include "engine/physics/physics_impl.h"

namespace cw {

namespace {

// Turns a collider's fields and scale into a Bullet shape in two stages. shape_key boils them down
// to a small comparable key, which same_shape checks to tell whether a rebuild is needed, and
// make_shape builds from the key alone. Triangle meshes are loaded once per name, unscaled, and
// kept in meshes; the shapes made from them add their own scale.
float max_abs(const glm::vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

} // namespace

std::string Physics::Impl::mesh_name(const MeshCollider& m) const {
    if (!m.mesh.empty()) return m.mesh;
    // The mesh a renderer on the same object draws.
    for (auto& c : m.game_object().components()) {
        if (c->type_name() != "MeshRenderer") continue;
        const TypeInfo* t = m.world().types().find("MeshRenderer");
        bool found = false;
        std::string name = t ? print_field(*t, *c, "mesh", &found) : std::string();
        // A model reference keeps its case, while other names are lowered to match the primitives'
        // names. A renderer without the field is passed over, and the search goes on.
        if (found && is_model_reference(name)) return name;
        if (found) {
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return name;
        }
    }
    return "box";
}

// Sizes go in v[0] to v[2], a mesh's convex flag in v[3], and the centre in v[4] to v[6], where
// rebuild_collider reads it as the offset. Sizes take the absolute scale but the centre keeps the
// sign: a centre of 1 under a scale of -2 lies at -2.
ShapeKey Physics::Impl::shape_key(const ColliderRec& r, const glm::vec3& scale) const {
    ShapeKey k;
    const glm::vec3 s = glm::abs(scale);
    auto put = [&k](int i, const glm::vec3& v) { k.v[i] = v.x, k.v[i + 1] = v.y, k.v[i + 2] = v.z; };
    k.kind = static_cast<int>(r.type);
    switch (r.type) {
    case ShapeType::Character: {
        // The casts here are unchecked and rely on r.type, which add_collider sets from the
        // collider's real class.
        auto* cc = static_cast<const CharacterController*>(r.collider);
        k.v[0] = std::abs(cc->radius) * std::max(s.x, s.z);
        k.v[1] = std::abs(cc->height) * s.y;
        put(4, cc->center * scale);
        break;
    }
    case ShapeType::Box: {
        auto* box = static_cast<const BoxCollider*>(r.collider);
        put(0, glm::abs(box->size * scale) * 0.5f);
        put(4, box->center * scale);
        break;
    }
    case ShapeType::Sphere: {
        auto* sph = static_cast<const SphereCollider*>(r.collider);
        // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale
        // (1, 3, 2) becomes 1.5.
        k.v[0] = std::abs(sph->radius) * max_abs(scale);
        put(4, sph->center * scale);
        break;
    }
    case ShapeType::Capsule: {
        auto* cap = static_cast<const CapsuleCollider*>(r.collider);
        k.v[0] = std::abs(cap->radius) * std::max(s.x, s.z);
        // The full height with both caps; make_shape takes the caps off.
        k.v[1] = std::abs(cap->height) * s.y;
        put(4, cap->center * scale);
        break;
    }
    case ShapeType::Mesh: {
        auto* mesh = static_cast<const MeshCollider*>(r.collider);
        put(0, s);
        k.v[3] = mesh->convex ? 1.0f : 0.0f;
        k.mesh = mesh_name(*mesh);
        break;
    }
    }
    return k;
}

// The shape of `r` at `scale` is the one it was built with (no strings made for the check).
bool Physics::Impl::same_shape(const ColliderRec& r, const glm::vec3& scale) const {
    if (r.type != ShapeType::Mesh) return shape_key(r, scale) == r.key;
    auto* mesh = static_cast<const MeshCollider*>(r.collider);
    const glm::vec3 s = glm::abs(scale);
    // With an empty mesh field the renderer is not asked again, so only scale and the convex flag
    // decide.
    return r.key.v[0] == s.x && r.key.v[1] == s.y && r.key.v[2] == s.z &&
           r.key.v[3] == (mesh->convex ? 1.0f : 0.0f) && (mesh->mesh.empty() || mesh->mesh == r.key.mesh);
}

ColliderMesh* Physics::Impl::mesh(const std::string& name, World& world) {
    auto it = meshes.find(name);
    if (it != meshes.end()) return &it->second;
    std::vector<glm::vec3> tris, points; // points: for a hull (the triangles' corners unless given)
    if (is_model_reference(name)) {
        // A model's full mesh (level 0); a model that fails was reported where it was named.
        const std::shared_ptr<const Model> model = ModelStore::of(world).get(name);
        // Failures return before anything is stored, so a name that failed is tried again on the
        // next call.
        if (!model || model->mesh.levels.empty()) return nullptr;
        const MeshData& md = model->mesh;
        tris.reserve(md.levels[0].indices.size());
        for (std::uint32_t i : md.levels[0].indices) tris.push_back(md.vertices[i].position);
        for (const MeshVertex& v : md.vertices) points.push_back(v.position);
    } else if (!primitive_mesh(name, tris)) {
        return nullptr;
    }
    ColliderMesh& m = meshes[name];
    m.triangles = std::make_unique<btTriangleMesh>();
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
        m.triangles->addTriangle(to_bt(tris[i]), to_bt(tris[i + 1]), to_bt(tris[i + 2]), true);
    // The tree refers to the triangle mesh without owning it, so both are kept together in the
    // cache entry and have to outlive the shapes that use them.
    m.bvh = std::make_unique<btBvhTriangleMeshShape>(m.triangles.get(), true);
    for (const glm::vec3& v : points.empty() ? tris : points) m.vertices.push_back(to_bt(v));
    return &m;
}

// The case numbers are the ShapeType values that shape_key stores, so a change to that enum has to
// be matched here. Sizes are raised to at least kMin, so a zero scale does not give a flat or
// empty shape.
std::unique_ptr<btCollisionShape> Physics::Impl::make_shape(const ShapeKey& k, bool convex_only, World& world) {
    constexpr float kMin = 1e-4f;
    switch (k.kind) {
    case 0: {
        btVector3 half(std::max(k.v[0], kMin), std::max(k.v[1], kMin), std::max(k.v[2], kMin));
        auto box = std::make_unique<btBoxShape>(half);
        // The margin lies inside the box; keep it well below the thinnest side.
        box->setMargin(std::min(0.04f, 0.25f * std::min({half.x(), half.y(), half.z()})));
        return box;
    }
    case 1: return std::make_unique<btSphereShape>(std::max(k.v[0], kMin));
    case 2:
    case 4: {
        const float r = std::max(k.v[0], kMin);
        // Bullet's capsule height runs between the cap centres: radius 0.5 and height 2 give 1. A
        // height below the diameter gives 0, which is a sphere.
        return std::make_unique<btCapsuleShape>(r, std::max(0.0f, k.v[1] - 2 * r));
    }
    case 3: {
        ColliderMesh* m = mesh(k.mesh, world);
        // An empty shape collides with nothing, so a model that failed to load does not turn into
        // an unexpected box.
        if (!m && is_model_reference(k.mesh)) return std::make_unique<btEmptyShape>(); // said where it was named
        if (!m) {
            log::warning("MeshCollider: no primitive mesh \"" + k.mesh + "\"; using a box");
            m = mesh("box", world);
        }
        btVector3 scale(std::max(k.v[0], kMin), std::max(k.v[1], kMin), std::max(k.v[2], kMin));
        // Dynamic bodies ask for convex_only, because Bullet's triangle mesh shapes are meant for
        // objects that are not moved by forces.
        if (convex_only || k.v[3] != 0) {
            auto hull = std::make_unique<btConvexHullShape>(&m->vertices[0].x(), static_cast<int>(m->vertices.size()),
                                                            static_cast<int>(sizeof(btVector3)));
            // Drops points inside the hull, which would only slow down each support query.
            hull->optimizeConvexHull();
            hull->setLocalScaling(scale);
            return hull;
        }
        // Wraps the cached tree, so colliders of one mesh at different scales share it.
        return std::make_unique<btScaledBvhTriangleMeshShape>(m->bvh.get(), scale);
    }
    default: return std::make_unique<btSphereShape>(kMin);
    }
}

} // namespace cw
