// Registers the parcel, sound-and-video and motion props (the engine registers the video player
// and audio source they drive).
#include "engine/media/audio.h"
#include "engine/media/video.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "engine/render/rendering.h"
#include "game/props/motion.h"
#include "game/props/parcels.h"
#include "game/props/sound_and_video.h"
#include "scene/reflect_checks.h"

namespace cw {

void register_props_world(TypeRegistry& registry) {
    // Parcels, drone and cargo bikes.
    registry.component<DroneWaypoint>("DroneWaypoint")
        .field("waypoints", &DroneWaypoint::waypoints)
        .field("current", &DroneWaypoint::current)
        .field("speed", &DroneWaypoint::speed)
        .field("WPradius", &DroneWaypoint::WPradius);
    registry.component<PackageFall>("PackageFall").field("package", &PackageFall::package);
    registry.component<LetPackageFall>("LetPackageFall")
        .field("package", &LetPackageFall::package)
        .field("rb", &LetPackageFall::rb);
    registry.component<MoveToPackage>("MoveToPackage")
        .field("target", &MoveToPackage::target)
        .field("t", &MoveToPackage::t);
    registry.component<PakageArrow>("PakageArrow").field("arrow", &PakageArrow::arrow);
    registry.component<PaketAbgabeBool>("PaketAbgabeBool").field("paketAbgegeben", &PaketAbgabeBool::paketAbgegeben);
    registry.component<PaketStationChecker>("PaketStationChecker")
        .field("paket", &PaketStationChecker::paket)
        .field("MyScript", &PaketStationChecker::MyScript)
        .field("paketRender", &PaketStationChecker::paketRender);
    registry.component<PizzaDetector>("PizzaDetector").field("pizzaObject", &PizzaDetector::pizzaObject);
    registry.component<CargoBikeRandomColor>("CargoBikeRandomColor");
    registry.component<RandomLadungCargo>("RandomLadungCargo")
        .field("cargoBikeLadung", &RandomLadungCargo::cargoBikeLadung)
        .field("ladung", &RandomLadungCargo::ladung)
        .field("index", &RandomLadungCargo::index);

    // Sound, video and animation triggers.
    registry.component<ActivateAlarm>("ActivateAlarm").field("alarmTrigger", &ActivateAlarm::alarmTrigger);
    registry.component<EnableStadtplanerSound>("EnableStadtplanerSound")
        .field("soundObjectEnabler", &EnableStadtplanerSound::soundObjectEnabler)
        .field("enableSPCanvasText", &EnableStadtplanerSound::enableSPCanvasText)
        .field("audioSP", &EnableStadtplanerSound::audioSP);
    registry.component<StadtplanerSoundEnabler>("StadtplanerSoundEnabler")
        .field("audioSP", &StadtplanerSoundEnabler::audioSP)
        .field("enableSPCanvasText", &StadtplanerSoundEnabler::enableSPCanvasText);
    registry.component<PlayTramSoundOnTrigger>("PlayTramSoundOnTrigger")
        .field("tramColl", &PlayTramSoundOnTrigger::tramColl)
        .field("sounddata", &PlayTramSoundOnTrigger::sounddata);
    registry.component<PlayVideo>("PlayVideo")
        .field("vPlayer", &PlayVideo::vPlayer)
        .field("playCheck", &PlayVideo::playCheck);
    // The clip reads as its file name under assets/, like an audio source's.
    registry.component<AudioPlayer>("AudioPlayer")
        .field_with("audioClip", &AudioPlayer::audioClip, read_audio_clip, print_audio_clip)
        .field("audioSource", &AudioPlayer::audioSource);
    registry.component<RadioController>("RadioController")
        .field("audioSource", &RadioController::audioSource)
        .field("isPlaying", &RadioController::isPlaying)
        .operation("ToggleRadio", &RadioController::ToggleRadio);
    registry.component<animationOnKeyinput>("animationOnKeyinput").field("m_Animator", &animationOnKeyinput::m_Animator);
    registry.component<LeaveStreetSound>("LeaveStreetSound")
        .field("sounddata", &LeaveStreetSound::sounddata)
        .field("ColliderGoal", &LeaveStreetSound::ColliderGoal)
        .field("anzahlVergehen", &LeaveStreetSound::anzahlVergehen);
    registry.component<PlaySound>("PlaySound")
        .field("sounddata", &PlaySound::sounddata)
        .field("vrCameraCollider", &PlaySound::vrCameraCollider);

    // Motion and small world behaviours.
    registry.component<ColliderObjectDetector>("ColliderObjectDetector");
    registry.component<DisableRobotErrorcode>("DisableRobotErrorcode")
        .field("robotSoundObject", &DisableRobotErrorcode::robotSoundObject);
    registry.component<InteractionObjectBlink>("InteractionObjectBlink")
        .field("startColor", &InteractionObjectBlink::startColor)
        .field("endColor", &InteractionObjectBlink::endColor)
        .field("speed", &InteractionObjectBlink::speed)
        .field("ren", &InteractionObjectBlink::ren);
    registry.component<RotateSkybox>("RotateSkybox").field("speed", &RotateSkybox::speed);
    registry.component<WheelRotate>("WheelRotate").field("wheel", &WheelRotate::wheel);
    registry.component<GlobalSmoothRotation>("GlobalSmoothRotation");
    registry.component<LookAtCamera>("LookAtCamera")
        .field("lookAtCamera", &LookAtCamera::lookAtCamera)
        .field("lookOnlyOnAwake", &LookAtCamera::lookOnlyOnAwake);
    // A time of day, or -1 for the local one.
    registry.component<props::Clock>("Clock")
        .field_with("minutes", &props::Clock::minutes, read_int_between<-1, 59>, print_int)
        .field_with("hour", &props::Clock::hour, read_int_between<-1, 23>, print_int)
        .field("clockSpeed", &props::Clock::clockSpeed)
        .field("seconds", &props::Clock::seconds)
        .field("msecs", &props::Clock::msecs)
        .field("pointerSeconds", &props::Clock::pointerSeconds)
        .field("pointerMinutes", &props::Clock::pointerMinutes)
        .field("pointerHours", &props::Clock::pointerHours);
    registry.component<DatumPruefung>("DatumPruefung")
        .field("zielGameObject", &DatumPruefung::zielGameObject)
        .field("zielTag", &DatumPruefung::zielTag)
        .field("zielMonat", &DatumPruefung::zielMonat);
    registry.component<CameraMover>("CameraMover")
        .field("speedX", &CameraMover::speedX)
        .field("speedY", &CameraMover::speedY);
    registry.component<CircleMovement>("CircleMovement")
        .field("frequency", &CircleMovement::frequency)
        .field("amplitude", &CircleMovement::amplitude)
        .field("nullPosition", &CircleMovement::nullPosition);
    registry.component<SineMovement>("SineMovement")
        .field("frequency", &SineMovement::frequency)
        .field("amplitude", &SineMovement::amplitude)
        .field("nullPosition", &SineMovement::nullPosition);
    registry.component<CounterGravity>("CounterGravity")
        .field("antigravityForce", &CounterGravity::antigravityForce)
        .field("rb", &CounterGravity::rb);
    registry.component<MoveHover>("MoveHover")
        .field("horizontalSpeed", &MoveHover::horizontalSpeed)
        .field("verticalSpeed", &MoveHover::verticalSpeed)
        .field("amplitude", &MoveHover::amplitude)
        .field("tempPosition", &MoveHover::tempPosition);
    registry.component<ZulaufSpawner>("ZulaufSpawner")
        .field("AITrafficRoutes", &ZulaufSpawner::AITrafficRoutes)
        .field("zulaufer", &ZulaufSpawner::zulaufer)
        .field("random", &ZulaufSpawner::random);
    registry.component<SlenderTrigger>("SlenderTrigger").field("slenderModel", &SlenderTrigger::slenderModel);
    registry.component<WobbleEffect>("WobbleEffect")
        .field("wobbleSpeed", &WobbleEffect::wobbleSpeed)
        .field("wobbleAmount", &WobbleEffect::wobbleAmount)
        .field("rectTransform", &WobbleEffect::rectTransform)
        .field("startPosition", &WobbleEffect::startPosition);
}

} // namespace cw
