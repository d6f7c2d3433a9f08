// The floating canvas: 2.5 % of the gap per frame, the camera's pitch in the target, the jump
// after a teleport (and none once disabled); the panel at the character when a conversation
// starts: the turn about the vertical axis, the offset in the character's axes, the mirror that
// stays, and the stops without a camera or a canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <glm/gtc/quaternion.hpp>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "game/dialogue/vr/dialogue_canvas.h"
#include "packages/conversation/conversation.h"
#include "packages/conversation/conversation_ui.h"
#include "packages/xr/xr.h"
#include "scene/assets.h"

namespace cw {
namespace {

constexpr double kDt = 1.0 / 72;

void expect_near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A rig (origin and teleport provider) holding the camera 1.3 m up, a canvas at the world origin
// and the controller that floats it.
struct FloatScene {
    World world{fixture::game_types()};
    LogCapture logs;
    GameObject* rig = world.create_object("XR Origin");
    GameObject* camera = world.create_object("Kamera", rig);
    GameObject* canvas = world.create_object("Canvas");
    TeleportationProvider* provider = nullptr;
    DialogueCanvasController* follow = nullptr;

    FloatScene() {
        log::set_stdout_enabled(false);
        rig->add_component<XROrigin>();
        provider = rig->add_component<TeleportationProvider>();
        camera->set_local_position({0, 1.3f, 0});
        canvas->add_component<Canvas>()->renderMode = CanvasRenderMode::WorldSpace;
        GameObject* o = world.create_object("Dialog Canvas Steuerung");
        o->set_active(false);
        follow = o->add_component<DialogueCanvasController>();
        follow->cameraTransform = camera;
        follow->dialogueCanvas = canvas->get_component<Canvas>();
        follow->teleportationProvider = provider;
        o->set_active(true);
    }
    ~FloatScene() { log::set_stdout_enabled(true); }
    glm::vec3 target() const { return camera->position() + camera->forward() * 5.0f + glm::vec3(0, 0.6f, 0); }
};

TEST(DialogueCanvasController, GlidesTwoAndAHalfPercentOfTheGapPerFrameWhateverTheFrameTime) {
    FloatScene s;
    const glm::vec3 target(0, 1.9f, 5);
    glm::vec3 expected(0);
    const double frame_times[] = {kDt, kDt, 0.5, kDt}; // a long frame closes no more of the gap
    for (double dt : frame_times) {
        s.world.step(dt);
        expected += (target - expected) * 0.025f;
        expect_near(s.canvas->position(), expected);
    }
    expect_near(s.follow->desiredPosition, target);
    // Turned only part of the way towards facing away from the camera.
    const glm::quat facing = glm::quatLookAtLH(glm::normalize(s.canvas->position() - s.camera->position()), glm::vec3(0, 1, 0));
    EXPECT_GT(std::abs(glm::dot(s.canvas->rotation(), facing)), std::abs(glm::dot(glm::quat(1, 0, 0, 0), facing)));
    EXPECT_LT(std::abs(glm::dot(s.canvas->rotation(), facing)), 0.999f);

    // Looking down lowers the target; a smoothSpeed beyond 1 is held at 1 (at the target at once).
    s.camera->set_local_euler_angles({30, 0, 0});
    s.follow->smoothSpeed = 4.0f;
    s.world.step(kDt);
    expect_near(s.canvas->position(), s.target());
    EXPECT_LT(s.canvas->position().y, 1.3f);
    expect_near(s.canvas->forward(), glm::normalize(s.canvas->position() - s.camera->position()));
    // A negative one leaves it where it is.
    s.follow->smoothSpeed = -1.0f;
    const glm::vec3 before = s.canvas->position();
    s.camera->set_local_euler_angles({0, 90, 0});
    s.world.step(kDt);
    expect_near(s.canvas->position(), before);
}

TEST(DialogueCanvasController, StandsAtItsTargetAtOnceAfterATeleportAndNotOnceDisabled) {
    FloatScene s;
    s.world.step(kDt);
    s.camera->set_local_euler_angles({0, 90, 0}); // looking along +x
    TeleportRequest r;
    r.destinationPosition = {10, 0, 20};
    ASSERT_TRUE(s.provider->QueueTeleportRequest(r));
    s.world.step(kDt);
    ASSERT_NEAR(s.rig->position().x, 10, 1e-4f);
    expect_near(s.canvas->position(), {15, 1.9f, 20});
    expect_near(s.canvas->forward(), glm::normalize(glm::vec3(5, 0.6f, 0))); // away from the camera, at once

    // Disabled, it hears no teleport (nor does it glide).
    s.follow->set_enabled(false);
    r.destinationPosition = {-10, 0, 0};
    ASSERT_TRUE(s.provider->QueueTeleportRequest(r));
    s.world.step(kDt);
    expect_near(s.canvas->position(), {15, 1.9f, 20});
    EXPECT_EQ(s.provider->endLocomotion.listener_count(), 0u);
}

// The canvas floats before the camera that renders: a rig's camera object without a live Camera
// (the headset rig beside a desktop player) gives way to the main camera; one with a Camera keeps
// it, whichever camera is main.
TEST(DialogueCanvasController, FollowsTheCameraThatRenders) {
    FloatScene s;
    GameObject* desktop = s.world.create_object("Desktop Kamera");
    desktop->set_tag("MainCamera");
    desktop->add_component<Camera>();
    desktop->set_position({10, 1.6f, 0});
    desktop->set_local_euler_angles({0, 90, 0}); // looking along +x
    s.follow->smoothSpeed = 1.0f;
    s.world.step(kDt);
    expect_near(s.follow->desiredPosition, glm::vec3(15, 2.2f, 0));
    expect_near(s.canvas->position(), glm::vec3(15, 2.2f, 0));

    s.camera->add_component<Camera>();
    s.world.step(kDt);
    expect_near(s.canvas->position(), s.target());
}

TEST(DialogueCanvasController, MissingReferencesAreALogLineAndNothingMoves) {
    World world{fixture::game_types()};
    LogCapture logs;
    log::set_stdout_enabled(false);
    GameObject* o = world.create_object("Ohne Kamera");
    o->add_component<DialogueCanvasController>();
    world.step(kDt);
    world.step(kDt);
    EXPECT_EQ(logs.count(LogLevel::warning), 1u);
    EXPECT_TRUE(logs.contains("cameraTransform"));
    log::set_stdout_enabled(true);
}

// A character that takes part in the conversation, the dialogue UI's panel under a canvas, and
// the main camera.
struct PanelScene {
    World world{fixture::game_types()};
    LogCapture logs;
    ConversationEngine& engine = world.service<ConversationEngine>();
    GameObject* canvas = world.create_object("Canvas");
    GameObject* holder = world.create_object("Halter", canvas); // the panel's parent, no canvas
    GameObject* panel = world.create_object("Panel", holder);
    GameObject* character = world.create_object("Figur");
    GameObject* camera = world.create_object("Main Camera");
    MoveDialoguePanel* move = nullptr;

    PanelScene() {
        log::set_stdout_enabled(false);
        canvas->add_component<Canvas>();
        canvas->set_local_scale({2, 2, 2});
        camera->set_tag("MainCamera");
        camera->add_component<Camera>();
        camera->set_position({3, 1.7f, 4});
        character->set_position({0, 0, 0});
        auto* ui = canvas->add_component<StandardDialogueUI>();
        ui->mainPanel = panel;
        engine.attach_manager(*ui, ui, 0);
        move = character->add_component<MoveDialoguePanel>();
        move->offset = {0, 2, 1};
        world.step(kDt);
    }
    ~PanelScene() { log::set_stdout_enabled(true); }
    void conversation_starts() { move->on_conversation_start(*camera); }
};

TEST(MoveDialoguePanel, TurnsTheCharacterFlatAndPutsTheMirroredCanvasAtItsOffset) {
    PanelScene s;
    s.conversation_starts();
    // Faces the camera's ground point (3, 0, 4): no pitch.
    expect_near(s.character->forward(), {0.6f, 0, 0.8f});
    expect_near(s.canvas->position(), s.character->rotation() * glm::vec3(0, 2, 1));
    expect_near(s.canvas->forward(), s.character->forward());
    EXPECT_EQ(s.canvas->local_scale(), glm::vec3(-2, 2, 2));

    // A second conversation keeps the mirror (it does not flip back).
    s.character->set_position({1, 0, 0});
    s.conversation_starts();
    EXPECT_EQ(s.canvas->local_scale(), glm::vec3(-2, 2, 2));
    expect_near(s.canvas->position(), glm::vec3(1, 0, 0) + s.character->rotation() * glm::vec3(0, 2, 1));

    // Neither turning nor mirroring when switched off.
    PanelScene plain;
    plain.move->lookAtCamera = false;
    plain.move->flip = false;
    plain.character->set_euler_angles({0, 180, 0});
    plain.conversation_starts();
    expect_near(plain.character->forward(), {0, 0, -1});
    EXPECT_EQ(plain.canvas->local_scale(), glm::vec3(2, 2, 2));
    expect_near(plain.canvas->position(), {0, 2, -1});
}

TEST(MoveDialoguePanel, HearsTheEnginesConversationStart) {
    PanelScene s;
    // A trigger on the character starts a conversation of a database in a temporary folder.
    const auto dir = std::filesystem::temp_directory_path() / ("cw_panel_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "dialogue");
    std::ofstream(dir / "dialogue/kurz.json") << R"({"actors": [{"name": "Figur"}], "conversations": [
        {"title": "Kurz", "speaker": "Figur", "entries": [{"id": 1, "text": "Hallo"}]}]})";
    s.world.assets().set_root(dir);
    ASSERT_TRUE(s.engine.load_database("dialogue/kurz"));
    ASSERT_TRUE(s.engine.start_conversation("Kurz", s.camera, s.character));
    expect_near(s.character->forward(), {0.6f, 0, 0.8f});
    EXPECT_EQ(s.canvas->local_scale().x, -2);
    std::filesystem::remove_all(dir);
}

// A trigger that starts the conversation in its own enable step, on the character that is being
// activated: the panel mover hears the start whether it comes before or after the trigger on the
// object, once the activation has enabled it too.
TEST(MoveDialoguePanel, HearsAStartDuringItsOwnActivationInEitherOrder) {
    const auto dir = std::filesystem::temp_directory_path() / ("cw_panel_order_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "dialogue");
    std::ofstream(dir / "dialogue/kurz.json") << R"({"actors": [{"name": "Figur"}], "conversations": [
        {"title": "Kurz", "speaker": "Figur", "entries": [{"id": 1, "text": "Hallo"}]}]})";
    for (bool mover_first : {false, true}) {
        SCOPED_TRACE(mover_first ? "mover first" : "trigger first");
        PanelScene s;
        s.world.assets().set_root(dir);
        ASSERT_TRUE(s.engine.load_database("dialogue/kurz"));
        GameObject* figure = s.world.create_object("Lena");
        figure->set_active(false);
        MoveDialoguePanel* move = nullptr;
        auto add_mover = [&] { move = figure->add_component<MoveDialoguePanel>(); };
        if (mover_first) add_mover();
        auto* trigger = figure->add_component<DialogueSystemTrigger>();
        trigger->conversation = "Kurz";
        trigger->actor = s.camera;
        trigger->trigger = DialogueTriggerEvent::OnEnable;
        if (!mover_first) add_mover();
        figure->set_active(true);
        ASSERT_TRUE(s.engine.is_conversation_active());
        EXPECT_EQ(s.engine.current_controller()->conversant(), figure);
        expect_near(figure->forward(), {0.6f, 0, 0.8f});
        EXPECT_EQ(s.canvas->local_scale().x, -2) << "the panel moved to the character once, mirrored";
        // The next activation of an idle character starts nothing twice.
        s.engine.stop_all_conversations();
        figure->set_active(false);
        s.canvas->set_local_scale({2, 2, 2});
        move->set_enabled(false);
        figure->set_active(true);
        EXPECT_EQ(s.canvas->local_scale().x, 2) << "a mover that stays disabled hears nothing";
    }
    std::filesystem::remove_all(dir);
}

TEST(MoveDialoguePanel, StopsWithoutCameraPanelOrCanvasKeepingWhatWasDone) {
    {
        PanelScene s;
        s.camera->set_tag("Untagged");
        s.conversation_starts();
        expect_near(s.character->forward(), {0, 0, 1}); // not turned
        EXPECT_EQ(s.canvas->local_scale().x, 2);
        EXPECT_TRUE(s.logs.contains("keine Hauptkamera"));
    }
    {
        // The panel outside any canvas: the character is turned, the canvas stays.
        PanelScene s;
        s.panel->set_parent(nullptr);
        s.conversation_starts();
        expect_near(s.character->forward(), {0.6f, 0, 0.8f});
        EXPECT_EQ(s.canvas->local_scale().x, 2);
        expect_near(s.canvas->position(), {0, 0, 0});
        EXPECT_TRUE(s.logs.contains("in keinem Canvas"));
    }
    {
        // No dialogue UI at all.
        PanelScene s;
        s.engine.detach_manager(*s.canvas->get_component<StandardDialogueUI>());
        s.conversation_starts();
        expect_near(s.character->forward(), {0.6f, 0, 0.8f});
        expect_near(s.canvas->position(), {0, 0, 0});
    }
}

} // namespace
} // namespace cw
