# Records what the plug-in asks of the Device Vantor so tests can read it back.
namespace eval vexor {
  variable calls {}
  variable opened {}
}

proc vexor::open {args} {
  variable calls
  variable opened
  lappend calls [list open {*}$args]
  # Each workspace exactly as the word after -w arrived.
  set at [lsearch -exact $args -w]
  if {$at >= 0} {
    lappend opened [lindex $args [expr {$at + 1}]]
  }
  return "opened"
}

# The workspaces vexor::open was asked for, in call order.
proc vexor::opened {} {
  variable opened
  return $opened
}

proc vexor::run {file} {
  variable calls
  lappend calls [list run $file]
  if {![file exists $file]} {
    return "EDC_Error_Info: no such test case $file"
  }
  return "done"
}

proc vexor::calls {} {
  variable calls
  return $calls
}

package provide vexor 1.4
