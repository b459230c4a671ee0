#pragma once
// Shared by the idle-editor benchmarks: shows an editor in a window of its
// own, runs the message loop through a warm-up and then measures the CPU
// time of the whole process (every thread) over a span of wall time, with
// the share of the message thread, JUCE's timer thread, JUCE's GL render
// thread and Mesa's llvmpipe threads. Run under a display: xvfb-run -a build/bench_<name>
#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace juce {
// JUCE's Linux message loop step (no modal loops in this build).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace idle_bench {

constexpr int kWarmUpMs = 5000;
constexpr int kMeasureMs = 10000;

// Runs the message loop, sleeping in it between events, for the given time.
inline void runMessageLoopFor(int milliseconds)
{
    bool done = false;
    juce::Timer::callAfterDelay(milliseconds, [&done] { done = true; });
    while (!done)
        juce::dispatchNextMessageOnSystemQueue(false);
}

inline double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto const seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds per group of threads: "message" (this thread), "timer"
// (JUCE's timer thread), "gl" (JUCE's render thread), "llvmpipe" (Mesa's),
// "other"; from /proc/self/task.
inline std::map<std::string, double> threadGroupSeconds()
{
    std::map<std::string, double> groups;
    double const tick = double(sysconf(_SC_CLK_TCK));
    for (auto const& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false)) {
        std::ifstream in(task.getChildFile("stat").getFullPathName().toStdString());
        std::string line;
        std::getline(in, line);
        auto const open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::string const name = line.substr(open + 1, close - open - 1);
        // After the name: state, then fields 4.. ; utime and stime are fields 14 and 15.
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int index = 3; rest >> field; ++index) {
            if (index == 14)
                utime = std::stod(field);
            if (index == 15) {
                stime = std::stod(field);
                break;
            }
        }
        std::string group = "other";
        if (task.getFileName().getIntValue() == int(getpid()))
            group = "message";
        else if (name == "JUCE Timer")
            group = "timer";
        else if (name == "OpenGL Renderer")
            group = "gl";
        else if (name.rfind("llvmpipe", 0) == 0)
            group = "llvmpipe";
        groups[group] += (utime + stime) / tick;
    }
    return groups;
}

// Shows the editor, lets it warm up, measures; the counters give the share
// of one core (percent) in all and per group of threads, and CPU seconds.
inline void measureIdleEditor(benchmark::State& state, juce::AudioProcessorEditor& editor)
{
    editor.setTopLeftPosition(20, 20);
    editor.addToDesktop(0);
    editor.setVisible(true);
    runMessageLoopFor(kWarmUpMs);

    double seconds = 0.0, wall = 0.0;
    std::map<std::string, double> before, after;
    for (auto _ : state) {
        before = threadGroupSeconds();
        double const start = processCpuSeconds();
        auto const began = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopFor(kMeasureMs);
        wall = (juce::Time::getMillisecondCounterHiRes() - began) * 1e-3;
        seconds = processCpuSeconds() - start;
        after = threadGroupSeconds();
        state.SetIterationTime(wall);
    }
    state.counters["cpu_s"] = seconds;
    state.counters["core_pct"] = 100.0 * seconds / wall;
    for (auto const* group : { "message", "timer", "gl", "llvmpipe", "other" })
        state.counters[std::string(group) + "_pct"] = 100.0 * (after[group] - before[group]) / wall;
    editor.removeFromDesktop();
}

// The editor of a freshly made processor, prepared at 48 kHz in 512-frame
// blocks, measured as above.
template <typename Processor>
void measureIdleEditorOf(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = std::make_unique<Processor>();
    processor->prepareToPlay(48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
    measureIdleEditor(state, *editor);
    editor.reset();
    processor.reset();
}

} // namespace idle_bench
