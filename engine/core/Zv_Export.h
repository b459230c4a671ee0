#pragma once
// Symbols of libCorehall.so are hidden by default; ZEV_EXPORT marks the
// few that the plug-ins reach (factories, interfaces, shell, VmDSP).
#define ZEV_EXPORT __attribute__((visibility("default")))
