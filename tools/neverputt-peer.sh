#!/bin/sh
# Neverputt as bench_game_window's peer: a window of the game's size (720 x 1280), anisotropic
# filtering, multisampling and vsync off, in a home folder of its own so the user's settings
# and scores stay untouched. Installs nothing: apt-get install neverputt first.
#   bench_game_window --peer tools/neverputt-peer.sh OLD_BINARY NEW_BINARY
set -e
home="${TMPDIR:-/tmp}/wm-neverputt-home-$(id -u)"
mkdir -p "$home/.neverball"
cat > "$home/.neverball/neverballrc" <<RC
fullscreen 0
width 720
height 1280
aniso 0
multisample 0
vsync 0
RC
HOME="$home" exec /usr/games/neverputt "$@"
