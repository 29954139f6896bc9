#!/usr/bin/env bash
# The running editor shows a panel as the remote does, labels included: on an X display of its own
# (editor_gui_lib.sh), driven with xdotool, the editor opens panel "home" of rich_60301.kvf (the
# label of "Power" in font 3, DejaVu Sans Bold, "Grp" in font 2) at zoom 1 with the grid hidden;
# its view's 240 x 219 pixels must be those of the remote's firmware drawing the same file
# (kestro-fw-panel-picture). Screenshots (ImageMagick) are kept in the output folder.
#   panel_labels_gui_test.sh BUILD_DIR OUTPUT_DIR FIXTURES_DIR
# Exits 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -uo pipefail

build=$1
out=$2
fixtures=$3
KESTRO_GUI_ARGS=("$0" "$@")
KESTRO_GUI_TOOLS="xdotool import convert"
. "$(dirname "$0")/../../support/editor_gui_lib.sh"
. "$(dirname "$0")/panel_gui_lib.sh"

# The button "Power" has its label font byte at 511 of the file (rich_60301.kvfasm).
mkdir -p "$work/files"
"$build/tests/panel/kestro-fw-panel-picture" "$fixtures/kvf/rich_60301.kvf" "$work/files/labels.kvf" \
  "$work/remote.rgb" 511=3 || { fail "the firmware drew no home panel"; exit 1; }

install_settings
XDG_CONFIG_HOME=$cfg "$settings" set "$key" GridDisplay dword:0 || fail "kestro-settings set"
run_editor "$work/files/labels.kvf"

main=$(wait_main '^KestroEdit \[Zandor\] - labels.kvf$' 30) || { fail "no main frame"; shot nomain; cat "$work/editor.log"; exit 1; }
sleep 1
open_home_panel panel || exit 1
convert "$out/panel.png" -crop 240x219+$cx+$cy +repage -depth 8 rgb:"$work/editor.rgb"
if ! cmp -s "$work/editor.rgb" "$work/remote.rgb"; then
  differing=$(cmp -l "$work/editor.rgb" "$work/remote.rgb" | wc -l)
  fail "the panel view differs from the remote's panel in $differing bytes"
  convert -size 240x219 -depth 8 rgb:"$work/remote.rgb" "$out/remote.png"
fi

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
if [ $failures -eq 0 ]; then echo "1 passed, 0 failed"; exit 0; fi
echo "0 passed, 1 failed"
exit 1
