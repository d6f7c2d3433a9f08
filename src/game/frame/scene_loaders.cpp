#include "game/frame/scene_loaders.h"

#include "core/log.h"
#include "core/settings.h"
#include "core/world.h"
#include "engine/physics/collision.h"
#include "game/shared/scene_names.h"
#include "scene/scene_manager.h"

namespace cw {
namespace {

void warn_missing(const Component& c, const char* field) {
    log::warning(c.type_name() + " on " + c.game_object().path() + " has no " + field);
}

} // namespace

// The access-code gate ---------------------------------------------------------------------------

bool access_code_matches(std::string_view typed, std::string_view code) { return typed == code; }

void check_access_code(World& world, InputField& field) {
    // A settings file that exists but cannot be read locks the gate: no code opens it.
    if (!world.settings().gate_locked() && access_code_matches(field.text, world.settings().access_code()))
        world.scenes().load(scene_names::kMainMenu);
    else
        field.show_message(kWrongAccessCodeMessage);
}

void LoadOnEnter::on_update() {
    if (!world().input().key_down(Key::return_)) return;
    if (InputField* field = inputText.get())
        check_access_code(world(), *field);
    else
        warn_missing(*this, "inputText");
}

void LoadMainMenuPW::HauptmenuLoader() {
    if (InputField* field = inputText.get())
        check_access_code(world(), *field);
    else
        warn_missing(*this, "inputText");
}

void LoadKeyboardLayout::KeyBoardLoader() {
    // Each object is its own step: a missing one is reported and the others still change.
    if (keyboardLayout)
        keyboardLayout->set_active(true);
    else
        warn_missing(*this, "keyboardLayout");
    if (objectsCanvas)
        objectsCanvas->set_active(false);
    else
        warn_missing(*this, "objectsCanvas");
    if (klichmichPfeil)
        klichmichPfeil->set_active(false);
    else
        warn_missing(*this, "klichmichPfeil");
}

// On-screen button loaders ---------------------------------------------------------------------

void LoadGegenwartMall::MallSceneLoader() { world().scenes().load(scene_names::kMallToday); }
void LoadIstzustand::IstzustandLoader() { world().scenes().load(scene_names::kLoading); }
void LoadSmartCity::SmartCityLoader() { world().scenes().load(scene_names::kLoadingSC); }

// Controller-button loaders --------------------------------------------------------------------

void LoadMainMenu::Primary(const CallbackContext&) { world().scenes().load(scene_names::kDistrictToday); }
void LoadMainMenu::Secondary(const CallbackContext&) { world().scenes().load(scene_names::kDistrictTomorrow); }

void LoadMallScene::Primary(const CallbackContext&) { world().scenes().load(scene_names::kMallToday); }
void LoadMallScene::Secondary(const CallbackContext&) { world().scenes().load(scene_names::kMallTomorrow); }

void LoadSceneWithName::Primary(const CallbackContext&) { world().scenes().load(scene_names::kSuperBlockIntro); }

void LoadSmartLiving::Primary(const CallbackContext&) { world().scenes().load(scene_names::kSuperblockIntro); }

void LoadSceneMaßnahmen::Trigger(const CallbackContext&) { world().scenes().load(scene_names::kSuperblockMeasures); }

void LoadTwoScenesByName::Primary(const CallbackContext&) { world().scenes().load(firstScene); }
void LoadTwoScenesByName::Secondary(const CallbackContext&) { world().scenes().load(secondScene); }

// Keys and contacts ----------------------------------------------------------------------------

void LoadSceneOnCollision::on_collision_enter(const Collision&) { world().scenes().load(sceneName); }

void BackButtonSceneLoad::on_update() {
    if (world().input().key_down(tastenCode)) world().scenes().load(szenenName);
}

void LoadKeyOnCertainPress::on_update() {
    if (world().input().key_down(toggleKey)) world().scenes().load(sceneToLoad);
}

void LoadSceneOnKeyPress::on_update() {
    if (world().input().key_down(Key::alpha5)) world().scenes().load(sceneToLoad);
}

} // namespace cw
