#!/usr/bin/env bash
# scripts/check-layers on a scratch copy of the engine (in the build folder)
# with one planted include at a time:
#   - a core file including a gfx header (up from the foundation into the
#     subsystems) must fail, naming that file and line and the rule;
#   - a core file including a util header closes a circle among the
#     foundation's folders (util includes core) and must fail the same way.
# The unchanged copy must pass.
# Usage: checkLayersTest.sh <source root> <scratch folder>
set -euo pipefail
src="$1"
scratch="$2"

fail() {
    echo "FAIL: $1" >&2
    [[ -f "$scratch/out.txt" ]] && cat "$scratch/out.txt" >&2
    exit 1
}

fresh() {
    rm -rf "$scratch"
    mkdir -p "$scratch/scripts"
    cp -r "$src/TavoEngine" "$scratch/"
    cp "$src/scripts/check-layers" "$scratch/scripts/"
}

# Appends an include to a file of the copy; prints the line it landed on.
plant() {
    local file="$1" header="$2"
    printf '#include "%s"\n' "$header" >> "$scratch/$file"
    wc -l < "$scratch/$file" | tr -d ' '
}

run() {
    bash "$scratch/scripts/check-layers" "$scratch/no-build" > "$scratch/out.txt" 2>&1
}

fresh
run || fail "check-layers fails on the unchanged copy"

cases=(
    # file                          planted header                    expected words
    "TavoEngine/core/tavoHash.cpp|TavoEngine/gfx/tavoGraphics.h|a header of the subsystems"
    "TavoEngine/core/tavoHash.cpp|TavoEngine/util/tavoConsole.h|a circle"
)
for c in "${cases[@]}"; do
    IFS='|' read -r file header words <<<"$c"
    fresh
    line=$(plant "$file" "$header")
    if run; then
        fail "$file including $header passed"
    fi
    grep -q "^$file:$line: .*$words" "$scratch/out.txt" ||
        fail "$file:$line including $header is not named with '$words'"
    grep -q "A file includes headers of its own ring and of the rings below it" "$scratch/out.txt" ||
        fail "the message does not say which ring may include which"
done
rm -rf "$scratch"
echo "checkLayersTest: planted includes fail with their file and line"
