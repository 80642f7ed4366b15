# How the effect chain's settings move (the CSV of effect_steps): a
# full-range step of each setting at 5 ms, and a 200 Hz sine through a
# Quality change from Exact to 4x.
#   gnuplot -e "data='steps.csv'; out='steps.png'" bench/effect_steps.gp
set terminal pngcairo size 1100,760 font "DejaVu Sans,10"
set output out
set datafile separator ","
set multiplot layout 2,2 title "qz:Vorlix effect chain at 48 kHz: a full-range step of each setting at 5 ms" font ",12"
set grid
set xlabel "ms"
set xrange [0:50]

set title "Drive and Output: straight in dB over 20 ms"
set ylabel "gain, dB"
set yrange [-40:40]
set key bottom right
plot data using 1:2 every ::1 with lines lw 2 lc rgb "#1f5fa8" title "Drive -24 -> +36 dB", \
     data using 1:3 every ::1 with lines lw 2 lc rgb "#c0392b" title "Output -36 -> +24 dB"

set title "Mix and Bypass: straight in the amount over 20 ms"
set ylabel "share"
set yrange [-0.05:1.05]
plot data using 1:4 every ::1 with lines lw 2 lc rgb "#1f5fa8" title "Mix 0 -> 100 % (processed share)", \
     data using 1:5 every ::1 with lines lw 2 dt 2 lc rgb "#c0392b" title "Bypass off -> on (dry share)"

set title "Quality Exact -> 4x: the output's level"
set ylabel "level"
plot data using 1:6 every ::1 with lines lw 2 lc rgb "#1f5fa8" title "10 ms out, silent while the filters fill, 10 ms in"

set title "Quality Exact -> 4x: a 200 Hz sine at 0.8 through the module (T = 0.5)"
set ylabel "sample"
set yrange [-0.6:0.6]
plot data using 1:7 every ::1 with lines lw 1.5 lc rgb "#1f5fa8" title "output"
unset multiplot
