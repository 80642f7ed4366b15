# The demo's picture: the transfer curve the library computes, and the demo
# signal's waveform before and after it. Called by `./dev demo` with
#   -e "dir='demo-output'; thresh=0.25"
set terminal pngcairo size 1000,420 font "DejaVu Sans,10"
set output dir."/demo.png"
set datafile separator ","
set multiplot layout 1,2 title sprintf("qz:Vorlix, threshold T = %g", thresh) font ",12"

set title "transfer curve (computed by the library)"
set xlabel "input"
set ylabel "output"
set grid
set key top left
set xrange [*:*]
set yrange [-0.8:0.8]
plot dir."/curve.csv" using 1:2 every ::1 with lines lw 2 lc rgb "#1f5fa8" title "output", \
     x with lines dt 2 lc rgb "#999999" title "output = input", \
     thresh with lines dt 3 lc rgb "#c0392b" title "+-T", \
     -thresh with lines dt 3 lc rgb "#c0392b" notitle

set title "waveform: rising sine, then silence"
set yrange [-1:1]
set xlabel "seconds"
set ylabel "sample"
set key top left
plot dir."/input-envelope.csv" using 1:2:3 every ::1 with filledcurves fc rgb "#b8c9e0" title "input", \
     dir."/output-envelope.csv" using 1:2:3 every ::1 with filledcurves fc rgb "#1f5fa8" title "output"
unset multiplot
