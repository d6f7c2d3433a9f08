#!/bin/sh
# Makes the world props' clips into assets/sounds/props2/ (needs espeak-ng and sox):
#   drohne.wav     the parcel drone's rotor hum, looping
#   paket.wav      a soft thud of a parcel landing in the station
#   hinweis.wav    spoken hint at the video screen (espeak-ng, German)
#   planer.wav     the city planner's voice hint (espeak-ng, German)
#   tram.wav       the tram passing: a low rumble with its bell
#   radio.wav      a few bars of radio music over light static
# Mono, 22050 Hz, 16 bit; sox runs in repeatable mode without dither.
set -eu
cd "$(dirname "$0")/../assets/sounds/props2"
opts="-r 22050 -c 1 -b 16"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

voice() { # FILE TEXT
    espeak-ng -v de -s 150 -p 40 -w "$tmp/raw.wav" "$2"
    sox -R -D "$tmp/raw.wav" $opts "$1" norm -1
}
voice hinweis.wav "Drücke P, um das Video zu starten, und I, um es zurückzuspulen."
voice planer.wav "Hier entsteht der Superblock. Weniger Autos, mehr Platz für Menschen."

sox -R -D -n $opts drohne.wav synth 1.0 sawtooth 180 sawtooth 183 lowpass 900 vol 0.2
sox -R -D -n $opts paket.wav synth 0.25 brownnoise lowpass 300 fade 0 0.25 0.2 vol 0.8
sox -R -D -n $opts "$tmp/rumble.wav" synth 1.2 brownnoise lowpass 150 fade 0.2 1.2 0.4 vol 0.5
sox -R -D -n $opts "$tmp/bell.wav" synth 0.4 sine 990 sine 1980 fade 0 0.4 0.35 vol 0.3 pad 0.3 0.5
sox -R -D -m "$tmp/rumble.wav" "$tmp/bell.wav" $opts tram.wav
sox -R -D -n $opts "$tmp/tune.wav" synth 0.25 pluck A4 : synth 0.25 pluck C5 : synth 0.25 pluck E5 : \
    synth 0.6 pluck A5 fade 0 0.6 0.5
sox -R -D -n $opts "$tmp/static.wav" synth 1.35 pinknoise vol 0.05
sox -R -D -m "$tmp/tune.wav" "$tmp/static.wav" $opts radio.wav vol 0.8
