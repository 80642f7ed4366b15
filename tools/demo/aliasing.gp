# The demo's picture of aliasing: the spectrum of a 9 kHz sine at amplitude
# 1.0 through the module at T = 0.5, 48 kHz, rendered by `vorlix-host
# render` in Exact and at 4x, as demo_spectrum measures it. Called by
# `./dev demo` with
#   -e "dir='demo-output'; out='docs/aliasing.png'; exact=-16.6; four=-67.9"
# (exact and four: the aliasing ratios demo_spectrum printed, in dB).
set terminal pngcairo size 1000,560 font "DejaVu Sans,10"
set output out
set datafile separator ","
set multiplot layout 2,1 title "qz:Vorlix at T = 0.5: a 9 kHz sine at amplitude 1.0, 48 kHz, through vorlix-host render" font ",12"

set xrange [0:24]
set yrange [-140:15]
set xtics 1
set ytics 20
set grid
set ylabel "dB against the fundamental"
# Columns: hz, dB, harmonic (1 for the fundamental, its harmonics below
# 24 kHz and DC), peak. Harmonics in blue; everything else, the aliases
# folded back from above 24 kHz, in red, each peak labelled with its level.
aliases(harmonic, db) = harmonic == 0 ? db : NaN
harmonics(harmonic, db) = harmonic == 1 ? db : NaN
aliasPeak(harmonic, peak) = harmonic == 0 && peak == 1

set title sprintf("Quality Exact (the module at 48 kHz): aliasing %.1f dB", exact)
unset xlabel
set key top left opaque box
plot dir."/aliasing-exact.csv" using ($1/1000):(aliases($3, $2)) every ::1 with lines lw 1.5 lc rgb "#c0392b" \
       title "aliases: everything not a harmonic", \
     "" using ($1/1000):(harmonics($3, $2)) every ::1 with lines lw 2 lc rgb "#1f5fa8" \
       title "the fundamental and its harmonics", \
     "" using ($1/1000):(aliasPeak($3, $4) ? $2 : NaN):(sprintf("%.1f", $2)) every ::1 with labels offset 0,0.7 \
       tc rgb "#c0392b" notitle

set title sprintf("Quality 4x: aliasing %.1f dB (render takes the 40 frames of latency off, so the output lines up with the input)", four)
set xlabel "kHz"
unset key
plot dir."/aliasing-4x.csv" using ($1/1000):(aliases($3, $2)) every ::1 with lines lw 1.5 lc rgb "#c0392b", \
     "" using ($1/1000):(harmonics($3, $2)) every ::1 with lines lw 2 lc rgb "#1f5fa8", \
     "" using ($1/1000):(aliasPeak($3, $4) ? $2 : NaN):(sprintf("%.1f", $2)) every ::1 with labels offset 0,0.7 \
       tc rgb "#c0392b"
unset multiplot
