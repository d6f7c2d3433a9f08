/*
 * Binds the components for scene loading, loading screens, environment reset and start-up services
 * to the names by which scene data refers to them. Each chain opens with the type and its name,
 * then attaches member pointers: fields are data a scene can fill in, operations are methods a
 * bound call can run. A UI event reaches an operation as "Type.Operation" on the object that
 * carries the component. No component is created or run here; the function only adds entries to
 * the registry it is given.
 */
#include "frame/register_frame.h"

#include "frame/environment_reset.h"
#include "frame/loading_screens.h"
#include "frame/scene_loaders.h"
#include "frame/startup_services.h"
#include "platform/reflect_build.h"

namespace cw {

// The strings are a contract with scene data and are independent of the C++ identifiers. Renaming
// a member leaves scenes working as long as its string stays the same; changing a string cuts off
// scenes that still use the old one.
void register_frame(TypeRegistry& registry) {
    // Access-code gate and on-screen keyboard.
    registry.component<LoadOnEnter>("LoadOnEnter").field("inputText", &LoadOnEnter::inputText);
    // A button whose onClick holds the call "LoadMainMenuPW.HauptmenuLoader" runs this method.
    // LoadOnEnter above registers no operation, so a bound call cannot drive it.
    registry.component<LoadMainMenuPW>("LoadMainMenuPW")
        .field("inputText", &LoadMainMenuPW::inputText)
        .operation("HauptmenuLoader", &LoadMainMenuPW::HauptmenuLoader);
    registry.component<LoadKeyboardLayout>("LoadKeyboardLayout")
        .field("keyboardLayout", &LoadKeyboardLayout::keyboardLayout)
        .field("objectsCanvas", &LoadKeyboardLayout::objectsCanvas)
        .field("klichmichPfeil", &LoadKeyboardLayout::klichmichPfeil)
        .operation("KeyBoardLoader", &LoadKeyboardLayout::KeyBoardLoader);

    // On-screen button loaders.
    registry.component<LoadGegenwartMall>("LoadGegenwartMall")
        .operation("MallSceneLoader", &LoadGegenwartMall::MallSceneLoader);
    // Unlike LoadGegenwartMall, this loader and LoadSmartCity also take an inputText from the
    // scene, so placing them means filling in that field as well as binding the call.
    registry.component<LoadIstzustand>("LoadIstzustand")
        .field("inputText", &LoadIstzustand::inputText)
        .operation("IstzustandLoader", &LoadIstzustand::IstzustandLoader);
    registry.component<LoadSmartCity>("LoadSmartCity")
        .field("inputText", &LoadSmartCity::inputText)
        .operation("SmartCityLoader", &LoadSmartCity::SmartCityLoader);

    // Controller-button loaders.
    registry.component<LoadMainMenu>("LoadMainMenu")
        .field("primaryButton", &LoadMainMenu::primaryButton)
        .field("secondaryButton", &LoadMainMenu::secondaryButton);
    // The controller loaders register fields but no operations: scene data can set their buttons,
    // but a UI event has nothing to call on them.
    registry.component<LoadMallScene>("LoadMallScene")
        .field("primaryButton", &LoadMallScene::primaryButton)
        .field("secondaryButton", &LoadMallScene::secondaryButton);
    registry.component<LoadSceneWithName>("LoadSceneWithName")
        .field("primaryButton", &LoadSceneWithName::primaryButton);
    registry.component<LoadSmartLiving>("LoadSmartLiving").field("primaryButton", &LoadSmartLiving::primaryButton);
    // The ß is part of both the class name and the string. The string's bytes depend on the
    // encoding the source is saved and compiled in, and they have to equal the bytes in the scene
    // data for the type to be found.
    registry.component<LoadSceneMaßnahmen>("LoadSceneMaßnahmen")
        .field("triggerButton", &LoadSceneMaßnahmen::triggerButton);
    registry.component<LoadTwoScenesByName>("LoadTwoScenesByName")
        .field("primaryButton", &LoadTwoScenesByName::primaryButton)
        .field("secondaryButton", &LoadTwoScenesByName::secondaryButton)
        .field("firstScene", &LoadTwoScenesByName::firstScene)
        .field("secondScene", &LoadTwoScenesByName::secondScene);

    // Keys and contacts.
    registry.component<LoadSceneOnCollision>("LoadSceneOnCollision")
        .field("sceneName", &LoadSceneOnCollision::sceneName);
    // The keys here are tastenCode and szenenName, while neighbouring types use sceneName or
    // sceneToLoad. Scene entries cannot be copied between these types without renaming their keys.
    registry.component<BackButtonSceneLoad>("BackButtonSceneLoad")
        .field("tastenCode", &BackButtonSceneLoad::tastenCode)
        .field("szenenName", &BackButtonSceneLoad::szenenName);
    registry.component<LoadKeyOnCertainPress>("LoadKeyOnCertainPress")
        .field("toggleKey", &LoadKeyOnCertainPress::toggleKey)
        .field("sceneToLoad", &LoadKeyOnCertainPress::sceneToLoad);
    // Only the target scene is registered; unlike LoadKeyOnCertainPress, no key can be chosen in
    // scene data.
    registry.component<LoadSceneOnKeyPress>("LoadSceneOnKeyPress")
        .field("sceneToLoad", &LoadSceneOnKeyPress::sceneToLoad);

    // Loading screens.
    registry.component<LoadingScreen>("LoadingScreen").field("_progressBar", &LoadingScreen::_progressBar);
    // The three loading screens are separate types with the same field key, whose leading
    // underscore belongs to the name.
    registry.component<LoadingScreenSC>("LoadingScreenSC").field("_progressBar", &LoadingScreenSC::_progressBar);
    registry.component<LoadingScreenIS>("LoadingScreenIS").field("_progressBar", &LoadingScreenIS::_progressBar);

    // Environment reset.
    registry.component<ResetEnvironment>("ResetEnvironment")
        .field("Trigger", &ResetEnvironment::Trigger)
        .field("Primary", &ResetEnvironment::Primary)
        .field("Secondary", &ResetEnvironment::Secondary)
        .field("triggerButtonPressed", &ResetEnvironment::triggerButtonPressed)
        .field("primaryButtonPressed", &ResetEnvironment::primaryButtonPressed)
        .field("secondaryButtonPressed", &ResetEnvironment::secondaryButtonPressed)
        .operation("CheckForReset", &ResetEnvironment::CheckForReset);
    // Repeats the six fields and the operation of ResetEnvironment, because the member pointers
    // belong to a different class. A field added to one type does not appear on the other until it
    // is registered there too.
    registry.component<ResetEnvironmentSmartCity>("ResetEnvironmentSmartCity")
        .field("Trigger", &ResetEnvironmentSmartCity::Trigger)
        .field("Primary", &ResetEnvironmentSmartCity::Primary)
        .field("Secondary", &ResetEnvironmentSmartCity::Secondary)
        .field("triggerButtonPressed", &ResetEnvironmentSmartCity::triggerButtonPressed)
        .field("primaryButtonPressed", &ResetEnvironmentSmartCity::primaryButtonPressed)
        .field("secondaryButtonPressed", &ResetEnvironmentSmartCity::secondaryButtonPressed)
        .operation("CheckForReset", &ResetEnvironmentSmartCity::CheckForReset);

    // Start-up services.
    registry.component<Gesundheitshinweise>("Gesundheitshinweise")
        .field("Hinweis", &Gesundheitshinweise::Hinweis)
        .field("hinweisImage", &Gesundheitshinweise::hinweisImage);
    registry.component<StartPosition>("StartPosition").field("desiredPosition", &StartPosition::desiredPosition);
    // Besides the key that on_update polls, this lets a bound call such as
    // "WriteTimeToCsv.TextdateiErstellen" append a log line.
    registry.component<WriteTimeToCsv>("WriteTimeToCsv")
        .operation("TextdateiErstellen", &WriteTimeToCsv::TextdateiErstellen);
    // The string has the member's exact spelling, "Anylitics", and a bound call has to use the
    // same letters.
    registry.component<DisableAnalytics>("DisableAnalytics")
        .operation("DisableAnyliticsAtRuntime", &DisableAnalytics::DisableAnyliticsAtRuntime);
}

} // namespace cw
