#!/usr/bin/env bash
# Fails, naming the files, when a C++ source is not formatted as .clang-format says. `make format`
# formats them. The sources are written so that the clang-format of Debian 12 (14), Debian 13 (19)
# and sid (21) all format them alike: where those versions differ (a lambda that is not a call's
# last argument, a lambda in a braced list that holds braces itself, `struct stat s {}`), the code
# takes a form on which they agree (a named lambda, a named constant, `struct stat s = {}`).
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t sources < <(find app core platform widgets tools tests bench -name '*.cpp' -o -name '*.h')
fi
if ! clang-format --dry-run --Werror "${sources[@]}" 2>/dev/null; then
  echo "Not formatted (run 'make format'):" >&2
  for source in "${sources[@]}"; do
    clang-format --dry-run --Werror "$source" >/dev/null 2>&1 || echo "  $source" >&2
  done
  exit 1
fi
