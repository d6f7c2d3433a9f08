#!/bin/sh
# Makes the game's voice and effect clips into assets/sounds/ (needs espeak-ng and sox):
#   stadtplaner-hallo.wav  the urban planner greets the player (espeak-ng, German)
#   warnung-budget.wav     spoken warning: the budget is nearly spent
#   warnung-strasse.wav    spoken warning when the player steps onto the road
#   hupe.wav               a car horn: two detuned square tones
#   tram.wav               the tram's bell, rung twice
#   alarm.wav              an alarm siren swinging between two pitches
#   radio.wav              a short radio jingle over a little static
# Mono, 22050 Hz, 16 bit; sox runs in repeatable mode without dither, so a rerun writes the same
# bytes for the tones. The countdown clips come from tools/make-sounds.sh.
set -eu
cd "$(dirname "$0")/../assets/sounds"
opts="-r 22050 -c 1 -b 16"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

voice() { # FILE TEXT
    espeak-ng -v de -s 150 -p 45 -w "$tmp/raw.wav" "$2"
    sox -R -D "$tmp/raw.wav" $opts "$1" norm -1
}
voice stadtplaner-hallo.wav "Hallo! Ich bin die Stadtplanerin. Schau dich um und sag mir, was du verändern würdest."
voice warnung-budget.wav "Achtung! Das Budget ist fast aufgebraucht."
voice warnung-strasse.wav "Vorsicht, Straße!"

sox -R -D -n $opts hupe.wav synth 0.45 square 415 square 520 fade 0.01 0.45 0.05 vol 0.25
sox -R -D -n $opts tram.wav synth 0.6 sine 1180 sine 2360 fade 0 0.6 0.55 vol 0.4 repeat 1
sox -R -D -n $opts alarm.wav synth 1.6 sine 700:1000 sine 700:1000 vol 0.35 trim 0 1.6 \
    synth 1.6 sine fmod 1.25 0 25 vol 0.5
sox -R -D -n $opts "$tmp/tune.wav" synth 0.2 pluck C5 : synth 0.2 pluck E5 : synth 0.2 pluck G5 : \
    synth 0.5 pluck C6 fade 0 0.5 0.4
sox -R -D -n $opts "$tmp/static.wav" synth 1.1 pinknoise vol 0.06
sox -R -D -m "$tmp/tune.wav" "$tmp/static.wav" $opts radio.wav vol 0.8
