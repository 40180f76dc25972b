#pragma once
// How the shell ends on SIGINT, SIGTERM and SIGHUP: a thread of its own runs the process-exit handlers (the
// plug-in's file servers leave no stop block behind; the servers end with their parent) and then ends the
// process by that signal, as a shell expects. Installed once by main, before anything else runs.
namespace edc_host {

void InstallExitSignals();

}  // namespace edc_host
