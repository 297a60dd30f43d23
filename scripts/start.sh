#!/usr/bin/env bash
# Installs what Zelmora needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMORA_TESTS=OFF
cmake --build build -j "$(nproc)" --target zelmora zelmora-make-config

# The configuration database lives beside the program, or in $ZELMORA_HOME.
home="${ZELMORA_HOME:-build/src/app}"
mkdir -p "$home"
home="$(cd "$home" && pwd)/"
export ZELMORA_HOME="$home"
# Makes "Config.a" and the voice-menu prompts and alarm sound when they are missing; keeps what is there.
build/src/app/zelmora-make-config "$home"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  echo "No display: the window runs on Qt's offscreen platform (nothing is shown; stop with Ctrl+C or SIGTERM)."
fi
if [ -z "${ALSA_CONFIG_PATH:-}" ] && ! grep -q '[0-9]' /proc/asound/cards 2>/dev/null; then
  export ALSA_CONFIG_PATH="$PWD/data/asound-null.conf"
  echo "No sound card: sound runs on ALSA's null device (the microphone gives silence, playback is discarded)."
fi

# The program prints where its configuration database, settings file and logs are.
exec build/src/app/zelmora "$@"
