/*
 * Turns trigger contacts and camera position into door turns, wall visibility and sounds. The
 * doors and single barriers react directly in their trigger callbacks, while MakeBlockadeVisible
 * polls the camera each frame and sends its tests through boundary_step, which turns a lasting
 * condition into a single event. Both blockades with a trigger volume depend on on_start to find
 * their renderer before a callback shows or hides it. Optional targets are looked up at the point
 * of use and skipped when absent.
 */
#include "game/props/doors_and_blockades.h"

#include <glm/vec3.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/media/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "engine/render/rendering.h"

namespace cw {

namespace {

// An empty handle makes this a no-op, so callers can pass optional walls untested.
void show(const Handle<Renderer>& renderer, bool visible) {
    if (Renderer* r = renderer.get()) r->set_enabled(visible);
}

} // namespace

// RotateSupermarketEntry --------------------------------------------------------------------------

void RotateSupermarketEntry::turn_to(float yaw_degrees) {
    // In one step, no animation.
    if (GameObject* wings = entryToRotate.get()) wings->set_euler_angles(glm::vec3(0.0f, yaw_degrees, 0.0f));
}

void RotateSupermarketEntry::on_trigger_enter(Collider&) {
    if (!entryToRotate) {
        log::warning("RotateSupermarketEntry auf \"" + game_object().path() + "\": kein entryToRotate");
        return;
    }
    // The angles are absolute, so a repeated entry sets the same pose instead of adding a quarter
    // turn. Entries at 0 s and 3 s on the entrance side set 180 degrees at 5 s and again at 8 s.
    if (isEntryBool) {
        turn_to(90.0f);
        start_routine(CloseEntryToRotate());
    } else {
        turn_to(-90.0f);
        start_routine(CloseEntryToRotateExit());
    }
}

Routine RotateSupermarketEntry::CloseEntryToRotate() {
    // turn_to fetches the object again after the wait, so no raw pointer is held across the
    // suspension.
    co_await wait_seconds(5.0);
    turn_to(180.0f);
}

Routine RotateSupermarketEntry::CloseEntryToRotateExit() {
    co_await wait_seconds(5.0);
    turn_to(0.0f);
}

// Doors -------------------------------------------------------------------------------------------

void Doors::on_trigger_enter(Collider& other) {
    // Tested first, so that another collider can't use up the one opening.
    if (!other.compare_tag("Player")) return;
    if (Animator* animator = game_object().get_component<Animator>())
        animator->play("Door_open");
    else
        log::warning("Doors auf \"" + game_object().path() + "\": kein Animator an der Tür");
    // Runs after both branches: a door without an Animator is switched off too, after its warning.
    set_enabled(false);
}

// DraengelGitterBlock -----------------------------------------------------------------------------

void DraengelGitterBlock::on_start() {
    // Replaces whatever the public handle held, so a renderer assigned in the scene has no effect.
    rendBlock = game_object().get_component<Renderer>();
    if (!rendBlock) log::warning("DraengelGitterBlock auf \"" + game_object().path() + "\": kein Renderer");
    show(rendBlock, false);
}

void DraengelGitterBlock::on_trigger_enter(Collider& other) {
    if (!other.compare_tag("Player")) return;
    show(rendBlock, true);
    if (GameObject* arrows = arrowsPizzeria.get()) arrows->set_active(true);
}

void DraengelGitterBlock::on_trigger_exit(Collider& other) {
    if (!other.compare_tag("Player")) return;
    show(rendBlock, false); // the arrows stay
}

// MakeBlockadeVisible -----------------------------------------------------------------------------

BoundaryChange boundary_step(bool& beyond, bool test) {
    // Only a change is reported. With a limit of x >= 520, the positions 519, 521, 523, 519 give
    // none, crossed, none, returned, so the caller starts a sound once and not on every frame
    // beyond the limit.
    if (test && !beyond) {
        beyond = true;
        return BoundaryChange::crossed;
    }
    if (!test && beyond) {
        beyond = false;
        return BoundaryChange::returned;
    }
    return BoundaryChange::none;
}

void MakeBlockadeVisible::on_start() {
    // Must be read before the fallback below fills vrCamera; afterwards a camera found there would
    // pass for an authored one and rig switches would not be followed.
    follow_main_ = !vrCamera;
    if (!vrCamera) {
        if (Camera* main = Camera::main_cached(world(), main_camera_)) vrCamera = &main->game_object();
        if (!vrCamera)
            log::warning("MakeBlockadeVisible auf \"" + game_object().path() + "\": keine Kamera (vrCamera)");
    }
    // The flags are not touched here. While they are false, a camera that starts beyond a limit
    // counts as crossed at the first check, which shows the wall again.
    for (auto* wall : {&rendBlock, &rendBlockLeft, &rendBlockRight, &rendBlockDown}) show(*wall, false);
}

void MakeBlockadeVisible::on_update() { CheckCameraPosition(); }

void MakeBlockadeVisible::CheckCameraPosition() {
    // If no main camera is found, the previous reference is kept and the check goes on with it.
    if (follow_main_)
        if (Camera* main = Camera::main_cached(world(), main_camera_); main && &main->game_object() != vrCamera.get())
            vrCamera = &main->game_object();
    GameObject* camera = vrCamera.get();
    // Without a camera the flags and walls keep their last state.
    if (!camera) return;
    const glm::vec3 p = camera->position();
    // The flag is held by reference so that boundary_step writes the component's own member; a
    // copy would forget the state and report a crossing on every frame beyond the limit.
    struct Row {
        bool& flag;
        bool test;
        const Handle<Renderer>& wall;
        const Handle<AudioSource>& sound;
    };
    // In this order, so that a corner shows and sounds its walls in a fixed order.
    const Row rows[] = {
        {isAboveTriggerX, p.x >= triggerAboveXValue, rendBlock, audioUp},
        {isAboveTriggerZ, p.z >= triggerAboveZValue, rendBlockLeft, audioLeft},
        {isBelowTriggerX, p.x <= triggerBelowXValue, rendBlockDown, audioDown},
        {isBelowTriggerZ, p.z <= triggerBelowZValue, rendBlockRight, audioRight},
    };
    // The rows are independent, so two walls can show at once: with the default limits, x = 525
    // and z = 300 show rendBlock, then rendBlockLeft.
    for (const Row& row : rows) {
        switch (boundary_step(row.flag, row.test)) {
        case BoundaryChange::crossed:
            show(row.wall, true);
            if (AudioSource* sound = row.sound.get()) sound->Play();
            break;
        case BoundaryChange::returned:
            show(row.wall, false); // the sound plays on
            break;
        case BoundaryChange::none:
            break;
        }
    }
}

// BlockadeVisible ---------------------------------------------------------------------------------

void BlockadeVisible::on_start() {
    rendBlock = game_object().get_component<Renderer>();
    if (rendBlock)
        show(rendBlock, false);
    else
        log::warning("BlockadeVisible auf \"" + game_object().path() + "\": kein Renderer an diesem Objekt");
    audio = game_object().get_component<AudioSource>();
    if (!audio) log::warning("BlockadeVisible auf \"" + game_object().path() + "\": keine Tonquelle an diesem Objekt");
}

void BlockadeVisible::on_trigger_enter(Collider& other) {
    // Compares identity, not a tag. An unset vrCameraCollider gives null, which no entering
    // collider matches.
    if (&other != vrCameraCollider.get()) return;
    show(rendBlock, true);
    // The flag keeps a second enter without an exit between from restarting the sound.
    if (AudioSource* sound = audio.get(); sound && !hasPlayedAudio) {
        sound->Play();
        hasPlayedAudio = true;
    }
}

void BlockadeVisible::on_trigger_exit(Collider& other) {
    if (&other != vrCameraCollider.get()) return;
    show(rendBlock, false);
    // Rearms the sound for the next stay.
    hasPlayedAudio = false;
}

} // namespace cw
