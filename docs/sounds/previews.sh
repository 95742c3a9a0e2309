#!/bin/bash
# Regenerates the sound previews in this folder from a build's data folder:
#   bash docs/sounds/previews.sh build/data
# stats.txt (sox figures of every file), spectrogram sheets, and sample.ogg (a short medley).
set -euo pipefail
data=${1:?usage: previews.sh <data folder>}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

{
    printf '%-16s %8s %9s %9s %9s\n' file length_s peak_dB rms_dB crest
    for f in "$data"/*.wav "$data"/muzyka1.ogg; do
        sox "$f" -n stats 2>"$tmp/s" || true
        awk -v name="$(basename "$f")" '
            /^Pk lev dB/ {pk=$4} /^RMS lev dB/ {rms=$4} /^Crest factor/ {cr=$3} /^Length s/ {len=$3}
            END {printf "%-16s %8s %9s %9s %9s\n", name, len, pk, rms, cr}' "$tmp/s"
    done
    echo
    echo "sox $(sox --version | awk '{print $NF}'); peak and RMS over the whole file (the tune: both channels together); crest = peak / RMS."
} >"$here/stats.txt"

sheet() { # sheet <output> <files...>
    local out=$1; shift
    local pngs=()
    for f in "$@"; do
        sox "$data/$f" -n remix 1 spectrogram -x 360 -y 129 -z 90 -t "${f%.*}" -o "$tmp/${f%.*}.png"
        pngs+=("$tmp/${f%.*}.png")
    done
    montage "${pngs[@]}" -tile 4x -geometry +2+2 "$here/$out"
}
sheet frog_sounds.png hopgl.wav hop.wav splash.wav mlask1.wav mlask2.wav mlask3.wav gulp1.wav burp1.wav burp2.wav
sheet birds.png ptak{1..12}.wav
sheet pond.png swierszcz1.wav swierszcz2.wav wiatr1.wav wrona1.wav wrona2.wav wrona3.wav zaby{1..4}.wav muchy1.wav muchy2.wav deszcz.wav
sox "$data/muzyka1.ogg" -n remix 1 trim 8 8 rate 8k spectrogram -x 800 -y 257 -z 70 -t "muzyka1 8-16 s (first verse)" -o "$here/tune_verse.png"

# The medley: the frog's sounds, a little of the pond, then the tune's first verse.
parts=()
for f in hopgl hop mlask1 gulp1 burp1 splash mlask3 burp2 ptak2 ptak7 zaby1 wrona2; do
    sox "$data/$f.wav" -r 44100 -c 1 "$tmp/$f.wav" pad 0 0.2
    parts+=("$tmp/$f.wav")
done
sox "$data/muzyka1.ogg" -c 1 "$tmp/tune.wav" trim 8 6 fade 0 6 1
sox "${parts[@]}" "$tmp/tune.wav" -C 0 "$here/sample.ogg"
