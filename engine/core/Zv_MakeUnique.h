/*
 * Forwards its arguments to new T and hands the object to a unique_ptr.
 */
#pragma once
#include <memory>
#include <utility>

namespace ZEV {
template <typename T, typename... Args>
std::unique_ptr<T> make_unique(Args&&... args)
{
    return std::unique_ptr<T>(new T(std::forward<Args>(args)...));
}
} // namespace ZEV
