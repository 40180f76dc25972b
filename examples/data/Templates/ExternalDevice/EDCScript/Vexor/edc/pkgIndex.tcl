# Demo stand-in for the template library's Tcl API.
package ifneeded edc 3.4 [list source [file join $dir edc.tcl]]
