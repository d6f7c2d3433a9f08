#!/bin/sh
# Makes the street-traffic sounds under assets/sounds/traffic with sox: the car horn (two short
# blasts of a two-tone horn, slightly distorted). Run from anywhere; overwrites the files.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/assets/sounds/traffic"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# One blast: 0.35 s of two square tones a major third apart, with a short fade in and out.
sox -n -r 22050 -c 1 -b 16 "$tmp/blast.wav" synth 0.35 square 415 square 523 remix 1,2 \
    overdrive 8 gain -n -3 fade t 0.02 0.35 0.05
sox -n -r 22050 -c 1 -b 16 "$tmp/pause.wav" trim 0 0.12
sox "$tmp/blast.wav" "$tmp/pause.wav" "$tmp/blast.wav" "$out/hupe.wav"
