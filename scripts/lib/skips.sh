# Shared by the scripts (sourced, not run): the check of a stage's skipped tests.
#
# check_skips STAGE LOG: prints each skipped test of LOG (the lines "Suite.Test: reason" that
# LV_SKIP_LOG collects) with its reason, and returns 1 when one of them is not expected for STAGE
# by scripts/expected-skips.txt.
check_skips() {
  local stage=$1 log=$2 line pattern expected unexpected=0
  local list
  list="$(dirname "${BASH_SOURCE[0]}")/../expected-skips.txt"
  [[ -s $log ]] || return 0
  echo "== skipped tests ($stage): $(wc -l <"$log")"
  while IFS= read -r line; do
    expected=0
    while read -r s pattern; do
      [[ -z $s || $s == \#* || $s != "$stage" ]] && continue
      # shellcheck disable=SC2053
      if [[ $line == $pattern ]]; then
        expected=1
        break
      fi
    done <"$list"
    if ((expected)); then
      echo "  $line"
    else
      echo "  $line   <- not expected (scripts/expected-skips.txt)"
      unexpected=1
    fi
  done < <(sort "$log")
  return $unexpected
}
