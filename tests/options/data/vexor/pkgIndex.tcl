# Test stand-in for the Device Vantor's Tcl API.
package ifneeded vexor 1.4 [list source [file join $dir vexor.tcl]]
