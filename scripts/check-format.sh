#!/usr/bin/env bash
# Fails, naming the files, when a C++ source is not formatted as .clang-format says. `make format`
# formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t sources < <(find app core widgets tools tests bench -name '*.cpp' -o -name '*.h')
fi
if ! clang-format --dry-run --Werror "${sources[@]}" 2>/dev/null; then
  echo "Not formatted (run 'make format'):" >&2
  for source in "${sources[@]}"; do
    clang-format --dry-run --Werror "$source" >/dev/null 2>&1 || echo "  $source" >&2
  done
  exit 1
fi
