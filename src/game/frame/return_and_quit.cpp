/*
 * Handlers that leave the current scene on a controller chord, a single button or the "m" key. A
 * full return runs menu_cleanup, whose last step, destroy_dialogue_manager, some components also
 * offer alone. Chord handlers test the chord themselves, since they run after each press; key
 * handlers poll in on_update.
 */
#include "game/frame/return_and_quit.h"

#include "core/world.h"
#include "engine/input/input.h"
#include "packages/conversation/conversation.h"
#include "scene/scene_manager.h"

namespace cw {
namespace {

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
    // The null test also lets Quit repeat this call while its key stays held, when the object may
    // already be gone.
    if (GameObject* manager = world.find(kDialogueManagerName)) world.destroy(manager);
}

// BacktoMenu, BacktoMenuMobility, QuitGame --------------------------------------------------------

// The chords call these after each press.
void BacktoMenu::CheckForMenu() {
    if (chord_.all_held()) menu_cleanup(world());
}
void BacktoMenu::DestroyDialogueManager() { destroy_dialogue_manager(world()); }

void BacktoMenuMobility::CheckForMenu() {
    // With the default 0.5, presses at 10.0 and 10.4 seconds load the menu, presses at 10.0 and
    // 10.6 do not.
    if (chord_.within(timeWindow)) world().scenes().load(kMainMenuScene);
}

void QuitGame::CheckForQuit() {
    if (chord_.within(timeWindow)) world().quit();
}

// LoadMallMenu, LoadMainMenuWebGL, Quit ----------------------------------------------------------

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
    // The load takes effect when the frame ends, so the steps below still run in this scene.
    world().scenes().load(sceneToLoad);
    free_cursor(world());
    DestroyDialogueManager();
}
void Quit::DestroyDialogueManager() { destroy_dialogue_manager(world()); }

} // namespace cw
