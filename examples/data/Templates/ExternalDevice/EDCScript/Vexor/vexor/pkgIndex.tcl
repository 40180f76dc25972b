# Demo stand-in for the Device Vantor's Tcl API, found on the script library's path.
package ifneeded vexor 1.4 [list source [file join $dir vexor.tcl]]
