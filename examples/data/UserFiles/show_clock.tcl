# Checks the clock line that show_clock.vxtc collects.
proc check_clock {output} {
    return [regexp {\d+:\d+:\d+} $output]
}
