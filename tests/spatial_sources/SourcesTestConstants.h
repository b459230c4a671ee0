#pragma once
// Constants the source tests share.
namespace SourcesTest {

constexpr double kPi = 3.14159265358979323846;

} // namespace SourcesTest
