/*
 * Turns a pedestrian into a ragdoll when a car touches it. on_create looks up the components and
 * sets the masses; the first trigger by a collider tagged "Car" then hands the body from animation
 * to physics. If destroy is set, a coroutine removes the object after timeToDestroy.
 */
#include "traffic/pedestrian_hits.h"

#include "platform/animation.h"
#include "platform/crowd.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace cw {

void NPCStats::on_create() {
    GameObject& self = game_object();
    rigbody = self.get_component<Rigidbody>();
    anim = self.get_component<Animator>();
    passersby = self.get_component<Passersby>();
    peopleController = self.get_component<PeopleController>();
    std::vector<Rigidbody*> bodies;
    self.get_components_in_children<Rigidbody>(bodies);
    for (Rigidbody* b : bodies) ragdollElements.push_back(b);
    if (Rigidbody* rb = rigbody.get()) rb->mass = boundsMass;
    for (auto& b : ragdollElements)
        if (b) b->mass = boundsMass;
}

void NPCStats::on_trigger_enter(Collider& other) {
    if (other.compare_tag("Car") && !hit) EnablePhysics();
}

void NPCStats::EnablePhysics() {
    // Set before anything else, so a second car contact cannot start DestroyPeople again.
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
    // Queued before the object is destroyed; without Passersby or a spawn point, it goes without a
    // request.
    if (Passersby* p = passersby.get())
        if (CrowdSpawnPoint* spawn = p->spawn_point()) spawn->QueueSpawn(SpawnRequest{});
    world().destroy(&game_object());
}

} // namespace cw
