# Demo stand-in for the Device Vantor's Tcl API: the simulator plays the application, so opening a
# workspace only checks that the folder is there.
namespace eval vexor {}

proc vexor::open {args} {
  set at [lsearch -exact $args -w]
  if {$at < 0} {
    return "EDC_Error_Info: no workspace given"
  }
  set workspace [lindex $args [expr {$at + 1}]]
  if {![file isdirectory $workspace]} {
    return "EDC_Error_Info: no workspace $workspace"
  }
  return "opened $workspace"
}

package provide vexor 1.4
