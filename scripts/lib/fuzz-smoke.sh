# Shared by the fuzz smoke stages in scripts/test.d/ (sourced, not run).
# fuzz_build TARGET: builds the libFuzzer target (of any area under fuzz/) in build/fuzz, the
# fuzz preset's folder (nothing when scripts/test has built them all, LV_FUZZ_TARGETS_BUILT).
# fuzz_run TARGET CORPUS MAX_LEN SECONDS: runs it from CORPUS (also its working folder) and prints
# libFuzzer's final statistics; on a finding it prints libFuzzer's report and the input that
# caused it (base64), so a failure in CI can be replayed, and fails. The target's own files go
# into a TMPDIR of the run's own beside the corpus, removed after the run however it ended.
fuzz_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fuzz_dir=$fuzz_top/build/fuzz
. "$fuzz_top/scripts/lib/jobs.sh"

fuzz_build() {
  # scripts/test builds every fuzz target before it runs the smoke stages side by side, which
  # must not start ninja in the same folder at once.
  [[ -n ${LV_FUZZ_TARGETS_BUILT:-} ]] && return 0
  if [[ ! -f $fuzz_dir/build.ninja ]]; then
    (cd "$fuzz_top" && cmake --preset fuzz >/dev/null)
  fi
  cmake --build "$fuzz_dir" --target "$1" -j "$lv_jobs" >/dev/null
}

fuzz_run() {
  local target=$1 corpus=$2 max_len=$3 seconds=$4
  local log=$corpus.log work=$corpus.tmp
  local exe
  exe=$(find "$fuzz_dir/fuzz" -type f -name "$target" -perm -u+x | head -n 1)
  mkdir -p "$work"
  if (cd "$corpus" && TMPDIR=$work "$exe" -max_total_time="$seconds" \
        -max_len="$max_len" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$corpus.finding-" "$corpus") >"$log" 2>&1; then
    rm -rf "$work"
    tail -n 5 "$log"
    rm -f "$log"
    return 0
  fi
  rm -rf "$work"
  echo "$target found a fault:"
  sed -n '/^==[0-9]*==\|^ALARM\|ERROR: libFuzzer/,$p' "$log" | head -n 80
  local input
  for input in "$corpus".finding-*; do
    [[ -f $input ]] || continue
    echo "input ${input##*/} (base64):"
    base64 "$input"
    rm -f "$input"
  done
  rm -f "$log"
  return 1
}
