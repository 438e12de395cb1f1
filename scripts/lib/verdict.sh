# shellcheck shell=bash
# What failed, said where the end of a log shows it: sourced by the scripts that run suites.
# Each failure is kept in the sourcing script's failures array and, where the test command
# runs the script, in the file SPHERE_FAILURE_LOG names, from which the test command's last
# lines name every failure of every stage; so is each target's account (tell_target).
failures=()

# Says how one target's suites ran and what its comparison found: printed now with the
# script's prefix and, where the test command runs the script, kept in the file
# SPHERE_TARGETS_LOG names, from which the command's last lines tell every target.
tell_target() {  # prefix, text...
  local prefix=$1
  shift
  echo "$prefix: $*"
  if [[ -n ${SPHERE_TARGETS_LOG:-} ]]; then echo "$*" >>"$SPHERE_TARGETS_LOG"; fi
}

# Records one failure: a suite and the test that failed, or what a check found.
fail() {  # text...
  failures+=("$*")
  if [[ -n ${SPHERE_FAILURE_LOG:-} ]]; then echo "$*" >>"$SPHERE_FAILURE_LOG"; fi
}

# Runs a build tree's tests; each test that failed is a failure of its own, named by suite
# and test. A run that ends badly without naming a test (a discovery that failed, say) is
# one failure of the suite's.
ctest_suite() {  # suite name, build directory, ctest arguments...
  local suite=$1 dir=$2 listed="$2/Testing/Temporary/LastTestsFailed.log" name
  shift 2
  rm -f "$listed"
  ctest --test-dir "$dir" --output-on-failure "$@" && return 0
  if [[ -s $listed ]]; then
    while IFS= read -r name; do fail "$suite: ${name#*:}"; done <"$listed"
  else
    fail "$suite: ctest failed without naming a test"
  fi
  return 1
}

# Ends the script: status 1 with each failure on a line of its own, if any.
finish() {  # the summary lines' prefix
  local failure
  ((${#failures[@]})) || return 0
  for failure in "${failures[@]}"; do echo "$1: failed: $failure"; done
  exit 1
}
