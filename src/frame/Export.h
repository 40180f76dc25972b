#pragma once
// The plug-in is built with hidden visibility; EDC_API marks the classes a host or another plug-in links
// against (the meta-classes it creates, converts to or derives from).
#define EDC_API __attribute__((visibility("default")))
