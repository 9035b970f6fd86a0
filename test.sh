#!/usr/bin/env bash
# Installs what is missing, builds both configurations and runs every test tier.
# The last line is the summary 'N passed, N failed', with the flaky tests just above it.
set -u
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

"$root/scripts/deps.sh" || { echo "dependencies could not be installed"; echo "0 passed, 1 failed"; exit 1; }

failed_builds=0
for config in native windows gnupg; do
    started=$SECONDS
    if ! "$root/scripts/build.sh" "$config" > "$root/build-$config.log" 2>&1; then
        echo "build of $config failed:"; tail -n 60 "$root/build-$config.log"
        failed_builds=$((failed_builds + 1))
    fi
    echo "build $config: $((SECONDS - started)) s"
done

. "$root/scripts/wine-env.sh"
zolt_wine_session_start || { echo "no Wine session"; echo "0 passed, 1 failed"; exit 1; }
export ZOLT_WINE_SESSION=1
trap 'zolt_wine_session_stop' EXIT

passed=0; failed=0; flaky=
passed_line='^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$'
jobs=$(nproc)
for config in native windows; do
    dir=$root/build/$config
    [ -f "$dir/CTestTestfile.cmake" ] || continue
    echo "== $config tests"
    started=$SECONDS
    # GUI tests share one display and one focus: they run one at a time.
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE 'serial' > "$dir/ctest-parallel.log" 2>&1
    ctest --test-dir "$dir" --output-on-failure -L 'serial' > "$dir/ctest-serial.log" 2>&1
    # A GUI test that fails is run once more: Wine and Xvfb under load now and then
    # lose a window's first showing. Its first failure is printed below all the
    # same, and a test that passes only the second time is named as flaky.
    rm -f "$dir/ctest-rerun.log"
    if grep -q 'The following tests FAILED' "$dir/ctest-serial.log"; then
        ctest --test-dir "$dir" --output-on-failure -L 'serial' --rerun-failed > "$dir/ctest-rerun.log" 2>&1
        flaky+=$(grep -E "$passed_line" "$dir/ctest-rerun.log" |
            sed -E 's/^.*Test +#[0-9]+: ([^ ]+).*/flaky, passed when run again: \1/')$'\n'
    fi
    for log in "$dir/ctest-parallel.log" "$dir/ctest-serial.log"; do
        # A test's status follows its dotted name; a name may itself say "Failed".
        grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$log" | grep -vE ' Passed +[0-9.]+ sec$' || true
        line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
        if [ -n "$line" ]; then
            total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
            bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
            if [ "$log" = "$dir/ctest-serial.log" ] && [ -f "$dir/ctest-rerun.log" ]; then
                again=$(grep -cE "$passed_line" "$dir/ctest-rerun.log")
                bad=$((bad - again))
            fi
            passed=$((passed + total - bad)); failed=$((failed + bad))
            echo "$(basename "$log"): $line"
        fi
        if grep -q 'The following tests FAILED' "$log"; then
            sed -n '/The following tests FAILED/,$p' "$log"
            # What each failed test printed, so a failure far away can be read.
            awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { show = ($0 !~ / Passed +[0-9.]+ sec$/); n = 0 }
                 /^ *Start +[0-9]+: / { show = 0 }
                 show && n++ < 80' "$log"
        fi
    done
    echo "$config tests: $((SECONDS - started)) s"
done
failed=$((failed + failed_builds))
# A race shows in every log: the tests that passed only when run again stand
# right above the summary.
printf '%s' "$flaky" | grep -v '^$' || true
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
