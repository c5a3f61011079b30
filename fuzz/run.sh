#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and runs each for SECONDS (default 60),
# one after another, starting from its seed corpus in fuzz/corpus/NAME.
#   fuzz/run.sh SECONDS [NAME...]     e.g. fuzz/run.sh 600 ini search
# Inputs found on the way are kept in build-fuzz/corpus/NAME; an input that
# breaks a property or crashes is written to build-fuzz/artifacts/NAME/ and
# the script ends with a failure. Set FUZZ_BUILD_ONLY=1 to only build.
set -euo pipefail
seconds="${1:-60}"
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
all=(codepage ini project snippet highlight search encoders player recovery claim replace index)
names=("$@")
[ ${#names[@]} -eq 0 ] && names=("${all[@]}")

cxx="${CXX_FUZZ:-clang++}"
if ! command -v "$cxx" >/dev/null; then
  echo "fuzz/run.sh: $cxx not found; the harnesses need clang with libFuzzer" >&2
  exit 1
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root/fuzz" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" "${launcher[@]}"
fi
cmake --build "$build" -j"${FUZZ_JOBS:-2}" --target $(printf 'fuzz_%s ' "${names[@]}")
[ -n "${FUZZ_BUILD_ONLY:-}" ] && exit 0

status=0
for name in "${names[@]}"; do
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzz_$name for ${seconds}s"
  if ! nice -n 10 "$build/bin/fuzz_$name" "$corpus" "$root/fuzz/corpus/$name" \
       -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=4096 \
       -print_final_stats=1 -artifact_prefix="$artifacts" 2>"$build/fuzz_$name.log"; then
    echo "fuzz_$name: FAILED, see $build/fuzz_$name.log and $artifacts" >&2
    tail -n 30 "$build/fuzz_$name.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/fuzz_$name.log" || true
  fi
done
exit $status
