/*
 * Makes the scene loaders, loading screens, menu and quit handlers, reset components and start-up
 * services known to the type registry, one chain per type. A chain binds a name string to a class,
 * then lists the data offered as fields and the methods offered as operations. The shared bases of
 * the loading screens and of the reset components get no chain, so their members are repeated for
 * each derived type. Input handlers and callbacks such as on_update are not listed.
 */
#include "game/frame/register_frame.h"

#include "game/frame/environment_reset.h"
#include "game/frame/loading_screens.h"
#include "game/frame/onscreen_keyboard.h"
#include "game/frame/return_and_quit.h"
#include "game/frame/scene_loaders.h"
#include "game/frame/startup_services.h"
#include "scene/reflect_build.h"

namespace cw {

// Nothing is picked up from a class by itself: a new public member has to be added to its chain
// before it is offered here.
void register_frame(TypeRegistry& registry) {
    // Access-code gate and on-screen keyboard.
    registry.component<LoadOnEnter>("LoadOnEnter").field(CW_MEMBER(LoadOnEnter, inputText));
    // Shares the inputText field with LoadOnEnter, but also offers its loader as an operation.
    registry.component<LoadMainMenuPW>("LoadMainMenuPW")
        .field(CW_MEMBER(LoadMainMenuPW, inputText))
        .operation(CW_MEMBER(LoadMainMenuPW, HauptmenuLoader));
    registry.component<LoadKeyboardLayout>("LoadKeyboardLayout")
        .field(CW_MEMBER(LoadKeyboardLayout, keyboardLayout))
        .field(CW_MEMBER(LoadKeyboardLayout, objectsCanvas))
        .field(CW_MEMBER(LoadKeyboardLayout, klichmichPfeil))
        .operation(CW_MEMBER(LoadKeyboardLayout, KeyBoardLoader));
    // upperCase is both a setting and running state: on_start draws the labels from it and Shift
    // changes it. type_key is not offered as an operation; the character keys reach it through the
    // listeners that on_start adds. keys_ is rebuilt from rows and the template, so it has no
    // field.
    registry.component<OnScreenKeyboard>("OnScreenKeyboard")
        .field(CW_MEMBER(OnScreenKeyboard, inputField))
        .field(CW_MEMBER(OnScreenKeyboard, keyTemplate))
        .field(CW_MEMBER(OnScreenKeyboard, confirmButton))
        .field(CW_MEMBER(OnScreenKeyboard, rows))
        .field(CW_MEMBER(OnScreenKeyboard, upperCase))
        .operation(CW_MEMBER(OnScreenKeyboard, Shift))
        .operation(CW_MEMBER(OnScreenKeyboard, Backspace))
        .operation(CW_MEMBER(OnScreenKeyboard, Confirm));

    // On-screen button loaders.
    registry.component<LoadGegenwartMall>("LoadGegenwartMall")
        .operation(CW_MEMBER(LoadGegenwartMall, MallSceneLoader));
    registry.component<LoadIstzustand>("LoadIstzustand")
        .field(CW_MEMBER(LoadIstzustand, inputText))
        .operation(CW_MEMBER(LoadIstzustand, IstzustandLoader));
    // Same shape as LoadIstzustand: a text field and one loader operation. The target scene is not
    // a field in either.
    registry.component<LoadSmartCity>("LoadSmartCity")
        .field(CW_MEMBER(LoadSmartCity, inputText))
        .operation(CW_MEMBER(LoadSmartCity, SmartCityLoader));

    // Controller-button loaders.
    registry.component<LoadMainMenu>("LoadMainMenu")
        .field(CW_MEMBER(LoadMainMenu, primaryButton))
        .field(CW_MEMBER(LoadMainMenu, secondaryButton));
    registry.component<LoadMallScene>("LoadMallScene")
        .field(CW_MEMBER(LoadMallScene, primaryButton))
        .field(CW_MEMBER(LoadMallScene, secondaryButton));
    // Despite the class name, no scene name is offered as a field, just the button.
    registry.component<LoadSceneWithName>("LoadSceneWithName")
        .field(CW_MEMBER(LoadSceneWithName, primaryButton));
    registry.component<LoadSmartLiving>("LoadSmartLiving").field(CW_MEMBER(LoadSmartLiving, primaryButton));
    // The name has a letter outside ASCII, both in the identifier and in the string. Keep the
    // file's encoding: saved in another one, the string would hold different bytes and be a
    // different name.
    registry.component<LoadSceneMaßnahmen>("LoadSceneMaßnahmen")
        .field(CW_MEMBER(LoadSceneMaßnahmen, triggerButton));
    // Both scenes are fields next to their buttons, so the pair can differ from object to object;
    // LoadMallScene offers the buttons alone.
    registry.component<LoadTwoScenesByName>("LoadTwoScenesByName")
        .field(CW_MEMBER(LoadTwoScenesByName, primaryButton))
        .field(CW_MEMBER(LoadTwoScenesByName, secondaryButton))
        .field(CW_MEMBER(LoadTwoScenesByName, firstScene))
        .field(CW_MEMBER(LoadTwoScenesByName, secondScene));

    // Keys and contacts.
    registry.component<LoadSceneOnCollision>("LoadSceneOnCollision")
        .field(CW_MEMBER(LoadSceneOnCollision, sceneName));
    registry.component<BackButtonSceneLoad>("BackButtonSceneLoad")
        .field(CW_MEMBER(BackButtonSceneLoad, tastenCode))
        .field(CW_MEMBER(BackButtonSceneLoad, szenenName));
    // Key and scene are both fields here, while LoadSceneOnKeyPress below offers the scene alone.
    registry.component<LoadKeyOnCertainPress>("LoadKeyOnCertainPress")
        .field(CW_MEMBER(LoadKeyOnCertainPress, toggleKey))
        .field(CW_MEMBER(LoadKeyOnCertainPress, sceneToLoad));
    registry.component<LoadSceneOnKeyPress>("LoadSceneOnKeyPress")
        .field(CW_MEMBER(LoadSceneOnKeyPress, sceneToLoad));

    // Loading screens.
    registry.component<LoadingScreen>("LoadingScreen").field(CW_MEMBER(LoadingScreen, _progressBar));
    // _progressBar is inherited from LoadingScreenBase, which is abstract because of begin_load
    // and so cannot be a component of its own. The running load is private state and gets no
    // field.
    registry.component<LoadingScreenSC>("LoadingScreenSC").field(CW_MEMBER(LoadingScreenSC, _progressBar));
    // The target, build index 1, is fixed in begin_load, so the bar is again the one thing to set.
    registry.component<LoadingScreenIS>("LoadingScreenIS").field(CW_MEMBER(LoadingScreenIS, _progressBar));

    // Return to menu and quit.
    registry.component<BacktoMenu>("BacktoMenu")
        .field(CW_MEMBER(BacktoMenu, Grip))
        .field(CW_MEMBER(BacktoMenu, Primary))
        .field(CW_MEMBER(BacktoMenu, gripButtonPressed))
        .field(CW_MEMBER(BacktoMenu, primaryButtonPressed))
        .operation(CW_MEMBER(BacktoMenu, CheckForMenu))
        .operation(CW_MEMBER(BacktoMenu, DestroyDialogueManager));
    // The pressed flags and press times are handed to the chord by the class and are running
    // state; timeWindow is the setting, half a second by default. Unlike BacktoMenu, this class
    // has no DestroyDialogueManager to offer.
    registry.component<BacktoMenuMobility>("BacktoMenuMobility")
        .field(CW_MEMBER(BacktoMenuMobility, Grip))
        .field(CW_MEMBER(BacktoMenuMobility, Primary))
        .field(CW_MEMBER(BacktoMenuMobility, gripButtonPressed))
        .field(CW_MEMBER(BacktoMenuMobility, primaryButtonPressed))
        .field(CW_MEMBER(BacktoMenuMobility, gripButtonPressedTime))
        .field(CW_MEMBER(BacktoMenuMobility, primaryButtonPressedTime))
        .field(CW_MEMBER(BacktoMenuMobility, timeWindow))
        .operation(CW_MEMBER(BacktoMenuMobility, CheckForMenu));
    // Calling CheckForQuit as an operation does not quit by itself: the two presses must still lie
    // within timeWindow.
    registry.component<QuitGame>("QuitGame")
        .field(CW_MEMBER(QuitGame, Grip))
        .field(CW_MEMBER(QuitGame, Secondary))
        .field(CW_MEMBER(QuitGame, gripButtonPressed))
        .field(CW_MEMBER(QuitGame, secondaryButtonPressed))
        .field(CW_MEMBER(QuitGame, gripButtonPressedTime))
        .field(CW_MEMBER(QuitGame, secondaryButtonPressedTime))
        .field(CW_MEMBER(QuitGame, timeWindow))
        .operation(CW_MEMBER(QuitGame, CheckForQuit));
    // The button handler Secondary is private and bound through input_, so it is not listed. The
    // operation is just the last step of the menu cleanup: it loads no scene and stops no
    // conversation.
    registry.component<LoadMallMenu>("LoadMallMenu")
        .field(CW_MEMBER(LoadMallMenu, secondaryButton))
        .operation(CW_MEMBER(LoadMallMenu, DestroyDialogueManager));
    // No fields: the key and the target scene are both fixed in code.
    registry.component<LoadMainMenuWebGL>("LoadMainMenuWebGL")
        .operation(CW_MEMBER(LoadMainMenuWebGL, DestroyDialogueManager));
    // The key is fixed here too, but the target scene is a field that the class leaves without a
    // default.
    registry.component<Quit>("Quit")
        .field(CW_MEMBER(Quit, sceneToLoad))
        .operation(CW_MEMBER(Quit, DestroyDialogueManager));

    // Environment reset.
    registry.component<ResetEnvironment>("ResetEnvironment")
        .field(CW_MEMBER(ResetEnvironment, Trigger))
        .field(CW_MEMBER(ResetEnvironment, Primary))
        .field(CW_MEMBER(ResetEnvironment, Secondary))
        .field(CW_MEMBER(ResetEnvironment, triggerButtonPressed))
        .field(CW_MEMBER(ResetEnvironment, primaryButtonPressed))
        .field(CW_MEMBER(ResetEnvironment, secondaryButtonPressed))
        .operation(CW_MEMBER(ResetEnvironment, CheckForReset));
    // The same seven members as ResetEnvironment, inherited from EnvironmentResetBase; a member
    // added to that base needs a line in both chains. The scene to reload is set by each
    // constructor and is not a field.
    registry.component<ResetEnvironmentSmartCity>("ResetEnvironmentSmartCity")
        .field(CW_MEMBER(ResetEnvironmentSmartCity, Trigger))
        .field(CW_MEMBER(ResetEnvironmentSmartCity, Primary))
        .field(CW_MEMBER(ResetEnvironmentSmartCity, Secondary))
        .field(CW_MEMBER(ResetEnvironmentSmartCity, triggerButtonPressed))
        .field(CW_MEMBER(ResetEnvironmentSmartCity, primaryButtonPressed))
        .field(CW_MEMBER(ResetEnvironmentSmartCity, secondaryButtonPressed))
        .operation(CW_MEMBER(ResetEnvironmentSmartCity, CheckForReset));

    // Start-up services.
    registry.component<Gesundheitshinweise>("Gesundheitshinweise")
        .field(CW_MEMBER(Gesundheitshinweise, Hinweis))
        .field(CW_MEMBER(Gesundheitshinweise, hinweisImage));
    registry.component<StartPosition>("StartPosition").field(CW_MEMBER(StartPosition, desiredPosition));
    // No fields, one operation, like DisableAnalytics below.
    registry.component<WriteTimeToCsv>("WriteTimeToCsv")
        .operation(CW_MEMBER(WriteTimeToCsv, TextdateiErstellen));
    // The operation must match the member's spelling in the class letter for letter.
    registry.component<DisableAnalytics>("DisableAnalytics")
        .operation(CW_MEMBER(DisableAnalytics, DisableAnyliticsAtRuntime));
}

} // namespace cw
