#pragma once
#include <cstddef>

namespace ZEV {

// True when an OSC datagram can be walked safely: a bundle must be
// "#bundle", a time tag and elements whose sizes are positive, multiples of
// 4 and inside the bundle, nested bundles the same; a message (alone or in
// a bundle) must have a padded address, then either nothing or padded type
// tags of known types whose arguments all lie inside it. Some oscpack
// versions loop forever on a bundle element of size -4 and read past a
// message after a blob's size field, so receivers drop every datagram that
// fails before oscpack sees it.
bool isWellFramedOscDatagram(char const* data, std::size_t size);

} // namespace ZEV
