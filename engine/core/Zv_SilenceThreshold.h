#pragma once

namespace ZEV {

// −96 dBFS: a block is silent when no sample's magnitude exceeds this.
constexpr float kSilenceThreshold = 1.5848933e-5f;

} // namespace ZEV
