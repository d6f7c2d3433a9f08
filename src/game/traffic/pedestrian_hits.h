// `NPCStats`: a pedestrian figure of the population that a car ("Car" tag) knocks over. At the hit the
// figure stops walking and animating and falls as a rag doll; with `destroy` it is removed after
// `timeToDestroy` seconds and its path's spawn point is asked for a replacement. Expects a trigger
// collider and a kinematic Rigidbody on the figure, and kinematic rag-doll bodies below it.
#pragma once

#include <vector>

#include "core/component.h"
#include "core/handle.h"
#include "core/routine.h"

namespace cw {

class Animator;
class Collider;
class Passersby;
class PeopleController;
class Rigidbody;

class NPCStats : public Component {
public:
    Handle<Animator> anim;
    Handle<Rigidbody> rigbody;
    Handle<Passersby> passersby;
    Handle<PeopleController> peopleController;
    bool hit = false;
    bool destroy = false;
    float timeToDestroy = 0;
    float boundsMass = 0;
    std::vector<Handle<Rigidbody>> ragdollElements;
    std::vector<Handle<Collider>> col;

    void EnablePhysics();
    Routine DestroyPeople();

protected:
    void on_create() override;
    void on_trigger_enter(Collider& other) override;
};

} // namespace cw
