#!/usr/bin/env bash
# Byte comparison of two builds of sarvik-cli over generated jobs and hand-made variants: every command's
# standard output, standard error, exit status and written file must be identical.
# Usage: bench/compare_outputs.sh OLD_BIN_DIR NEW_BIN_DIR   (each holding sarvik-cli; NEW also make_job)
set -uo pipefail
old=$1/sarvik-cli
new=$2/sarvik-cli
make_job=$2/make_job
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

# Runs one command line with both builds; OUT names the file argument the command writes, if any.
compare() {
    local out=$1
    shift
    local attempt
    for attempt in 1 2; do
        local differs=0
        for side in old new; do
            local bin=$old
            [[ $side == new ]] && bin=$new
            # The written file goes to one path for both builds, as error texts may name it.
            local args=("$1" "$2")
            [[ -n $out ]] && args+=("$work/written.$out")
            args+=("${@:3}")
            rm -f "$work/written.$out" "$work/$side.$out"
            "$bin" "${args[@]}" >"$work/$side.stdout" 2>"$work/$side.stderr"
            echo $? >"$work/$side.status"
            [[ -n $out && -e $work/written.$out ]] && mv "$work/written.$out" "$work/$side.$out"
        done
        for part in stdout stderr status ${out:+$out}; do
            if [[ -e $work/old.$part || -e $work/new.$part ]]; then
                cmp -s "$work/old.$part" "$work/new.$part" || differs=1
            fi
        done
        # A report prints the minute it was made; one taken across a minute's turn is taken again.
        [[ $differs == 0 || $out != *.pdf ]] && break
    done
    cases=$((cases + 1))
    if [[ $differs != 0 ]]; then
        failures=$((failures + 1))
        echo "DIFFERS: $*"
    fi
}

jobs=()
for spec in "0 1" "1 2" "7 3" "1000 4" "10000 5" "100000 6"; do
    read -r items seed <<<"$spec"
    "$make_job" "$items" "$work/job-$items.sarvik" "$seed"
    jobs+=("$work/job-$items.sarvik")
done

# Variants a file written elsewhere may hold: integers, extra and reordered members, untagged and
# unknown types, fields out of catalogue order, missing parts, and faults the load must name.
v=$work/variants
mkdir -p "$v"
sched='{"Low Pressure": [[0, 457, "26", 0.5, 4.42], [458, 915, "24", 0.7, 5.64], [916, 1219, "22", 0.8, 6.86], [1220, 1372, "20", 1.0, 8.08], [1373, 3048, "18", 1.3, 10.52], [3049, 9999, "16", 1.6, 12.96]], "Medium Pressure": [[0, 199, "26", 0.5, 4.42]], "High Pressure": []}'
printf '%s' '{"rows": {"a": {"tag": "T1", "vals": {"Width": 500, "Height": 300, "Length": 1200}, "type": "Straight Duct", "note": [1, {"x": null}], "input_unit": "mm"}, "b": {"type": "Elbow", "vals": {"Height": 12.5, "Width": 20, "Angle": 45, "Radius": 6, "Vanes (Qty)": 2, "Extra W": 900}}, "c": {"type": "Round Duct", "vals": {"Length": 1e3}, "input_unit": "Inch", "tag": "K\u00fcche \ud83c\udfed"}, "d": {"type": "Mystery", "vals": {"W9": 1.5e-07, "H": -0.0}}, "e": {"type": "Split Bend", "vals": {}}}, "schedule": '"$sched"', "settings": {"project_name": "V\u00e9rif", "pressure": "Low Pressure", "unit": "Inch", "wastage": " 12,5 "}}' >"$v/mixed.sarvik"
printf '%s' '{"rows": {}}' >"$v/rows-only.sarvik"
printf '%s' '{}' >"$v/empty-object.sarvik"
printf '%s' '{"settings": {"pressure": "Medium Pressure"}, "rows": {"x": {"type": "End Cap", "vals": {"Width": 1, "Height": 2}}, "x": {"type": "End Cap", "vals": {"Width": 3, "Height": 4}}}, "schedule": '"$sched"'}' >"$v/repeated-id.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": 1, "Width": 7, "Height": 2}, "type": "Offset"}}}' >"$v/repeated-member.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": 1e400}}}}' >"$v/huge.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": 9007199254740993, "Height": 123456789012345678901}}}}' >"$v/big-integers.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": NaN, "Height": Infinity}}}, "schedule": {"Low Pressure": [[0, 10, "26", 0.5, -Infinity]]}}' >"$v/bare-words.sarvik"
printf '%s' '{"rows": {"x": {"vals": {}}}}' >"$v/no-type.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap"}}}' >"$v/no-vals.sarvik"
printf '%s' '{"rows": {"x": {"type": 3, "vals": {}}}}' >"$v/type-not-text.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": "1"}}}}' >"$v/val-not-number.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": [1]}}}' >"$v/vals-not-object.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {}, "input_unit": "cm"}}}' >"$v/bad-unit.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {}, "tag": null}}}' >"$v/tag-null.sarvik"
printf '%s' '{"rows": {"x": 5}}' >"$v/row-not-object.sarvik"
printf '%s' '{"rows": [], "schedule": {}}' >"$v/rows-list.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {}}}, "schedule": {"High Pressure": []}}' >"$v/class-missing.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {}}}, "schedule": {"Low Pressure": [[1, 2, 3]]}}' >"$v/short-row.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": 1}}}, "settings": {"unit": "cm"}}' >"$v/bad-setting.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": 1}}}, "settings": {"wastage": 5}}' >"$v/wastage-number.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": 1}}}, "settings": []}' >"$v/settings-list.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": 1}}}, "schedule": 3}' >"$v/schedule-number.sarvik"
printf '%s' '{"rows": {"x": {"type": 1}}, "schedule": 3}' >"$v/two-faults.sarvik"
printf '%s' '{"rows": {"x": {"type": 1}}, "settings": {"pressure": "Nope"}}' >"$v/row-and-setting.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": 1}}}, "rows": {"y": {"type": "Offset", "vals": {"L1": 3}}}}' >"$v/repeated-rows.sarvik"
printf '%s' '{"rows": {"x": {"type": 1}}, "rows": {}}' >"$v/repeated-rows-fault.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": 1}}} ' >"$v/truncated.sarvik"
printf '%s' '{"rows": {"x": {"type": 1, "vals": {}}}, ]' >"$v/fault-then-bad-json.sarvik"
printf '%s' '[1, 2]' >"$v/list.sarvik"
printf '%s' '' >"$v/empty.sarvik"
printf '\xef\xbb\xbf{}' >"$v/bom.sarvik"
printf '{"rows": {"\xff": {}}}' >"$v/latin1.sarvik"
printf '%s' '{"rows": {"x": {"type": "End Cap", "vals": {"Width": 1}, "deep": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]}}}' >"$v/deep.sarvik"
for f in "$v"/*.sarvik; do
    jobs+=("$f")
done
jobs+=("$work/missing.sarvik")

for job in "${jobs[@]}"; do
    compare "" check "$job"
    compare "" table "$job"
    compare "" totals "$job"
    compare resave.sarvik resave "$job"
    for unit in mm Inch; do
        for pressure in "Low Pressure" "High Pressure"; do
            compare "" table "$job" --unit "$unit" --pressure "$pressure" --wastage 7.5
        done
    done
    compare "" totals "$job" --wastage ""
    compare "" table "$job" --wastage "abc"
    compare out.csv csv "$job" --pressure "Medium Pressure"
    case $job in
        */job-100000.sarvik | */job-10000.sarvik) ;;  # the report of the large jobs takes long; 1,000 shows it
        *) compare out.pdf pdf "$job" --unit Inch ;;
    esac
done
echo "$((cases - failures)) passed, $failures failed"
[[ $failures == 0 ]]
