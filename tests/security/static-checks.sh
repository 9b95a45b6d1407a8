#!/bin/sh
# clang-tidy (the checks in .clang-tidy) and cppcheck over the program's own
# sources: the toolkit with its headless, X11 and Wayland backends, the ruler window
# and the entry. Any finding fails.
#
#   static-checks.sh SOURCE_DIR BUILD_DIR
#
# BUILD_DIR holds the compile_commands.json that clang-tidy reads. The Win32
# backend is not among them: it is compiled only by the cross build.
set -eu
source_dir=$1 build_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
status=0

echo "== clang-tidy"
run-clang-tidy -quiet -p "$build_dir" \
  "^$source_dir/(toolkit|ui|app)/(?!.*tests/)[^ ]*\.cpp\$" >"$build_dir/clang-tidy.log" 2>&1 || status=1
findings=$(grep -E '(warning|error):' "$build_dir/clang-tidy.log" | sort -u || true)
if [ -n "$findings" ]; then echo "$findings"; else echo "no findings"; fi

echo "== cppcheck"
cppcheck --std=c++20 --language=c++ -I "$source_dir" --quiet --error-exitcode=1 \
  --enable=warning,performance,portability --inline-suppr \
  --suppressions-list="$here/cppcheck-suppressions.txt" \
  -i "$source_dir/toolkit/x11/tests" -i "$source_dir/toolkit/wayland/tests" \
  -i "$source_dir/toolkit/win32" \
  "$source_dir/toolkit" "$source_dir/ui" "$source_dir/app" || status=1
exit "$status"
