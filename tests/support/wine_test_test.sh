#!/bin/sh
# wine-test through a stand-in for wine that ends its first FAILS starts
# with status 5 before printing anything, then prints its arguments and
# ends with status RC: only a start that printed nothing is made again, at
# most twice, each said on the standard error and in wine-restarts.log
# beside the program, and the status is the program's.
#
# usage: wine_test_test.sh WINE_TEST WORK_DIR
set -u
wrapper=$1
work=$2
rm -rf "$work" && mkdir -p "$work" || exit 2
cat >"$work/wine" <<'EOF'
#!/bin/sh
n=$(($(cat "$COUNT") + 1))
echo "$n" >"$COUNT"
[ "$n" -le "$FAILS" ] && exit 5
echo "ran $*"
exit "$RC"
EOF
chmod +x "$work/wine"
: >"$work/prog.exe"
export COUNT="$work/count"
failures=0

# check FAILS RC STATUS STARTS LOG_LINES: the wrapper ends with STATUS,
# having started the program STARTS times and logged LOG_LINES lines.
check() {
  echo 0 >"$COUNT"
  rm -f "$work/wine-restarts.log"
  FAILS=$1 RC=$2 "$wrapper" "$work/wine" "$work/prog.exe" --gtest_filter='A.B' 'two words' \
    >"$work/out" 2>"$work/err"
  status=$?
  starts=$(cat "$COUNT")
  logged=0
  [ -e "$work/wine-restarts.log" ] && logged=$(wc -l <"$work/wine-restarts.log")
  said=$(wc -l <"$work/err")
  if [ "$status" -ne "$3" ] || [ "$starts" -ne "$4" ] || [ "$logged" -ne "$5" ] ||
    [ "$said" -ne "$5" ]; then
    echo "FAILS=$1 RC=$2: status $status (not $3), $starts starts (not $4)," \
      "$logged lines logged and $said said (not $5)"
    failures=$((failures + 1))
  fi
  # What a start that ran printed reaches the output whole, arguments as given.
  if [ "$starts" -gt "$1" ] && [ "$(cat "$work/out")" != "ran $work/prog.exe --gtest_filter=A.B two words" ]; then
    echo "FAILS=$1 RC=$2: the program's output came through as: $(cat "$work/out")"
    failures=$((failures + 1))
  fi
}

check 0 0 0 1 0  # a start that ran
check 0 1 1 1 0  # a test that failed: its status, never a second start
check 1 0 0 2 1  # ended before it began once, then ran
check 2 1 1 3 2  # twice, then the test failed
check 3 0 5 3 3  # three times: wine's status, said
if ! grep -q '(start 3 of 3); the test fails with that status$' "$work/err"; then
  echo "the last start is not said to fail the test: $(cat "$work/err")"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "wine-test: only a start that printed nothing was made again"
exit "$failures"
