// Resetting a city scene: trigger, primary and secondary held together (any order, any time
// apart) load the scene again from its file. The "Dialogue Manager" is left as it is.
// Expects `Trigger`, `Primary` and `Secondary` to name button actions.
#pragma once

#include "core/component.h"
#include "engine/input/button_chord.h"
#include "engine/input/input_actions.h"
#include "game/shared/scene_names.h"

namespace cw {

// The family; each member fixes the scene it reloads.
class EnvironmentResetBase : public Component {
public:
    InputActionRef Trigger;
    InputActionRef Primary;
    InputActionRef Secondary;
    bool triggerButtonPressed = false;
    bool primaryButtonPressed = false;
    bool secondaryButtonPressed = false;

    // Loads the scene when all three buttons are held.
    void CheckForReset();
    const char* scene() const { return scene_; }

protected:
    explicit EnvironmentResetBase(const char* scene) : scene_(scene) {}

private:
    const char* scene_;
    ButtonChord chord_{*this,
                       {{Trigger, triggerButtonPressed},
                        {Primary, primaryButtonPressed},
                        {Secondary, secondaryButtonPressed}},
                       &EnvironmentResetBase::CheckForReset};
};

// Reloads "IstZustand".
class ResetEnvironment : public EnvironmentResetBase {
public:
    ResetEnvironment() : EnvironmentResetBase(scene_names::kDistrictToday) {}
};

// Reloads "SmartCity".
class ResetEnvironmentSmartCity : public EnvironmentResetBase {
public:
    ResetEnvironmentSmartCity() : EnvironmentResetBase(scene_names::kDistrictTomorrow) {}
};

} // namespace cw
