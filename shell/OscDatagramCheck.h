#pragma once
#include <cstddef>

namespace ZEV {

// True when an OSC datagram's bundle framing can be walked safely: a
// datagram that is not a bundle passes (the message parser checks it); a
// bundle must be "#bundle", a time tag and elements whose sizes are
// positive, multiples of 4 and inside the bundle, nested bundles the same.
// Some oscpack versions loop forever on a bundle element of size -4, so
// receivers drop every datagram that fails before oscpack sees it.
bool isWellFramedOscDatagram(char const* data, std::size_t size);

} // namespace ZEV
