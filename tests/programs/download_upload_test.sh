#!/usr/bin/env bash
# What a download leaves in the simulated remote comes back whole by an upload: for each way into the
# remote (the editor's Tools > Download to RC device, "KestroEdit -d", a self-downloading program that
# the editor's Pack-and-Go wrote) and each kind of remote (plain; taking compressed data, which keeps the
# configuration unpacked and sends it back in the remote's MLZO form), the remote keeps the
# configuration itself (--save) as the editor's own save of it has it, and Tools > Upload from RC device in the editor opens it as an untitled
# configuration whose save is that file apart from the date of writing and the checksum. Both the
# colour (Zandor) and the grey (Velmar) configuration go this way. Driven with xdotool on an X display
# of its own.
#   download_upload_test.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR [FAMILY]
# With FAMILY (Zandor or Velmar) only that family's configuration goes this way.
# Exits 77 (skipped) without xdotool, ImageMagick or a display, or when Download is not built.
set -uo pipefail

KESTRO_GUI_TOOLS="xdotool import cmp"
. "$(dirname "$0")/programs_lib.sh"
need_built downloader/Download

only=${4:-}
install_settings
# family:fixture:format:the remote's first capability word for the editor's plain rows. The editor
# takes a remote for a Zandor by that word and then always compresses: the colour plain rows give it
# another first word. The packed program checks the word against its file's format.
for family in Zandor:rich_60301.kvf:0x60301:1 Velmar:rich_60001.kvf:0x60001:0x60001; do
  IFS=: read -r name source format first <<<"$family"
  [ -z "$only" ] || [ "$only" = "$name" ] || continue
  fixture=$work/files/rich-$format.kvf
  cp "$source_dir/tests/fixtures/kvf/$source" "$fixture"
  title="^KestroEdit \\[$name\\] - rich-$format\\.kvf\$"
  # What reaches the remote and comes back is compared with the editor's own save of the file,
  # which is not the fixture: the editor leaves out the fixture's alias into the home panels that
  # take automatic device aliases.
  save_again "$fixture" "$title"
  cp "$fixture" "$work/files/editor-save-$format.kvf"
  program=$work/files/remote-$format.exe
  pack_and_go "$fixture" "$title" "$program"

  for way in editor download-mode packed; do
    for remote in plain compressed; do
      row="$name, $way, $remote remote"
      got=$work/files/got-$format-$way-$remote.kvf
      flags=(--caps "$first,$format" --capable 0x20001 --save "$got")
      [ $way = packed ] && flags=(--caps "$format,$format" --capable 0x20001 --save "$got")
      [ $remote = compressed ] && flags+=(--compress)
      start_sim "${flags[@]}"
      case $way in
        editor) editor_download "$fixture" "$title" ;;
        download-mode) download_mode "$fixture" ;;
        packed) [ -f "$program" ] && run_packed "$program" ;;
      esac
      if ! wait_file "$got" 60; then
        fail "$row: the remote kept nothing"
        continue
      fi
      # The sender compresses for a remote that takes it.
      want_form=plain
      [ $remote = compressed ] && want_form=mlzo
      [ "$(sim_form)" = $want_form ] || fail "$row: the download came $(sim_form), expected $want_form"
      # The remote keeps the configuration itself: the length its header gives, and the editor's own
      # save of it apart from the date of writing and the checksum.
      [ "$(stat -c %s "$got")" = "$(header_length "$got")" ] ||
        fail "$row: the remote kept $(stat -c %s "$got") bytes, not the configuration's size"
      same_but_stamp "$got" "$work/files/editor-save-$format.kvf" || {
        fail "$row: the remote kept other bytes than the editor's save"
        cp "$got" "$out/"
      }
      saved=$work/files/up-$format-$way-$remote.kvf
      if upload_and_save "$saved" "$name"; then
        same_but_stamp "$saved" "$got" || {
          fail "$row: the upload's save is not the downloaded configuration"
          cp "$got" "$saved" "$out/"
        }
      else
        fail "$row: no upload saved"
      fi
      [ -z "$(ls -A "$work/tmp")" ] || fail "$row: files left in the temporary folder: $(ls -A "$work/tmp")"
    done
  done
done
stop_sim

end_test
