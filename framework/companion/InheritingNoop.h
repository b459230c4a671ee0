#pragma once
// The placeholder of a single-instance plug-in that takes over when the live
// instance goes while it waits. JUCE's LV2 host builds the replacement of an
// instance in every prepareToPlay before it frees the old one, so the
// replacement starts as a placeholder; the old instance hands it the slot
// as it goes. Holding the slot, the placeholder builds the real processor
// (at the next preparation, state call or editor; never on the audio
// thread), prepares it as it was prepared itself, and hands those calls and
// the blocks to it. Until then, and when building fails, it stays the
// placeholder.
//
// The host's parameter ports stay the placeholder's: the real processor
// inside is reached through its state, its editor and its page.
#include "framework/companion/Noop.h"
#include "framework/companion/SingleInstanceSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace ZEV {
namespace Audio {

// Shows the real processor's editor inside the placeholder's.
class InheritedEditor : public juce::AudioProcessorEditor {
public:
    InheritedEditor(juce::AudioProcessor& owner, juce::AudioProcessor& real)
        : juce::AudioProcessorEditor(owner), content(real.createEditorIfNeeded())
    {
        if (content != nullptr) {
            addAndMakeVisible(*content);
            setSize(content->getWidth(), content->getHeight());
        } else {
            setSize(400, 200);
        }
    }
    void resized() override
    {
        if (content != nullptr)
            content->setBounds(getLocalBounds());
    }
    void childBoundsChanged(juce::Component* child) override
    {
        if (child == content.get())
            setSize(child->getWidth(), child->getHeight());
    }

private:
    std::unique_ptr<juce::AudioProcessorEditor> content;
};

template <typename LogoComponent>
class InheritingNoop : public Noop<LogoComponent>, private SlotHeir {
public:
    // Builds the real processor into the slot this placeholder holds (see
    // buildClaimed); null when that fails (the slot is released then).
    using MakeReal = std::function<juce::AudioProcessor*()>;

    template <typename T>
    InheritingNoop(const juce::AudioProcessor::BusesProperties& buses, CrashReportModule plugin,
                   SingleInstanceSlot<T>& slot, MakeReal make)
        : Noop<LogoComponent>(buses, std::move(plugin))
        , makeReal(std::move(make))
        , leaveSlot([&slot, this] { slot.removeHeir(this); })
        , releaseSlot([&slot] { slot.release(); })
    {
        slot.addHeir(this);
    }

    ~InheritingNoop() override
    {
        leaveSlot();
        playing.store(nullptr);
        std::unique_ptr<juce::AudioProcessor> built;
        {
            const std::lock_guard<std::mutex> guard(building);
            built = std::move(real);
        }
        // Outside the lock: Helmix's destructor waits for the message thread.
        if (built != nullptr)
            built.reset(); // its destructor releases the slot
        else if (inherited.load())
            releaseSlot();
    }

    // The real processor once built; null while this is the placeholder.
    juce::AudioProcessor* getRealProcessor()
    {
        const std::lock_guard<std::mutex> guard(building);
        return real.get();
    }

    const juce::String getName() const override
    {
        const auto* processor = playing.load();
        return processor != nullptr ? processor->getName() : Noop<LogoComponent>::getName();
    }

    void prepareToPlay(double sampleRate, int maximumBlockSize) override
    {
        const std::lock_guard<std::mutex> guard(building);
        preparedRate = sampleRate;
        preparedBlockSize = maximumBlockSize;
        buildIfInherited();
        prepareReal();
    }

    void releaseResources() override
    {
        if (auto* processor = playing.load())
            processor->releaseResources();
    }

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (auto* processor = playing.load()) {
            processor->setPlayHead(this->getPlayHead());
            processor->processBlock(buffer, midi);
        }
    }

    void getStateInformation(juce::MemoryBlock& dest) override
    {
        if (auto* processor = realProcessor())
            processor->getStateInformation(dest);
        else
            Noop<LogoComponent>::getStateInformation(dest);
    }

    void setStateInformation(const void* data, int size) override
    {
        if (auto* processor = realProcessor())
            processor->setStateInformation(data, size);
        else
            Noop<LogoComponent>::setStateInformation(data, size);
    }

    juce::AudioProcessorEditor* createEditor() override
    {
        if (auto* processor = realProcessor())
            return new InheritedEditor(*this, *processor);
        return Noop<LogoComponent>::createEditor();
    }

private:
    void inherit() override { inherited.store(true); }

    // The real processor, built once the slot is this placeholder's. A
    // wrapper prepares once, when it makes the placeholder: the real one
    // built later is prepared with those details at once.
    juce::AudioProcessor* realProcessor()
    {
        const std::lock_guard<std::mutex> guard(building);
        if (buildIfInherited())
            prepareReal();
        return real.get();
    }

    // Under the lock; true when it built the real processor now.
    bool buildIfInherited()
    {
        if (real != nullptr || !inherited.load())
            return false;
        juce::AudioProcessor::setTypeOfNextNewPlugin(this->wrapperType);
        real.reset(makeReal());
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        if (real == nullptr) {
            inherited.store(false);
            return false;
        }
        (void)real->setBusesLayout(this->getBusesLayout());
        return true;
    }

    // Under the lock: once prepared, the real processor takes the blocks.
    void prepareReal()
    {
        if (real == nullptr || preparedRate <= 0.0)
            return;
        real->setRateAndBufferSizeDetails(preparedRate, preparedBlockSize);
        real->prepareToPlay(preparedRate, preparedBlockSize);
        playing.store(real.get());
    }

    MakeReal makeReal;
    std::function<void()> leaveSlot;
    std::function<void()> releaseSlot;
    std::atomic<bool> inherited { false };
    std::mutex building;
    std::unique_ptr<juce::AudioProcessor> real;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    // The real processor once prepared, for the audio thread.
    std::atomic<juce::AudioProcessor*> playing { nullptr };

    JUCE_DECLARE_NON_COPYABLE(InheritingNoop)
};

} // namespace Audio
} // namespace ZEV
