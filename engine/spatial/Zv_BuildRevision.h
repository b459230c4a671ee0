#pragma once

namespace ZEV {
// The source revision the library was built from: 12 lowercase hex digits.
char const* buildRevision();
} // namespace ZEV
