#!/usr/bin/env bash
# Formats every C++ source of the project with .clang-format.
#   scripts/format.sh           rewrites the files in place
#   scripts/format.sh --check   changes nothing; lists the files that differ and fails
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files --cached --others --exclude-standard -- 'src/*.h' 'src/*.cpp' 'tests/*.h' \
    'tests/*.cpp' 'bench/*.h' 'bench/*.cpp')

if [ "${1:-}" = "--check" ]; then
    report=$(mktemp)
    trap 'rm -f "$report"' EXIT
    if ! clang-format --dry-run -Werror "${files[@]}" 2>"$report"; then
        grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$report" | cut -d: -f1 | sort -u | sed 's/^/Not formatted: /'
        echo "Run scripts/format.sh to format them." >&2
        exit 1
    fi
    exit 0
fi

clang-format -i "${files[@]}"
