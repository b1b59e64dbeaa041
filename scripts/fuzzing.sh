# Sourced by scripts/fuzz.sh and by its test.
#
# run_fuzz_targets BUILD SECONDS SEEDS: runs each libFuzzer target BUILD/fuzz/fuzz_* for SECONDS
# (the two that drive the main window three times that) on its corpus in BUILD/corpus and its
# seeds in SEEDS, printing its figures. A target fails when it exits with anything but 0, does
# not end in time, or leaves any artifact (crash-, leak-, timeout-, oom-, slow-unit-, ...): each
# failure is named with its target and the input it left, or its last lines where it left none.
# Returns 1 when any target failed.
run_fuzz_targets() {
  local build="$1" seconds="$2" seeds_root="$3"
  local target name corpus seeds time artifacts log status input inputs failed=0
  for target in "$build"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name="$(basename "$target")"
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "$seeds_root/${name#fuzz_}" ] && seeds=("$seeds_root/${name#fuzz_}")
    # Each target's artifacts apart, so that each is seen, also those of a run before.
    artifacts="$build/artifacts/$name"
    rm -rf "$artifacts"
    mkdir -p "$artifacts"
    log="$build/fuzz-$name.log"
    # The two targets that drive the main window per input run near 1,000 inputs a second;
    # they get three times the time so that each still tries some tens of thousands.
    case "$name" in
      fuzz_config_text_file | fuzz_image_decoders) time=$((seconds * 3)) ;;
      *) time="$seconds" ;;
    esac
    echo "-- $name (${time}s)"
    status=0
    (cd "$build" && timeout $((time + 60)) "$target" -max_total_time="$time" -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}") >"$log" 2>&1 || status=$?
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|==[0-9]+==ERROR|SUMMARY)' \
      "$log" || true
    inputs=("$artifacts"/*)
    [ -e "${inputs[0]}" ] || inputs=()
    [ "$status" -eq 0 ] && [ ${#inputs[@]} -eq 0 ] && continue
    failed=1
    if [ "$status" -eq 124 ]; then
      echo "FAILED: $name did not end within $((time + 60)) s"
    else
      echo "FAILED: $name exited with $status"
    fi
    for input in "${inputs[@]}"; do echo "  input: $input"; done
    if [ ${#inputs[@]} -eq 0 ] && [ -s "$log" ]; then
      echo "  no input was left; the target's last lines (all of them in $log):"
      tail -n 15 "$log" | sed 's/^/    /'
    elif [ ${#inputs[@]} -eq 0 ]; then
      echo "  no input was left, and the target wrote nothing: it failed before it ran any"
    fi
  done
  return "$failed"
}
