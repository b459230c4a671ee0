#pragma once

namespace ZEV {
namespace Constants {
constexpr int kMaxChannelsProcessed = 31;
}
// Nearest float to 1 / 8388607.
constexpr float kInt24ToNormFloat = 1.0f / 8388607.0f;
} // namespace ZEV
