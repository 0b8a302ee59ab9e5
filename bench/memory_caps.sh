#!/usr/bin/env bash
# The batch ("-r in,out") under caps on its address space (prlimit --as, in GB of 10^9
# bytes) with a 200-megapixel JPEG (16000 x 12500), a 16000 x 16000 PNG and a grey one of
# strong grain: for each cap, each effect (corvane_batch_bench, seed 1) and the program
# itself (corvane-bw, a random effect), each output form, a few runs each, and what they
# ended with: written, or the first line the batch printed; beside it the largest VmPeak of
# the runs that wrote. Then three checks: every run of a cap, road and output ends the
# same, no cap refuses what a smaller one wrote, and every refusal's "needs about X; Y can
# be used" has X above Y.
#
#   bench/memory_caps.sh [--runs N (default 3)] [--caps "2.0 2.5 ..."] [--pictures "jpeg png grey"]
#                        [--roads "BlackWhite ... program"] [--outputs "jpg png tif"]
#
# Builds build/bench (Release) when needed; the pictures are made with vips (package
# libvips-tools) and kept in build/memory-caps. Runs under xvfb-run when there is no display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

runs=3
caps="2.0 2.5 2.6 2.7 2.8 2.9 3.0 3.05 3.1"
pictures="jpeg png"
roads="BlackWhite CorvaneBlackWhite CorvaneInfrared program"
outputs="jpg"
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --caps) caps="$2"; shift 2 ;;
        --pictures) pictures="$2"; shift 2 ;;
        --roads) roads="$2"; shift 2 ;;
        --outputs) outputs="$2"; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--caps \"2.0 2.5 ...\"] [--pictures \"jpeg png grey\"] [--roads \"...\"] [--outputs \"jpg png tif\"]" >&2; exit 2 ;;
    esac
done

for tool in vips prlimit bc; do
    if ! command -v "$tool" > /dev/null; then
        echo "$tool is missing (packages libvips-tools, util-linux and bc)" >&2
        exit 1
    fi
done

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" --runs "$runs" --caps "$caps" --pictures "$pictures" --roads "$roads" --outputs "$outputs"
fi

build="$root/build/bench"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF > /dev/null
fi
cmake --build "$build" -j "${CORVANE_JOBS:-2}" --target corvane_batch_bench corvane-bw > /dev/null

# The pictures take minutes to make: kept for the next run.
pictureFolder="$root/build/memory-caps"
mkdir -p "$pictureFolder"
make_picture() {
    local w="$1" h="$2" target="$3" bands="${4:-0 1 2}" grain="${5:-6}" band
    [ -f "$pictureFolder/$target" ] && return
    (
        cd "$pictureFolder"
        # Smooth shapes and grain (fine unless given), like a photograph; each band a byte band at once.
        for band in $bands; do
            vips perlin p.v "$w" "$h" --cell-size $((97 + band * 61))
            vips linear p.v s.v 110 128
            vips gaussnoise n.v "$w" "$h" --sigma "$grain" --mean 0
            vips add s.v n.v c.v
            vips cast c.v "b$band.v" uchar
            rm -f p.v s.v n.v c.v
        done
        if [ -f b1.v ]; then vips bandjoin "b0.v b1.v b2.v" rgb8.v; else mv b0.v rgb8.v; fi
        case "$target" in
            *.jpg) vips copy rgb8.v "$target.part.jpg[Q=92]" && mv "$target.part.jpg" "$target" ;;
            *.png) vips copy rgb8.v "$target.part.png[compression=4]" && mv "$target.part.png" "$target" ;;
        esac
        rm -f ./*.v
    )
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A settings folder of its own: no running program takes the batch over.
export HOME="$work/home"
mkdir -p "$HOME"
cd "$work"

# One batch under the cap: "written", or the first line it printed, without the
# program's name and the picture's folder. The batch bench's VmPeak goes to peak.txt.
run_once() {
    local cap="$1" road="$2" input="$3" output="$4" bytes status
    bytes=$(echo "$cap * 1000000000 / 1" | bc)
    set +e
    if [ "$road" = program ]; then
        prlimit --as="$bytes" "$build/corvane-bw" -r "$input,out.$output" > out.txt 2>&1
    else
        prlimit --as="$bytes" "$build/corvane_batch_bench" "$road" "$input" "out.$output" --seed 1 > out.txt 2>&1
    fi
    status=$?
    set -e
    rm -f out*."$output"
    sed -n 's/^peaks .*VmPeak \([0-9]*\) kB.*/\1/p' out.txt > peak.txt
    if [ "$status" = 0 ]; then
        echo written
    else
        local line
        line=$(grep -v '^phases\|^peaks' out.txt | head -n 1 | sed -e 's/^Corvane Black & White: //' -e "s|$pictureFolder/||g")
        echo "exit $status: ${line:-(nothing printed)}"
    fi
}

# The first run installs the presets; it is not counted.
make_picture 64 48 tiny.jpg
"$build/corvane-bw" -r "$pictureFolder/tiny.jpg,out.jpg" > /dev/null 2>&1 || true
rm -f out*.jpg

failed=0
for picture in $pictures; do
    case "$picture" in
        jpeg) name=jpeg200.jpg; make_picture 16000 12500 "$name"; title="200 MP JPEG, 16000 x 12500" ;;
        png) name=png16k.png; make_picture 16000 16000 "$name"; title="16000 x 16000 PNG" ;;
        # Strong grain, which the local contrast keeps: the most a JPEG writer has to code.
        grey) name=grey16k.png; make_picture 16000 16000 "$name" 0 24; title="16000 x 16000 grey PNG, strong grain" ;;
        *) echo "unknown picture $picture (jpeg, png, grey)" >&2; exit 2 ;;
    esac
    input="$pictureFolder/$name"
    echo
    echo "## $title ($(du -m "$input" | cut -f1) MB), $runs runs a cap, $(nproc) processors"
    echo
    echo "| cap GB | road | output | outcome | VmPeak MiB |"
    echo "|---|---|---|---|---|"

    for pair in $(for r in $roads; do for o in $outputs; do echo "$r:$o"; done; done); do
        road="${pair%:*}" output="${pair#*:}"
        wroteAt=""
        for cap in $caps; do
            outcomes=()
            peak=0
            for ((i = 0; i < runs; ++i)); do
                outcomes+=("$(run_once "$cap" "$road" "$input" "$output")")
                if [ "${outcomes[$i]}" = written ] && [ -s peak.txt ] && [ "$(cat peak.txt)" -gt "$peak" ]; then
                    peak=$(cat peak.txt)
                fi
            done
            distinct=$(printf '%s\n' "${outcomes[@]}" | sort -u | wc -l)
            if [ "$distinct" = 1 ]; then
                outcome="${outcomes[0]} ($runs of $runs)"
            else
                outcome="DIFFERING: $(printf '%s / ' "${outcomes[@]}")"
                failed=1
            fi

            # A refusal's figures must say the picture does not fit.
            for o in "${outcomes[@]}"; do
                figures=$(echo "$o" | sed -n 's/.*needs about \([0-9.]*\) \([GM]\)B; \([0-9.]*\) \([GM]\)B can be used.*/\1 \2 \3 \4/p')
                if [ -n "$figures" ]; then
                    read -r needs needsUnit usable usableUnit <<< "$figures"
                    [ "$needsUnit" = G ] && needs=$(echo "$needs * 1000" | bc)
                    [ "$usableUnit" = G ] && usable=$(echo "$usable * 1000" | bc)
                    if [ "$(echo "$needs > $usable" | bc)" != 1 ]; then
                        outcome="$outcome; FALSE SENTENCE"
                        failed=1
                    fi
                fi
            done

            # No cap refuses what a smaller one wrote.
            if [ "${outcomes[0]}" = written ]; then
                [ -z "$wroteAt" ] && wroteAt="$cap"
            elif [ -n "$wroteAt" ]; then
                outcome="$outcome; REFUSED AFTER $wroteAt GB WROTE"
                failed=1
            fi
            peakText=-
            [ "$peak" -gt 0 ] && peakText=$((peak / 1024))
            echo "| $cap | $road | $output | $outcome | $peakText |"
        done
    done
done

exit "$failed"
