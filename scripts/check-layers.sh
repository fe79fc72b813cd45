#!/bin/sh
# Checks that every folder of the program includes only from the folders beneath it:
#   core, common, resources  <  editor, search, export, history  <  app  <  tools
# Folders of one level do not include each other either. Prints each include that breaks the
# rule and fails if there is one.
# Usage: sh scripts/check-layers.sh [SOURCE_DIR]
cd "${1:-$(dirname "$0")/..}"

level() {
    case "$1" in
    core | common | resources) echo 0 ;;
    editor | search | export | history) echo 1 ;;
    app) echo 2 ;;
    tools) echo 3 ;;
    *) echo "" ;;
    esac
}

bad=0
checked=0
for folder in core common resources editor search export history app tools; do
    mine=$(level "$folder")
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -e "$file" ] || continue
        checked=$((checked + 1))
        for included in $(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z]*\)/.*"|\1|p' "$file"); do
            theirs=$(level "$included")
            [ -n "$theirs" ] || continue
            [ "$included" = "$folder" ] && continue
            if [ "$theirs" -ge "$mine" ]; then
                echo "$file includes $included/ (level $theirs, its own folder is level $mine)"
                bad=$((bad + 1))
            fi
        done
    done
done
echo "layers: $checked files checked, $bad includes against the layers"
[ "$checked" -gt 0 ] && [ "$bad" -eq 0 ]
