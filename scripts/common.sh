# Sourced by the scripts as `. scripts/common.sh NAME "$@"`: answers --help with the
# script's own header comment before anything is built, words a bad argument the
# way the game's executables do, and turns JOBS=N into the cap on every build and
# test run the script starts (unset: the build tool's own default).
# NAME is the script's path from the repository root, which is the working folder.
_sw_name=$1
shift

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$_sw_name"; }

for _sw_arg in "$@"; do
  case "$_sw_arg" in --help|-h) usage; exit 0 ;; esac
done

# bad_argument ARG: an argument the script does not take.
bad_argument() {
  echo "$_sw_name: unknown argument \"$1\"" >&2
  usage >&2
  exit 2
}

# need_value FLAG VALUE REGEX WHAT: VALUE, the argument after FLAG ("" when there is
# none), must match REGEX; WHAT says what it needs.
need_value() {
  [ -n "$2" ] || { echo "$_sw_name: $1 needs a value" >&2; exit 2; }
  [[ "$2" =~ $3 ]] || { echo "$_sw_name: $1 needs $4, got \"$2\"" >&2; exit 2; }
}

if [ -n "${JOBS:-}" ]; then
  [[ "$JOBS" =~ ^[1-9][0-9]*$ ]] || { echo "$_sw_name: JOBS needs a whole number > 0, got \"$JOBS\"" >&2; exit 2; }
  export CMAKE_BUILD_PARALLEL_LEVEL=$JOBS CTEST_PARALLEL_LEVEL=$JOBS
fi
