#!/bin/sh
# Renders the spoken sounds with espeak-ng and shapes them with sox into raw
# signed 16-bit mono takes at 22050 Hz, one NAME.raw per sound, in OUT_DIR.
# make_sounds then trims, normalises and fits each take to its sample count.
#
#   make_speech.sh OUT_DIR
set -eu

out=${1:?usage: make_speech.sh OUT_DIR}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

RATE=22050
# Room left in each sound for the onset and a short silent tail.
MARGIN=600

# say NAME SAMPLES TEXT "ESPEAK OPTIONS" TAIL_SECONDS "SOX EFFECTS"
say() {
    name=$1 samples=$2 text=$3 voice=$4 tail=$5 shape=$6
    # shellcheck disable=SC2086 # the option strings are word lists
    # A wide pitch range gives the words a lively, arcade-announcer swing.
    espeak-ng -m $voice -w "$work/$name.espeak.wav" \
        "<speak><prosody range='x-high'>$text</prosody></speak>" 2>/dev/null
    # The synthesiser stops its last vowel short: trim, then let it die away
    # before the shaping and a touch of room add a soft tail.
    sox -R -D "$work/$name.espeak.wav" "$work/$name.trim.wav" \
        silence 1 0.002 0.3% reverse silence 1 0.002 0.3% reverse
    # shellcheck disable=SC2086
    sox -R -D "$work/$name.trim.wav" "$work/$name.shaped.wav" fade q 0 -0 "$tail" gain -6 $shape rate -v $RATE \
        silence 1 0.002 0.3% reverse silence 1 0.002 0.3% reverse
    have=$(soxi -s "$work/$name.shaped.wav")
    room=$((samples - MARGIN))
    if [ "$have" -gt "$room" ]; then
        # Too long for its slot: speed it up without changing the pitch.
        factor=$(awk -v h="$have" -v r="$room" 'BEGIN { printf "%.4f", h / r * 1.01 }')
        sox -R -D "$work/$name.shaped.wav" "$work/$name.fit.wav" tempo -s "$factor"
    else
        cp "$work/$name.shaped.wav" "$work/$name.fit.wav"
    fi
    sox -R -D "$work/$name.fit.wav" -t raw -e signed -b 16 -c 1 -r $RATE "$out/$name.raw" gain -n -3
    echo "$name: $(soxi -s "$work/$name.fit.wav") of $samples samples"
}

# Announcer words: a bright, slightly high voice, clear consonants.
WORDS="highpass 90 compand 0.004,0.08 -60,-60,-40,-24,-20,-10,0,-5 -2 treble +3 3500 pad 0 0.2 reverb 20 60 25 100 0 -3"
say GO 10227 "Go!" "-v en-us -p 99 -s 140 -a 120" 0.08 "$WORDS"
say READY 17654 "Ready?" "-v en-us -p 99 -s 110 -a 120" 0.07 "$WORDS"
# A short fade here: the word ends on the burst of its "t".
say BEST 18046 "Best!" "-v en-us -p 99 -s 130 -a 120" 0.015 "$WORDS"
# The creature calls its own name: spoken slowly, then played back faster so
# pitch and formants rise together into a small voice.
say MORVELIN 13602 "Morvelin!" "-v en-us+f4 -p 99 -s 125 -a 120" 0.05 "speed 1.5 highpass 150 $WORDS"
