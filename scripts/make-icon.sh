#!/usr/bin/env bash
# Renders resources/startlog.svg into resources/startlog.ico: one 128x128
# image of 32 bits per pixel. Run it after changing the drawing and commit both.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rsvg-convert --width 128 --height 128 --format png "$here/resources/startlog.svg" > "$work/startlog.png"
# icotool stores the image BMP-coded, which every icon loader understands.
icotool --create --output="$here/resources/startlog.ico" "$work/startlog.png"
icotool --list "$here/resources/startlog.ico"
