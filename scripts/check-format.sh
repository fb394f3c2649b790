#!/usr/bin/env bash
# Checks that every C++ source of the tree (each .cc and .h that git
# tracks) is exactly as clang-format-14 writes it with the tree's
# .clang-format (Chromium style). Lists the files that differ and exits 1;
# exits 0 when none does.
#
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    format those files in place
#
# Nothing is left out: every file is our own, including the Win32 names of
# platform/win32_shim and the WebView2 declarations of platform/engines/win32,
# and none is generated. Includes are sorted within each block only (blocks
# are kept as written): a header that must come first, such as <windows.h>
# before the Windows headers that need it, stands in a block of its own.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

CLANG_FORMAT="${CLANG_FORMAT:-clang-format-14}"
fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

if ! command -v "${CLANG_FORMAT}" >/dev/null; then
  echo "check-format: ${CLANG_FORMAT} is missing; scripts/install-deps.sh installs it" >&2
  exit 1
fi

# The tracked files; outside a git checkout (an unpacked source tarball),
# every such file below the tree's own folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cc' '*.h')
else
  mapfile -d '' files < <(find bench platform shell tests \
                               \( -name '*.cc' -o -name '*.h' \) -print0 | sort -z)
fi

differ=()
for file in "${files[@]}"; do
  if ! "${CLANG_FORMAT}" --style=file "${file}" | cmp -s - "${file}"; then
    differ+=("${file}")
  fi
done

if ((${#differ[@]} == 0)); then
  echo "check-format: all ${#files[@]} C++ files are formatted."
  exit 0
fi
if ((fix)); then
  "${CLANG_FORMAT}" --style=file -i -- "${differ[@]}"
  printf 'check-format: formatted %s\n' "${differ[@]}"
  exit 0
fi
echo "check-format: ${#differ[@]} of ${#files[@]} C++ files differ from ${CLANG_FORMAT}'s layout:" >&2
printf '  %s\n' "${differ[@]}" >&2
echo "check-format: scripts/check-format.sh --fix formats them" >&2
exit 1
