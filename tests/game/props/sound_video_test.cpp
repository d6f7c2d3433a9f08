// Sound, video and animation triggers: the video keys in one frame, the radio silenced on its first
// frame, the planner's volume and voice key, the referenced collider only, the counted street
// warning, the held waving key and the added sound source.
#include <gtest/gtest.h>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/media/audio.h"
#include "engine/media/video.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "game/props/sound_and_video.h"

namespace cw {
namespace {

// Plays key presses and trigger events to the sound, video and animation components and checks the
// play state they leave behind. Keys go through the world's input queue and take effect in stepped
// frames, while trigger events are handed straight to a component through Hooks, with no physics
// overlap involved. The fixture supplies sources with a hand-set clip length and tagged colliders,
// and the tests run a first frame before they send keys or triggers.
struct SoundTest : ::testing::Test {
    SoundTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;
    // A quarter second is exact in binary, so the video times below add up without rounding.
    void frame() { world.step(0.25); }
    // Keys go down in the next frame and come up in the one after.
    void press(std::initializer_list<Key> keys) {
        // The whole press lasts two frames, or 0.5 s, so whatever it starts has already run on for
        // the release frame when the test looks.
        for (Key k : keys) world.input().queue_key(k, true);
        frame();
        for (Key k : keys) world.input().queue_key(k, false);
        frame();
    }
    // The default of 30 s outlasts the few frames a test runs, so a source that is not playing was
    // stopped or never started, not finished.
    AudioSource* source_on(GameObject* o, double length = 30) {
        auto* s = o->add_component<AudioSource>();
        s->clip = AudioClip{"sounds/test.wav", length, true};
        return s;
    }
    // Position and size stay at their defaults because the tests pass this collider to the hooks
    // themselves; only its identity and tag count.
    Collider* body(const char* name, const char* tag) {
        GameObject* o = world.create_object(name);
        o->set_tag(tag);
        return o->add_component<SphereCollider>();
    }
};

TEST_F(SoundTest, PlayVideoTogglesOnPRewindsOnIAndIgnoresIInAFrameWithP) {
    GameObject* screen = world.create_object("Leinwand");
    auto* video = screen->add_component<VideoPlayer>();
    auto* keys = screen->add_component<PlayVideo>();
    frame();
    press({Key::p});
    EXPECT_TRUE(video->is_playing());
    EXPECT_TRUE(keys->playCheck);
    press({Key::i});
    // The rewind to 0 happens in the press frame and the release frame adds 0.25.
    EXPECT_DOUBLE_EQ(video->time(), 0.25); // rewound in the frame of the press
    press({Key::p, Key::i});
    EXPECT_FALSE(video->is_playing());
    // The video still advances from 0.25 to 0.5 in the press frame before P pauses it, and the
    // release frame adds nothing. A rewind would have lost that time.
    EXPECT_DOUBLE_EQ(video->time(), 0.5); // paused, not rewound
    press({Key::p, Key::i});
    EXPECT_TRUE(video->is_playing());
    EXPECT_DOUBLE_EQ(video->time(), 0.75); // on again from 0.5
}

TEST_F(SoundTest, TheRadioIsSilencedOnItsFirstFrameAndEStartsAndStopsIt) {
    GameObject* radio = world.create_object("Radio");
    AudioSource* source = source_on(radio);
    source->set_playing(true); // authored to play at once
    auto* controller = radio->add_component<RadioController>();
    // Adding the controller changes nothing yet; the silence comes with the frame that follows.
    EXPECT_TRUE(source->is_playing());
    frame();
    EXPECT_FALSE(source->is_playing());
    EXPECT_FALSE(controller->isPlaying);
    press({Key::e});
    EXPECT_TRUE(source->is_playing());
    EXPECT_TRUE(controller->isPlaying);
    press({Key::e});
    EXPECT_FALSE(source->is_playing());
}

TEST_F(SoundTest, ThePlannerVoiceKeyWorksOnlyWhileThePlayerStandsInTheVolume) {
    GameObject* zone = world.create_object("Stadtplaner Zone");
    auto* zone_collider = zone->add_component<BoxCollider>();
    auto* volume = zone->add_component<EnableStadtplanerSound>();
    GameObject* voice = world.create_object("Stimme");
    AudioSource* speech = source_on(voice);
    auto* key = voice->add_component<StadtplanerSoundEnabler>();
    GameObject* hint = world.create_object("Hinweis");
    volume->soundObjectEnabler = voice;
    volume->enableSPCanvasText = hint;
    key->enableSPCanvasText = hint;
    // The voice object carries the key component, so while it is inactive E reaches nobody. The
    // volume opens the key by activating that object.
    voice->set_active(false);
    hint->set_active(false);
    frame();

    press({Key::e});
    EXPECT_FALSE(speech->is_playing());
    Collider* player = body("Spieler", "Player");
    Collider* car = body("Auto", "Car");
    // The car's collider goes through the same hook as the player's, so the tag alone makes the
    // difference.
    Hooks::trigger_enter(*volume, *car);
    EXPECT_FALSE(hint->active_self());
    Hooks::trigger_enter(*volume, *player);
    EXPECT_TRUE(voice->active_self());
    EXPECT_TRUE(hint->active_self());
    press({Key::e});
    EXPECT_TRUE(speech->is_playing());
    // Volume and key component share the hint object: entering shows it and the key press hides it
    // again.
    EXPECT_FALSE(hint->active_self());
    Hooks::trigger_exit(*volume, *player);
    EXPECT_FALSE(voice->active_self());
    (void)zone_collider;
}

TEST_F(SoundTest, TriggerSoundsAnswerOnlyTheirColliderOrTag) {
    Collider* head = body("Kopf", "Player");
    Collider* hand = body("Hand", "Player");
    Collider* tram = body("Tram", "TramSound");

    GameObject* warn = world.create_object("Warnung");
    AudioSource* warn_sound = source_on(warn);
    auto* play_sound = warn->add_component<PlaySound>();
    // Head and hand both have the tag "Player", so only a comparison with this reference can tell
    // them apart.
    play_sound->vrCameraCollider = head;
    GameObject* street = world.create_object("Strassenrand");
    AudioSource* street_sound = source_on(street);
    auto* leave = street->add_component<LeaveStreetSound>();
    GameObject* stop = world.create_object("Haltestelle");
    AudioSource* tram_sound = source_on(stop);
    auto* tram_zone = stop->add_component<PlayTramSoundOnTrigger>();
    frame();

    Hooks::trigger_enter(*play_sound, *hand); // same tag, other collider
    EXPECT_FALSE(warn_sound->is_playing());
    Hooks::trigger_enter(*play_sound, *head);
    EXPECT_TRUE(warn_sound->is_playing());

    Hooks::trigger_enter(*leave, *tram);
    EXPECT_EQ(leave->anzahlVergehen, 0);
    Hooks::trigger_enter(*leave, *hand);
    Hooks::trigger_exit(*leave, *hand);
    Hooks::trigger_enter(*leave, *head);
    // The tram leaves the count at 0, the hand's entry makes it 1, its exit adds nothing and the
    // head's entry makes it 2.
    EXPECT_EQ(leave->anzahlVergehen, 2);
    EXPECT_TRUE(street_sound->is_playing());

    Hooks::trigger_enter(*tram_zone, *head);
    EXPECT_FALSE(tram_sound->is_playing());
    Hooks::trigger_enter(*tram_zone, *tram);
    EXPECT_TRUE(tram_sound->is_playing());
}

TEST_F(SoundTest, TheHeldKeyAsksForTheWaveEveryFrameWithoutRestartingIt) {
    GameObject* planner = world.create_object("Stadtplaner");
    auto* animator = planner->add_component<Animator>();
    animator->state = "Idle";
    // The requested state has to be listed here, as the test also expects no warnings.
    animator->states = {"Idle", "WavingCityPlanner"};
    planner->add_component<animationOnKeyinput>();
    frame();
    // No key-up is queued, so E stays held through all four frames.
    world.input().queue_key(Key::e, true);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(animator->current_state(), "WavingCityPlanner");
    // Four frames of asking give one change, from "Idle" to the wave; restarting would count more.
    EXPECT_EQ(animator->state_changes(), 1u);
    EXPECT_EQ(logs.count(LogLevel::warning), 0u);
}

TEST_F(SoundTest, AudioPlayerAddsASourceWithItsClipAndPlaysItOnH) {
    GameObject* box = world.create_object("Lautsprecher");
    auto* player = box->add_component<AudioPlayer>();
    player->audioClip = AudioClip{"sounds/props2/hinweis.wav", 0, false};
    frame();
    AudioSource* source = box->get_component<AudioSource>();
    // An assertion that ends the test, since the pointer is dereferenced right after.
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clip.name, "sounds/props2/hinweis.wav");
    source->clip.length = 5; // whatever the file, the play state is what matters here
    press({Key::h});
    EXPECT_TRUE(source->is_playing());
}

} // namespace
} // namespace cw
