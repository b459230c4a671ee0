#pragma once
// Asks a GL view for a frame only when what it shows changed. The message
// thread lists the values the view draws from (positions, orientation,
// size, frame number, ...); a frame is wanted when they differ from those
// of the last frame asked for, and again while that frame has not been
// drawn: on every call until the view's first frame (a context whose start
// was put off), every few calls after. The GL thread counts the frames it
// draws.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace ZEV {

class RepaintGate {
public:
    // Message thread: the values of this moment, always in the same order.
    class Values {
    public:
        Values& add(float value)
        {
            list.push_back(value);
            return *this;
        }
        Values& add(std::initializer_list<float> values)
        {
            list.insert(list.end(), values);
            return *this;
        }
        bool operator==(const Values& other) const { return list == other.list; }

    private:
        std::vector<float> list;
    };

    // Message thread: true when the caller must ask for a frame; busy (an
    // animation running) always asks.
    bool wantsFrame(Values now, bool busy = false)
    {
        auto const drawnNow = drawn.load(std::memory_order_acquire);
        bool const undrawn = asked && drawnNow == drawnWhenAsked;
        if (asked && !undrawn)
            starting = false;
        bool const retry = undrawn && (starting || ++callsUndrawn >= kRetryAfterCalls);
        if (asked && !busy && !retry && now == shown)
            return false;
        shown = std::move(now);
        asked = true;
        drawnWhenAsked = drawnNow;
        callsUndrawn = 0;
        return true;
    }

    // Message thread: the next call asks for a frame whatever the values
    // (the view was hidden, its context gone).
    void forget()
    {
        asked = false;
        starting = true;
    }

    // GL thread: a frame was drawn.
    void frameDrawn() { drawn.fetch_add(1, std::memory_order_release); }

private:
    static constexpr int kRetryAfterCalls = 6;

    Values shown;
    bool asked = false;
    bool starting = true; // no frame drawn yet since the view (re)appeared: asked on every call
    std::uint64_t drawnWhenAsked = 0;
    int callsUndrawn = 0;
    std::atomic<std::uint64_t> drawn { 0 };
};

} // namespace ZEV
