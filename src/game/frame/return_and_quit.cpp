#include "game/frame/return_and_quit.h"

#include "core/world.h"
#include "engine/input/input.h"
#include "packages/conversation/conversation.h"
#include "scene/scene_manager.h"

namespace cw {
namespace {

// Each chord binds "started" (press) and "canceled" (release) of its actions.
template <class T>
void bind_button(const InputActionRef& ref, T* owner, void (T::*pressed)(const CallbackContext&),
                 void (T::*released)(const CallbackContext&)) {
    bind(ref, &InputAction::started, owner, pressed);
    bind(ref, &InputAction::canceled, owner, released);
}
template <class T>
void unbind_button(const InputActionRef& ref, T* owner, void (T::*pressed)(const CallbackContext&),
                   void (T::*released)(const CallbackContext&)) {
    unbind(ref, &InputAction::started, owner, pressed);
    unbind(ref, &InputAction::canceled, owner, released);
}

void free_cursor(World& world) {
    world.input().set_cursor_lock(CursorLockMode::None);
    world.input().set_cursor_visible(true);
}

} // namespace

void menu_cleanup(World& world) {
    world.scenes().load(kMallMenuScene);
    ConversationEngine& engine = world.service<ConversationEngine>();
    engine.stop_all_conversations();
    engine.reset_database_keep_loaded();
    destroy_dialogue_manager(world);
}

void destroy_dialogue_manager(World& world) {
    if (GameObject* manager = world.find(kDialogueManagerName)) world.destroy(manager);
}

// BacktoMenu -------------------------------------------------------------------------------------

void BacktoMenu::on_enable() {
    bind_button(Grip, this, &BacktoMenu::GripStarted, &BacktoMenu::GripCanceled);
    bind_button(Primary, this, &BacktoMenu::PrimaryStarted, &BacktoMenu::PrimaryCanceled);
}
void BacktoMenu::on_disable() {
    unbind_button(Grip, this, &BacktoMenu::GripStarted, &BacktoMenu::GripCanceled);
    unbind_button(Primary, this, &BacktoMenu::PrimaryStarted, &BacktoMenu::PrimaryCanceled);
}
void BacktoMenu::GripStarted(const CallbackContext&) {
    gripButtonPressed = true;
    CheckForMenu();
}
void BacktoMenu::GripCanceled(const CallbackContext&) { gripButtonPressed = false; }
void BacktoMenu::PrimaryStarted(const CallbackContext&) {
    primaryButtonPressed = true;
    CheckForMenu();
}
void BacktoMenu::PrimaryCanceled(const CallbackContext&) { primaryButtonPressed = false; }

void BacktoMenu::CheckForMenu() {
    if (gripButtonPressed && primaryButtonPressed) menu_cleanup(world());
}
void BacktoMenu::DestroyDialogueManager() { destroy_dialogue_manager(world()); }

// BacktoMenuMobility -----------------------------------------------------------------------------

void BacktoMenuMobility::on_enable() {
    bind_button(Grip, this, &BacktoMenuMobility::GripStarted, &BacktoMenuMobility::GripCanceled);
    bind_button(Primary, this, &BacktoMenuMobility::PrimaryStarted, &BacktoMenuMobility::PrimaryCanceled);
}
void BacktoMenuMobility::on_disable() {
    unbind_button(Grip, this, &BacktoMenuMobility::GripStarted, &BacktoMenuMobility::GripCanceled);
    unbind_button(Primary, this, &BacktoMenuMobility::PrimaryStarted, &BacktoMenuMobility::PrimaryCanceled);
}
void BacktoMenuMobility::GripStarted(const CallbackContext&) {
    gripButtonPressed = true;
    gripButtonPressedTime = world().clock().time();
    CheckForMenu();
}
void BacktoMenuMobility::GripCanceled(const CallbackContext&) { gripButtonPressed = false; }
void BacktoMenuMobility::PrimaryStarted(const CallbackContext&) {
    primaryButtonPressed = true;
    primaryButtonPressedTime = world().clock().time();
    CheckForMenu();
}
void BacktoMenuMobility::PrimaryCanceled(const CallbackContext&) { primaryButtonPressed = false; }

void BacktoMenuMobility::CheckForMenu() {
    if (chord_fires(gripButtonPressed, primaryButtonPressed, gripButtonPressedTime, primaryButtonPressedTime,
                    timeWindow))
        world().scenes().load(kMainMenuScene);
}

// QuitGame ---------------------------------------------------------------------------------------

void QuitGame::on_enable() {
    bind_button(Grip, this, &QuitGame::GripStarted, &QuitGame::GripCanceled);
    bind_button(Secondary, this, &QuitGame::SecondaryStarted, &QuitGame::SecondaryCanceled);
}
void QuitGame::on_disable() {
    unbind_button(Grip, this, &QuitGame::GripStarted, &QuitGame::GripCanceled);
    unbind_button(Secondary, this, &QuitGame::SecondaryStarted, &QuitGame::SecondaryCanceled);
}
void QuitGame::GripStarted(const CallbackContext&) {
    gripButtonPressed = true;
    gripButtonPressedTime = world().clock().time();
    CheckForQuit();
}
void QuitGame::GripCanceled(const CallbackContext&) { gripButtonPressed = false; }
void QuitGame::SecondaryStarted(const CallbackContext&) {
    secondaryButtonPressed = true;
    secondaryButtonPressedTime = world().clock().time();
    CheckForQuit();
}
void QuitGame::SecondaryCanceled(const CallbackContext&) { secondaryButtonPressed = false; }

void QuitGame::CheckForQuit() {
    if (chord_fires(gripButtonPressed, secondaryButtonPressed, gripButtonPressedTime, secondaryButtonPressedTime,
                    timeWindow))
        world().quit();
}

// LoadMallMenu, LoadMainMenuWebGL, Quit ----------------------------------------------------------

void LoadMallMenu::on_enable() { bind(secondaryButton, &InputAction::started, this, &LoadMallMenu::Secondary); }
void LoadMallMenu::on_disable() { unbind(secondaryButton, &InputAction::started, this, &LoadMallMenu::Secondary); }
void LoadMallMenu::Secondary(const CallbackContext&) { menu_cleanup(world()); }
void LoadMallMenu::DestroyDialogueManager() { destroy_dialogue_manager(world()); }

void LoadMainMenuWebGL::on_update() {
    if (!world().input().key_down(Key::m)) return;
    free_cursor(world());
    menu_cleanup(world());
}
void LoadMainMenuWebGL::DestroyDialogueManager() { destroy_dialogue_manager(world()); }

void Quit::on_start() { world().input().set_cursor_image({}); }

void Quit::on_update() {
    if (!world().input().key(Key::m)) return;
    world().scenes().load(sceneToLoad);
    free_cursor(world());
    DestroyDialogueManager();
}
void Quit::DestroyDialogueManager() { destroy_dialogue_manager(world()); }

} // namespace cw
