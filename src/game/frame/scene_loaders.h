// Scene loaders: the components that move the player from scene to scene. Each one asks the scene
// manager for a load (it takes effect at the end of the frame) and passes nothing to the next
// scene.
//
// Three kinds:
//   on-screen buttons  an operation without arguments that a Button's onClick calls
//   controller buttons input-action references set in the scene; the "started" handlers are
//                      bindings, connected while the component is enabled, so a disabled loader
//                      hears nothing; an unset reference is simply skipped
//   keys and contacts  a key polled every frame, or a collision with this object
#pragma once

#include <string>
#include <string_view>

#include "core/component.h"
#include "core/game_object.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"
#include "engine/ui/ui.h"

namespace cw {

// The access-code gate ---------------------------------------------------------------------------

inline constexpr const char* kWrongAccessCodeMessage = "Falsches Passwort";

// True only for the code itself, character by character: no trimming, no case folding.
bool access_code_matches(std::string_view typed, std::string_view code);

// The gate step shared by LoadOnEnter and LoadMainMenuPW: the field's text against the access-code
// setting; a match loads "Hauptmenu", anything else (the wrong-code message included) replaces the
// text with the message "Falsches Passwort", readable in the masked field until the player edits
// it. Nothing is logged either way, so the code never reaches the log.
void check_access_code(World& world, InputField& field);

// Checks the code when Return goes down. Expects `inputText`: the gate's input field.
class LoadOnEnter : public Component {
public:
    Handle<InputField> inputText;

protected:
    void on_update() override;
};

// Checks the code on a button click (operation HauptmenuLoader). Expects `inputText`.
class LoadMainMenuPW : public Component {
public:
    Handle<InputField> inputText;
    void HauptmenuLoader();
};

// Opens the on-screen keyboard (operation KeyBoardLoader): shows `keyboardLayout` in place of
// `objectsCanvas` and hides the click-me arrow `klichmichPfeil`.
class LoadKeyboardLayout : public Component {
public:
    ObjectRef keyboardLayout;
    ObjectRef objectsCanvas;
    ObjectRef klichmichPfeil;
    void KeyBoardLoader();
};

// On-screen button loaders ---------------------------------------------------------------------

// Operation MallSceneLoader: "MallScene".
class LoadGegenwartMall : public Component {
public:
    void MallSceneLoader();
};

// Operation IstzustandLoader: "LoadingScene", the loading scene in front of the present district.
// `inputText` is kept for the scenes that set it; it is not read.
class LoadIstzustand : public Component {
public:
    Handle<InputField> inputText;
    void IstzustandLoader();
};

// Operation SmartCityLoader: "LoadingSceneSC", the loading scene in front of the future district.
// `inputText` is not read.
class LoadSmartCity : public Component {
public:
    Handle<InputField> inputText;
    void SmartCityLoader();
};

// Controller-button loaders --------------------------------------------------------------------

// Primary button: "IstZustand"; secondary button: "SmartCity".
class LoadMainMenu : public Component {
public:
    InputActionRef primaryButton;
    InputActionRef secondaryButton;

private:
    void Primary(const CallbackContext&);
    void Secondary(const CallbackContext&);
    InputBindings input_{*this, {{primaryButton, &InputAction::started, &LoadMainMenu::Primary},
                                 {secondaryButton, &InputAction::started, &LoadMainMenu::Secondary}}};
};

// Primary button: "MallScene"; secondary button: "MallSceneFuture".
class LoadMallScene : public Component {
public:
    InputActionRef primaryButton;
    InputActionRef secondaryButton;

private:
    void Primary(const CallbackContext&);
    void Secondary(const CallbackContext&);
    InputBindings input_{*this, {{primaryButton, &InputAction::started, &LoadMallScene::Primary},
                                 {secondaryButton, &InputAction::started, &LoadMallScene::Secondary}}};
};

// Primary button: "SuperBlockIntro" (capital B; compare LoadSmartLiving).
class LoadSceneWithName : public Component {
public:
    InputActionRef primaryButton;

private:
    void Primary(const CallbackContext&);
    InputBindings input_{*this, {{primaryButton, &InputAction::started, &LoadSceneWithName::Primary}}};
};

// Primary button: "SuperblockIntro" (lower-case b; compare LoadSceneWithName).
class LoadSmartLiving : public Component {
public:
    InputActionRef primaryButton;

private:
    void Primary(const CallbackContext&);
    InputBindings input_{*this, {{primaryButton, &InputAction::started, &LoadSmartLiving::Primary}}};
};

// Trigger button: "SuperblockMassnahmenInfo", the information scene on the urban measures.
class LoadSceneMaßnahmen : public Component {
public:
    InputActionRef triggerButton;

private:
    void Trigger(const CallbackContext&);
    InputBindings input_{*this, {{triggerButton, &InputAction::started, &LoadSceneMaßnahmen::Trigger}}};
};

// Primary button: `firstScene`; secondary button: `secondScene`.
class LoadTwoScenesByName : public Component {
public:
    InputActionRef primaryButton;
    InputActionRef secondaryButton;
    std::string firstScene;
    std::string secondScene;

private:
    void Primary(const CallbackContext&);
    void Secondary(const CallbackContext&);
    InputBindings input_{*this, {{primaryButton, &InputAction::started, &LoadTwoScenesByName::Primary},
                                 {secondaryButton, &InputAction::started, &LoadTwoScenesByName::Secondary}}};
};

// Keys and contacts ----------------------------------------------------------------------------

// Loads `sceneName` when any other collider hits this object (no tag test). Expects a
// non-trigger collider on this object.
class LoadSceneOnCollision : public Component {
public:
    std::string sceneName;

protected:
    void on_collision_enter(const Collision&) override;
};

// Loads `szenenName` when key `tastenCode` goes down (a back key on desktop builds).
class BackButtonSceneLoad : public Component {
public:
    Key tastenCode = Key::backspace;
    std::string szenenName = "SzenenName";

protected:
    void on_update() override;
};

// Loads `sceneToLoad` when key `toggleKey` goes down.
class LoadKeyOnCertainPress : public Component {
public:
    Key toggleKey = Key::space;
    std::string sceneToLoad = "NameDerZuLadendenSzene";

protected:
    void on_update() override;
};

// Loads `sceneToLoad` when the 5 of the digit row goes down (the number pad's 5 does nothing).
class LoadSceneOnKeyPress : public Component {
public:
    std::string sceneToLoad = "NameDerZuLadendenSzene";

protected:
    void on_update() override;
};

} // namespace cw
