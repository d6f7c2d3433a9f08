#!/bin/sh
# Makes the short sound clips of the counting exercise into assets/sounds/ (needs sox).
#   countdown.wav  the start and end signal of the two-minute count: two short beeps and a long one
#   time-up.wav    a falling two-tone horn for the expired countdown
# Mono, 22050 Hz, 16 bit; repeatable mode and no dither, so a rerun writes the same bytes.
set -eu
cd "$(dirname "$0")/../assets/sounds"
opts="-r 22050 -c 1 -b 16"
sox -R -D -n $opts countdown.wav synth 0.12 sine 880 pad 0 0.13 vol 0.6 repeat 1 : \
    synth 0.4 sine 1320 fade 0 0.4 0.15 vol 0.6
sox -R -D -n $opts time-up.wav synth 0.35 square 660 vol 0.3 : synth 0.5 square 440 fade 0 0.5 0.2 vol 0.3
