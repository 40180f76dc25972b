# Demo stand-in for the template library's Tcl API; the demo calls none of it.
namespace eval edc {}

package provide edc 3.4
