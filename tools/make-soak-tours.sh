#!/usr/bin/env bash
# Writes the soak tours tours/soak-istzustand.txt and tours/soak-smartcity.txt: one simulated
# hour of each district, written out minute by minute (scripts have no loops). Every minute is
# exactly 4320 frames (60 s at 72 frames a second) and ends with the same state: the player on
# the walking rig away from every zone, no conversation running. Each minute ends with
# `print stats` and `print memory`, which tools/soak compares. Reruns write the same bytes.
#   tools/make-soak-tours.sh [MINUTES]     default 60
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
per_minute=4320

# One minute's commands go through `emit`, which counts the frames they advance so that the
# minute can be filled up to exactly 4320 frames.
used=0
emit() { printf '%s\n' "$1"; }
frames() { emit "frames $1"; used=$((used + $1)); }
button() { # press, one frame, release, one frame
    emit "press $1"; frames 1; emit "release $1"; frames 1
}
key() { # a key down for one frame, then up for one frame
    emit "key down $1"; frames 1; emit "key up $1"; frames 1
}
fill_minute() {
    local m=$1
    if [ "$used" -gt "$per_minute" ]; then echo "minute $m uses $used frames" >&2; exit 1; fi
    frames $((per_minute - used))
    emit "print stats"
    emit "print memory"
    emit "# end of minute $m"
    used=0
}

istzustand() {
    cat <<'EOF'
# Soak of the present-day district: one simulated hour (259200 frames at 72 a second) with the
# traffic and the pedestrians running by themselves. Every minute the player steps into the
# counting zone, takes the counting rig, starts the countdown, counts cars, restarts the countdown
# from the counting desk, returns to the walking rig (which resets the countdown), takes the
# wheelchair and leaves it, flips the street lamps and walks through the revolving door.
# Written by tools/make-soak-tours.sh; checked by tools/soak (see docs/soak.md).
# Run: citywalk --headless --scene IstZustand --script tours/soak-istzustand.txt
print stats
print memory
EOF
    for ((m = 1; m <= minutes; ++m)); do
        emit "# minute $m"
        # The start position places the rig after one second of the first minute.
        frames 80
        emit 'place "/XR Origin" 478 0 247'
        frames 3
        button RightPrimary    # onto the counting rig
        button RightPrimary    # the countdown starts
        for _ in 1 2 3; do button RightTrigger; done
        button RightGrip       # one car taken back
        frames 720
        emit 'call "/Zaehl Rig/Zaehlpult" CounterActivateAndReset.ResetCounting'
        frames 1
        emit 'call "/Zaehl Rig/Zaehlpult" CounterActivateAndReset.StartTimer'
        frames 1440
        button RightSecondary  # back to the walking rig; the countdown is reset
        emit 'place "/XR Origin" 452 0 237'
        frames 3
        button RightPrimary    # into the wheelchair
        emit 'value LeftStick 0 1'
        frames 72
        emit 'value LeftStick 0 0'
        button RightSecondary  # back to the walking rig
        emit 'place "/XR Origin" 446 0 233'
        frames 3
        emit 'place "/XR Origin" 452 0 228'
        frames 3
        key l
        key o
        key l
        key o
        emit 'place "/XR Origin" 500 0 247'
        frames 432
        emit 'place "/XR Origin" 452 0 228'
        fill_minute "$m"
    done
}

smartcity() {
    cat <<'EOF'
# Soak of the future district: one simulated hour (259200 frames at 72 a second) with the traffic,
# the pedestrians, the parcel drone and the radio running by themselves. Every minute the player
# walks up to the planner, who runs the planning conversation (answered with A and B; its last line
# times out), then the question-and-answer character is sent away and called back with "q", which
# starts its conversation again (answered with A to its end), and the measures keys 1 to 5 are
# pressed. The district has no countdown: the one-shot delay that first calls the character comes
# in the first minute.
# Written by tools/make-soak-tours.sh; checked by tools/soak (see docs/soak.md).
# Run: citywalk --headless --scene SmartCity --script tours/soak-smartcity.txt
print stats
print memory
EOF
    for ((m = 1; m <= minutes; ++m)); do
        emit "# minute $m"
        frames 80
        emit 'place "/XR Origin" 452 0 262'
        frames 3
        button RightPrimary    # the first budget
        button RightSecondary  # the last use
        frames 288             # the closing line times out
        emit 'place "/XR Origin" 452 0 240'
        frames 3
        emit 'deactivate /Fragen-Figur'
        frames 1
        key q                  # the character comes back and starts its questions
        button RightPrimary    # "Wo sind die Autos hin?"
        frames 36
        button RightPrimary    # "Und wie kommen die Pakete an?"
        frames 576             # two lines, then the end
        for k in 1 2 3 4 5; do key "$k"; done
        fill_minute "$m"
    done
}

istzustand > tours/soak-istzustand.txt
smartcity > tours/soak-smartcity.txt
