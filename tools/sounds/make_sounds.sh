#!/usr/bin/env bash
# Makes the game's small sound effects with sox (Debian package sox) into assets/Sounds/.
# Run from anywhere; the files are committed, so this is only needed to change them.
set -euo pipefail
out="$(cd "$(dirname "$0")/../.." && pwd)/assets/Sounds"
mkdir -p "$out"
# Pick-up: a short rising blip.
sox -n -r 44100 -c 1 "$out/PickUp.ogg" synth 0.12 sine 520-880 fade q 0.005 0.12 0.06 gain -6
# Put-down: a soft falling thud.
sox -n -r 44100 -c 1 "$out/PutDown.ogg" synth 0.16 sine 330-160 fade q 0.005 0.16 0.1 gain -5
# Installed at its place: two bright notes.
sox -n -r 44100 -c 1 "$out/Install.ogg" synth 0.09 sine 660 : synth 0.16 sine 990 fade q 0.005 0.16 0.08 gain -7
# Level done: a rising arpeggio.
sox -n -r 44100 -c 1 "$out/LevelDone.ogg" synth 0.12 sine 523 : synth 0.12 sine 659 : synth 0.12 sine 784 : synth 0.35 sine 1047 fade q 0.005 0.35 0.25 gain -6
# Hit: a short noise burst.
sox -n -r 44100 -c 1 "$out/Hit.ogg" synth 0.14 brownnoise fade q 0.002 0.14 0.1 gain -4
# Game over: a slow falling pair of low notes.
sox -n -r 44100 -c 1 "$out/GameOver.ogg" synth 0.22 sine 392 : synth 0.45 sine 262 fade q 0.005 0.45 0.3 gain -6
# New mission step: one short bright chime.
sox -n -r 44100 -c 1 "$out/StepDone.ogg" synth 0.18 sine 1175 fade q 0.003 0.18 0.14 gain -9
# Button click: a tiny tick.
sox -n -r 44100 -c 1 "$out/Click.ogg" synth 0.03 sine 1500 fade q 0.001 0.03 0.02 gain -12
