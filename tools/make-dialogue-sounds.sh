#!/bin/sh
# Makes the German voice clips of the line dialogue (assets/sounds/dialogue/*.wav) with espeak-ng
# (Debian package espeak-ng). Run from anywhere; the clips are committed, so this is only needed
# when a line's text changes.
set -e
out="$(dirname "$0")/../assets/sounds/dialogue"
mkdir -p "$out"
say() { espeak-ng -v "$2" -s 150 -w "$out/$1.wav" "$3"; }
say weber-hallo de+f3 "Hallo! Komm doch näher, dann erzähle ich dir vom Superblock."
say weber-superblock de+f3 "Im Superblock fahren Autos nur noch außen herum."
say weber-garage de+f3 "In der Quartiersgarage am Rand, fünf Minuten zu Fuß."
say yilmaz-frage de+m3 "Und wo parke ich dann mein Auto?"
say yilmaz-tschuess de+m3 "Na gut, dann schau ich mir das mal an."
say kind-baeume de+f5 "Schau mal, so viele neue Bäume!"
say opa-schatten de+m7 "Endlich Schatten im Sommer."
