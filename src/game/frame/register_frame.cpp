#include "game/frame/register_frame.h"

#include "game/frame/environment_reset.h"
#include "game/frame/loading_screens.h"
#include "game/frame/onscreen_keyboard.h"
#include "game/frame/return_and_quit.h"
#include "game/frame/scene_loaders.h"
#include "game/frame/startup_services.h"
#include "scene/reflect_build.h"

namespace cw {

void register_frame(TypeRegistry& registry) {
    // Access-code gate and on-screen keyboard.
    registry.component<LoadOnEnter>("LoadOnEnter").field("inputText", &LoadOnEnter::inputText);
    registry.component<LoadMainMenuPW>("LoadMainMenuPW")
        .field("inputText", &LoadMainMenuPW::inputText)
        .operation("HauptmenuLoader", &LoadMainMenuPW::HauptmenuLoader);
    registry.component<LoadKeyboardLayout>("LoadKeyboardLayout")
        .field("keyboardLayout", &LoadKeyboardLayout::keyboardLayout)
        .field("objectsCanvas", &LoadKeyboardLayout::objectsCanvas)
        .field("klichmichPfeil", &LoadKeyboardLayout::klichmichPfeil)
        .operation("KeyBoardLoader", &LoadKeyboardLayout::KeyBoardLoader);
    registry.component<OnScreenKeyboard>("OnScreenKeyboard")
        .field("inputField", &OnScreenKeyboard::inputField)
        .field("keyTemplate", &OnScreenKeyboard::keyTemplate)
        .field("confirmButton", &OnScreenKeyboard::confirmButton)
        .field("rows", &OnScreenKeyboard::rows)
        .field("upperCase", &OnScreenKeyboard::upperCase)
        .operation("Shift", &OnScreenKeyboard::Shift)
        .operation("Backspace", &OnScreenKeyboard::Backspace)
        .operation("Confirm", &OnScreenKeyboard::Confirm);

    // On-screen button loaders.
    registry.component<LoadGegenwartMall>("LoadGegenwartMall")
        .operation("MallSceneLoader", &LoadGegenwartMall::MallSceneLoader);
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
    registry.component<LoadMallScene>("LoadMallScene")
        .field("primaryButton", &LoadMallScene::primaryButton)
        .field("secondaryButton", &LoadMallScene::secondaryButton);
    registry.component<LoadSceneWithName>("LoadSceneWithName")
        .field("primaryButton", &LoadSceneWithName::primaryButton);
    registry.component<LoadSmartLiving>("LoadSmartLiving").field("primaryButton", &LoadSmartLiving::primaryButton);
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
    registry.component<BackButtonSceneLoad>("BackButtonSceneLoad")
        .field("tastenCode", &BackButtonSceneLoad::tastenCode)
        .field("szenenName", &BackButtonSceneLoad::szenenName);
    registry.component<LoadKeyOnCertainPress>("LoadKeyOnCertainPress")
        .field("toggleKey", &LoadKeyOnCertainPress::toggleKey)
        .field("sceneToLoad", &LoadKeyOnCertainPress::sceneToLoad);
    registry.component<LoadSceneOnKeyPress>("LoadSceneOnKeyPress")
        .field("sceneToLoad", &LoadSceneOnKeyPress::sceneToLoad);

    // Loading screens.
    registry.component<LoadingScreen>("LoadingScreen").field("_progressBar", &LoadingScreen::_progressBar);
    registry.component<LoadingScreenSC>("LoadingScreenSC").field("_progressBar", &LoadingScreenSC::_progressBar);
    registry.component<LoadingScreenIS>("LoadingScreenIS").field("_progressBar", &LoadingScreenIS::_progressBar);

    // Return to menu and quit.
    registry.component<BacktoMenu>("BacktoMenu")
        .field("Grip", &BacktoMenu::Grip)
        .field("Primary", &BacktoMenu::Primary)
        .field("gripButtonPressed", &BacktoMenu::gripButtonPressed)
        .field("primaryButtonPressed", &BacktoMenu::primaryButtonPressed)
        .operation("CheckForMenu", &BacktoMenu::CheckForMenu)
        .operation("DestroyDialogueManager", &BacktoMenu::DestroyDialogueManager);
    registry.component<BacktoMenuMobility>("BacktoMenuMobility")
        .field("Grip", &BacktoMenuMobility::Grip)
        .field("Primary", &BacktoMenuMobility::Primary)
        .field("gripButtonPressed", &BacktoMenuMobility::gripButtonPressed)
        .field("primaryButtonPressed", &BacktoMenuMobility::primaryButtonPressed)
        .field("gripButtonPressedTime", &BacktoMenuMobility::gripButtonPressedTime)
        .field("primaryButtonPressedTime", &BacktoMenuMobility::primaryButtonPressedTime)
        .field("timeWindow", &BacktoMenuMobility::timeWindow)
        .operation("CheckForMenu", &BacktoMenuMobility::CheckForMenu);
    registry.component<QuitGame>("QuitGame")
        .field("Grip", &QuitGame::Grip)
        .field("Secondary", &QuitGame::Secondary)
        .field("gripButtonPressed", &QuitGame::gripButtonPressed)
        .field("secondaryButtonPressed", &QuitGame::secondaryButtonPressed)
        .field("gripButtonPressedTime", &QuitGame::gripButtonPressedTime)
        .field("secondaryButtonPressedTime", &QuitGame::secondaryButtonPressedTime)
        .field("timeWindow", &QuitGame::timeWindow)
        .operation("CheckForQuit", &QuitGame::CheckForQuit);
    registry.component<LoadMallMenu>("LoadMallMenu")
        .field("secondaryButton", &LoadMallMenu::secondaryButton)
        .operation("DestroyDialogueManager", &LoadMallMenu::DestroyDialogueManager);
    registry.component<LoadMainMenuWebGL>("LoadMainMenuWebGL")
        .operation("DestroyDialogueManager", &LoadMainMenuWebGL::DestroyDialogueManager);
    registry.component<Quit>("Quit")
        .field("sceneToLoad", &Quit::sceneToLoad)
        .operation("DestroyDialogueManager", &Quit::DestroyDialogueManager);

    // Environment reset.
    registry.component<ResetEnvironment>("ResetEnvironment")
        .field("Trigger", &ResetEnvironment::Trigger)
        .field("Primary", &ResetEnvironment::Primary)
        .field("Secondary", &ResetEnvironment::Secondary)
        .field("triggerButtonPressed", &ResetEnvironment::triggerButtonPressed)
        .field("primaryButtonPressed", &ResetEnvironment::primaryButtonPressed)
        .field("secondaryButtonPressed", &ResetEnvironment::secondaryButtonPressed)
        .operation("CheckForReset", &ResetEnvironment::CheckForReset);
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
    registry.component<WriteTimeToCsv>("WriteTimeToCsv")
        .operation("TextdateiErstellen", &WriteTimeToCsv::TextdateiErstellen);
    registry.component<DisableAnalytics>("DisableAnalytics")
        .operation("DisableAnyliticsAtRuntime", &DisableAnalytics::DisableAnyliticsAtRuntime);
}

} // namespace cw
