#!/bin/sh
# Makes the street props' sound clips into assets/sounds/props/ (needs sox).
#   grenze.wav     a boundary wall of the district: a low two-tone buzz
#   sperre.wav     a blockade in front of the player's head: three short high beeps
# Mono, 22050 Hz, 16 bit; repeatable mode and no dither, so a rerun writes the same bytes.
set -eu
cd "$(dirname "$0")/../assets/sounds/props"
opts="-r 22050 -c 1 -b 16"
sox -R -D -n $opts grenze.wav synth 0.3 square 220 vol 0.3 : synth 0.5 square 180 fade 0 0.5 0.2 vol 0.3
sox -R -D -n $opts sperre.wav synth 0.08 sine 1760 pad 0 0.07 vol 0.5 repeat 2
