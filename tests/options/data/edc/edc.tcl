namespace eval edc {}

# Ends normally but reports a failure the way the Vantor API does.
proc edc::fail {text} {
  return "  EDC_Error_Info: $text  "
}

proc edc::echo {text} {
  return $text
}

package provide edc 3.4
