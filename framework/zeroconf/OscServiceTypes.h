#pragma once
// DNS-SD service types of the suite's OSC services, as "<type>,<subtype>".
// avahi accepts a subtype only when "<subtype>._sub.<type>" is a valid
// subtype name, which needs the leading "_"; without it a registration
// fails and a browse finds nothing. Peers register these exact forms.
namespace ZEV {

// Helmix's OSC transport clock.
inline constexpr char kOscClockServiceType[] = "_osc._udp,_orvanix-clock";
// Head trackers that send the listener orientation.
inline constexpr char kOscOrientationServiceType[] = "_osc._udp,_orvanix-orientation";

} // namespace ZEV
