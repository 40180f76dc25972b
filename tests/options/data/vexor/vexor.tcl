# Records what the plug-in asks of the Device Vantor so tests can read it back.
namespace eval vexor {
  variable calls {}
}

proc vexor::open {args} {
  variable calls
  lappend calls [list open {*}$args]
  return "opened"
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
