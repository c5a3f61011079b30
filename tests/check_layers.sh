#!/usr/bin/env bash
# Fails when a source folder includes a header of a higher folder. The order:
# core < quest < player < documents < projects, snippets < map < shell
# (projects and snippets stand side by side and include neither each other).
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
declare -A rank=([core]=0 [quest]=1 [player]=2 [documents]=3 [projects]=4 [snippets]=4 [map]=5 [shell]=6)
bad=0
for folder in "${!rank[@]}"; do
  [ -d "$src/$folder" ] || continue
  while IFS=: read -r file _ line; do
    target=$(sed -n 's/.*#include "\([a-z]*\)\/.*/\1/p' <<<"$line")
    [ -n "$target" ] && [ -n "${rank[$target]+x}" ] || continue
    if [ "$target" != "$folder" ] && [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "${file#"$src"/} -> $(sed -n 's/.*#include "\([^"]*\)".*/\1/p' <<<"$line")"
      bad=1
    fi
  done < <(grep -rn '#include "' "$src/$folder" --include='*.h' --include='*.cpp' --include='*.inc' || true)
done
[ "$bad" -eq 0 ] && echo "layers kept"
exit "$bad"
