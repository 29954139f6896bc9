# Screenshots of the editor's configuration tree, shared by the tree scripts (sourced after
# editor_gui_lib.sh): tree_crop cuts a shot's tree area, tree_diff counts the pixels in which two
# crops differ, settle waits for the tree to stand still, wait_tree for it to look (or not look)
# like another shot's tree.
tree_crop() { convert "$out/$1.png" -crop 180x400+10+90 +repage "$work/$1-tree.png"; }
tree_diff() { compare -metric AE "$work/$1-tree.png" "$work/$2-tree.png" null: 2>&1 | cut -d' ' -f1; }
# Screenshot $1 of the tree, taken until two shots are alike (a deadline as the library's waits).
settle() {
  local deadline=$((SECONDS + $(limit 10)))
  shot "$1"; tree_crop "$1"
  while [ $SECONDS -lt $deadline ]; do
    sleep 0.2
    cp "$work/$1-tree.png" "$work/settle-tree.png"
    shot "$1"; tree_crop "$1"
    [ "$(tree_diff "$1" settle)" = 0 ] && return 0
  done
  return 1
}
# Screenshot $1 until its tree is (`same`) or is not (`differs`) like that of $3.
shows_tree() {
  local d
  shot "$1"; tree_crop "$1"
  d=$(tree_diff "$1" "$3")
  if [ "$2" = same ]; then [ "$d" = 0 ]; else [ "$d" != 0 ]; fi
}
wait_tree() {
  local deadline=$((SECONDS + $(limit 10)))
  while [ $SECONDS -lt $deadline ]; do
    shows_tree "$@" && return 0
    sleep 0.2
  done
  return 1
}
