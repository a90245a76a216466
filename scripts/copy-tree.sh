#!/usr/bin/env bash
# Copies the tree as it stands, edits included, into DEST: without what is built or ignored, and
# without files deleted but not yet committed. Outside a git checkout, everything but build/.
# Usage: scripts/copy-tree.sh DEST
set -euo pipefail
[ $# -eq 1 ] || { echo "Usage: $0 DEST" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
if git -C "$root" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  (
    cd "$root"
    git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do
        if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
      done |
      tar --null --no-recursion -T - -cf -
  ) | tar -xf - -C "$1"
else
  tar -C "$root" --exclude=./build -cf - . | tar -xf - -C "$1"
fi
