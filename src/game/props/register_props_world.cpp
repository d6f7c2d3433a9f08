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

// Called first by register_props. Most members use `field`; three use `field_with`, which takes an
// explicit reader and printer: the clip of AudioPlayer, and the minutes and hour of the clock,
// whose readers carry the bounds -1 to 59 and -1 to 23. Several listed members are results rather
// than settings, because the component overwrites them when it starts or is triggered; the notes
// below say which.
void register_props_world(TypeRegistry& registry) {
    // Parcels, drone and cargo bikes.
    registry.component<DroneWaypoint>("DroneWaypoint")
        .field(CW_MEMBER(DroneWaypoint, waypoints))
        .field(CW_MEMBER(DroneWaypoint, current))
        .field(CW_MEMBER(DroneWaypoint, speed))
        .field(CW_MEMBER(DroneWaypoint, WPradius));
    registry.component<PackageFall>("PackageFall").field(CW_MEMBER(PackageFall, package));
    // `package` is the input. `rb` is written when something enters the volume, and LetPackageFall
    // does not read it back.
    registry.component<LetPackageFall>("LetPackageFall")
        .field(CW_MEMBER(LetPackageFall, package))
        .field(CW_MEMBER(LetPackageFall, rb));
    // `t` needs no range check on reading, since approach clamps it to 0..1 at each physics step.
    registry.component<MoveToPackage>("MoveToPackage")
        .field(CW_MEMBER(MoveToPackage, target))
        .field(CW_MEMBER(MoveToPackage, t));
    registry.component<PakageArrow>("PakageArrow").field(CW_MEMBER(PakageArrow, arrow));
    // on_start resets the flag to false, so a stored true does not outlast the start.
    registry.component<PaketAbgabeBool>("PaketAbgabeBool").field(CW_MEMBER(PaketAbgabeBool, paketAbgegeben));
    // Only `paket` is a real input: on_start looks `MyScript` up on its own object and rebuilds
    // `paketRender` from the parcel.
    registry.component<PaketStationChecker>("PaketStationChecker")
        .field(CW_MEMBER(PaketStationChecker, paket))
        .field(CW_MEMBER(PaketStationChecker, MyScript))
        .field(CW_MEMBER(PaketStationChecker, paketRender));
    // The 10 s display time is a constant in the Pizzatime routine and cannot be set through the
    // registry.
    registry.component<PizzaDetector>("PizzaDetector").field(CW_MEMBER(PizzaDetector, pizzaObject));
    // Has no members to list; the ranges for hue and value are fixed in its on_start.
    registry.component<CargoBikeRandomColor>("CargoBikeRandomColor");
    // `cargoBikeLadung` is the input. `index` and `ladung` are overwritten by the draw in
    // on_start, unless the list is empty.
    registry.component<RandomLadungCargo>("RandomLadungCargo")
        .field(CW_MEMBER(RandomLadungCargo, cargoBikeLadung))
        .field(CW_MEMBER(RandomLadungCargo, ladung))
        .field(CW_MEMBER(RandomLadungCargo, index));

    // Sound, video and animation triggers.
    registry.component<ActivateAlarm>("ActivateAlarm").field(CW_MEMBER(ActivateAlarm, alarmTrigger));
    // The two object references are tested separately when the player enters or leaves, so setting
    // just one of them works.
    registry.component<EnableStadtplanerSound>("EnableStadtplanerSound")
        .field(CW_MEMBER(EnableStadtplanerSound, soundObjectEnabler))
        .field(CW_MEMBER(EnableStadtplanerSound, enableSPCanvasText))
        .field(CW_MEMBER(EnableStadtplanerSound, audioSP));
    // `audioSP` is replaced in on_start by the source on the component's own object;
    // `enableSPCanvasText` has to be set from outside, as the component does not look it up.
    registry.component<StadtplanerSoundEnabler>("StadtplanerSoundEnabler")
        .field(CW_MEMBER(StadtplanerSoundEnabler, audioSP))
        .field(CW_MEMBER(StadtplanerSoundEnabler, enableSPCanvasText));
    // Both members are looked up on the component's own object in on_start, so stored values are
    // replaced.
    registry.component<PlayTramSoundOnTrigger>("PlayTramSoundOnTrigger")
        .field(CW_MEMBER(PlayTramSoundOnTrigger, tramColl))
        .field(CW_MEMBER(PlayTramSoundOnTrigger, sounddata));
    // `playCheck` decides what the first press of P does: false plays, true pauses. `vPlayer` is
    // looked up in on_start.
    registry.component<PlayVideo>("PlayVideo")
        .field(CW_MEMBER(PlayVideo, vPlayer))
        .field(CW_MEMBER(PlayVideo, playCheck));
    // The clip reads as its file name under assets/, like an audio source's.
    registry.component<AudioPlayer>("AudioPlayer")
        .field_with(CW_MEMBER(AudioPlayer, audioClip), read_audio_clip, print_audio_clip)
        .field(CW_MEMBER(AudioPlayer, audioSource));
    // ToggleRadio is listed as an operation besides being called by the component's own E key.
    registry.component<RadioController>("RadioController")
        .field(CW_MEMBER(RadioController, audioSource))
        .field(CW_MEMBER(RadioController, isPlaying))
        .operation(CW_MEMBER(RadioController, ToggleRadio));
    // The animator is looked up on the component's own object in on_start, whatever was stored.
    registry.component<animationOnKeyinput>("animationOnKeyinput")
        .field(CW_MEMBER(animationOnKeyinput, m_Animator));
    // `ColliderGoal` is the tag to react to, and `anzahlVergehen` counts on from its stored value.
    // The private flag `count_reported_` is not listed, so it starts out false with each new
    // component.
    registry.component<LeaveStreetSound>("LeaveStreetSound")
        .field(CW_MEMBER(LeaveStreetSound, sounddata))
        .field(CW_MEMBER(LeaveStreetSound, ColliderGoal))
        .field(CW_MEMBER(LeaveStreetSound, anzahlVergehen));
    // `vrCameraCollider` must be set from outside: on_start warns when it is missing but does not
    // search for it. `sounddata` is looked up there.
    registry.component<PlaySound>("PlaySound")
        .field(CW_MEMBER(PlaySound, sounddata))
        .field(CW_MEMBER(PlaySound, vrCameraCollider));

    // Motion and small world behaviours.
    registry.component<ColliderObjectDetector>("ColliderObjectDetector");
    registry.component<DisableRobotErrorcode>("DisableRobotErrorcode")
        .field(CW_MEMBER(DisableRobotErrorcode, robotSoundObject));
    registry.component<InteractionObjectBlink>("InteractionObjectBlink")
        .field(CW_MEMBER(InteractionObjectBlink, startColor))
        .field(CW_MEMBER(InteractionObjectBlink, endColor))
        .field(CW_MEMBER(InteractionObjectBlink, speed))
        .field(CW_MEMBER(InteractionObjectBlink, ren));
    registry.component<RotateSkybox>("RotateSkybox").field(CW_MEMBER(RotateSkybox, speed));
    registry.component<WheelRotate>("WheelRotate").field(CW_MEMBER(WheelRotate, wheel));
    // Registered by name alone, without members.
    registry.component<GlobalSmoothRotation>("GlobalSmoothRotation");
    registry.component<LookAtCamera>("LookAtCamera")
        .field(CW_MEMBER(LookAtCamera, lookAtCamera))
        .field(CW_MEMBER(LookAtCamera, lookOnlyOnAwake));
    // A time of day, or -1 for the local one.
    registry.component<props::Clock>("Clock")
        .field_with(CW_MEMBER(props::Clock, minutes), read_int_between<-1, 59>, print_int)
        .field_with(CW_MEMBER(props::Clock, hour), read_int_between<-1, 23>, print_int)
        .field(CW_MEMBER(props::Clock, clockSpeed))
        .field(CW_MEMBER(props::Clock, seconds))
        .field(CW_MEMBER(props::Clock, msecs))
        .field(CW_MEMBER(props::Clock, pointerSeconds))
        .field(CW_MEMBER(props::Clock, pointerMinutes))
        .field(CW_MEMBER(props::Clock, pointerHours));
    // Unlike the clock above, all three members use the plain `field`, so no bounds are given
    // here.
    registry.component<DatumPruefung>("DatumPruefung")
        .field(CW_MEMBER(DatumPruefung, zielGameObject))
        .field(CW_MEMBER(DatumPruefung, zielTag))
        .field(CW_MEMBER(DatumPruefung, zielMonat));
    registry.component<CameraMover>("CameraMover")
        .field(CW_MEMBER(CameraMover, speedX))
        .field(CW_MEMBER(CameraMover, speedY));
    registry.component<CircleMovement>("CircleMovement")
        .field(CW_MEMBER(CircleMovement, frequency))
        .field(CW_MEMBER(CircleMovement, amplitude))
        .field(CW_MEMBER(CircleMovement, nullPosition));
    // Lists the same member names as CircleMovement, but each type has its own list; a member
    // added to one does not appear for the other.
    registry.component<SineMovement>("SineMovement")
        .field(CW_MEMBER(SineMovement, frequency))
        .field(CW_MEMBER(SineMovement, amplitude))
        .field(CW_MEMBER(SineMovement, nullPosition));
    registry.component<CounterGravity>("CounterGravity")
        .field(CW_MEMBER(CounterGravity, antigravityForce))
        .field(CW_MEMBER(CounterGravity, rb));
    registry.component<MoveHover>("MoveHover")
        .field(CW_MEMBER(MoveHover, horizontalSpeed))
        .field(CW_MEMBER(MoveHover, verticalSpeed))
        .field(CW_MEMBER(MoveHover, amplitude))
        .field(CW_MEMBER(MoveHover, tempPosition));
    registry.component<ZulaufSpawner>("ZulaufSpawner")
        .field(CW_MEMBER(ZulaufSpawner, AITrafficRoutes))
        .field(CW_MEMBER(ZulaufSpawner, zulaufer))
        .field(CW_MEMBER(ZulaufSpawner, random));
    registry.component<SlenderTrigger>("SlenderTrigger").field(CW_MEMBER(SlenderTrigger, slenderModel));
    // `startPosition` and `rectTransform` are listed next to the two tuning values `wobbleSpeed`
    // and `wobbleAmount`.
    registry.component<WobbleEffect>("WobbleEffect")
        .field(CW_MEMBER(WobbleEffect, wobbleSpeed))
        .field(CW_MEMBER(WobbleEffect, wobbleAmount))
        .field(CW_MEMBER(WobbleEffect, rectTransform))
        .field(CW_MEMBER(WobbleEffect, startPosition));
}

} // namespace cw
