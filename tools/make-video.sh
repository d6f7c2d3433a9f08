#!/bin/sh
# Makes the SmartCity film screen's clip assets/videos/superblock.mp4 with ffmpeg: 20 s of the
# still assets/videos/superblock.png (made by tools/make-textures.py), slowly zooming in, at
# 320 x 180 and 24 frames a second. The game does not decode it: the desktop shows the still with
# the playback time. Run from anywhere; overwrites the file. Needs ffmpeg (only to remake the clip).
set -eu
videos="$(cd "$(dirname "$0")/.." && pwd)/assets/videos"
ffmpeg -loglevel error -y -loop 1 -i "$videos/superblock.png" -t 20 \
    -vf "scale=1280:720,zoompan=z='min(zoom+0.0008,1.3)':d=480:s=320x180:fps=24,format=yuv420p" \
    -c:v libx264 -preset veryslow -crf 30 -movflags +faststart -map_metadata -1 -fflags +bitexact \
    "$videos/superblock.mp4"
