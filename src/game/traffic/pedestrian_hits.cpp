#include "game/traffic/pedestrian_hits.h"

#include "core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "packages/crowd/crowd.h"

namespace cw {

// This object's bodies and those of its active descendants. Goes by the own active flags: when a
// figure is activated its components are created before its children's hierarchy activity is
// brought up to date, so `get_components_in_children` would see the children as inactive.
static void collect_active_bodies(const GameObject& object, std::vector<Rigidbody*>& out) {
    object.get_components<Rigidbody>(out);
    for (const GameObject* child : object.children())
        if (child->active_self()) collect_active_bodies(*child, out);
}

void NPCStats::on_create() {
    GameObject& self = game_object();
    rigbody = self.get_component<Rigidbody>();
    anim = self.get_component<Animator>();
    passersby = self.get_component<Passersby>();
    peopleController = self.get_component<PeopleController>();
    std::vector<Rigidbody*> bodies;
    collect_active_bodies(self, bodies);
    for (Rigidbody* b : bodies) ragdollElements.push_back(b);
    if (Rigidbody* rb = rigbody.get()) rb->mass = boundsMass;
    for (auto& b : ragdollElements)
        if (b) b->mass = boundsMass;
}

void NPCStats::on_trigger_enter(Collider& other) {
    if (other.compare_tag("Car") && !hit) EnablePhysics();
}

void NPCStats::EnablePhysics() {
    hit = true;
    for (auto& b : ragdollElements)
        if (b) b->isKinematic = false;
    for (auto& c : col)
        if (c) world().destroy(c.get());
    if (rigbody) world().destroy(rigbody.get());
    if (anim) anim->set_enabled(false);
    if (passersby) passersby->set_enabled(false);
    if (peopleController) peopleController->set_enabled(false);
    if (destroy) start_routine(DestroyPeople());
}

Routine NPCStats::DestroyPeople() {
    co_await wait_seconds(timeToDestroy);
    if (Passersby* p = passersby.get())
        if (CrowdSpawnPoint* spawn = p->spawn_point()) spawn->QueueSpawn(SpawnRequest{});
    world().destroy(&game_object());
}

} // namespace cw
