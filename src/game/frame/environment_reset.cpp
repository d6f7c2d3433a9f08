#include "game/frame/environment_reset.h"

#include "core/world.h"
#include "scene/scene_manager.h"

namespace cw {

void EnvironmentResetBase::on_enable() {
    using B = EnvironmentResetBase;
    bind(Trigger, &InputAction::started, this, &B::TriggerStarted);
    bind(Trigger, &InputAction::canceled, this, &B::TriggerCanceled);
    bind(Primary, &InputAction::started, this, &B::PrimaryStarted);
    bind(Primary, &InputAction::canceled, this, &B::PrimaryCanceled);
    bind(Secondary, &InputAction::started, this, &B::SecondaryStarted);
    bind(Secondary, &InputAction::canceled, this, &B::SecondaryCanceled);
}

void EnvironmentResetBase::on_disable() {
    using B = EnvironmentResetBase;
    unbind(Trigger, &InputAction::started, this, &B::TriggerStarted);
    unbind(Trigger, &InputAction::canceled, this, &B::TriggerCanceled);
    unbind(Primary, &InputAction::started, this, &B::PrimaryStarted);
    unbind(Primary, &InputAction::canceled, this, &B::PrimaryCanceled);
    unbind(Secondary, &InputAction::started, this, &B::SecondaryStarted);
    unbind(Secondary, &InputAction::canceled, this, &B::SecondaryCanceled);
}

void EnvironmentResetBase::TriggerStarted(const CallbackContext&) {
    triggerButtonPressed = true;
    CheckForReset();
}
void EnvironmentResetBase::TriggerCanceled(const CallbackContext&) { triggerButtonPressed = false; }
void EnvironmentResetBase::PrimaryStarted(const CallbackContext&) {
    primaryButtonPressed = true;
    CheckForReset();
}
void EnvironmentResetBase::PrimaryCanceled(const CallbackContext&) { primaryButtonPressed = false; }
void EnvironmentResetBase::SecondaryStarted(const CallbackContext&) {
    secondaryButtonPressed = true;
    CheckForReset();
}
void EnvironmentResetBase::SecondaryCanceled(const CallbackContext&) { secondaryButtonPressed = false; }

void EnvironmentResetBase::CheckForReset() {
    if (triggerButtonPressed && primaryButtonPressed && secondaryButtonPressed) world().scenes().load(scene_);
}

} // namespace cw
