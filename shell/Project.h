#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "shell/EbmlElement.h"
#include "shell/UIMessage.h"

namespace ZEV {
namespace UI {

// Records timed property changes of UI objects (kind and instance) and
// renders them as one EBML document: a cue index, then key frames holding
// the whole recorded state at whole seconds and frames holding the changes
// in between. Belongs to the thread that uses it; no lock.
class Project {
public:
    using Properties = std::unordered_map<uint16_t, double>;

    // Events further than this from time 0 are refused.
    static constexpr double kMaxTimeSeconds = 1e9;
    // Key frames written for one gap between events, at most.
    static constexpr int64_t kMaxKeyFramesPerGap = 3600;

    Project() = default;

    // Stores value at the time rounded to the millisecond. False for kinds
    // above 3, reserved keys (below 5), times that are not finite or beyond
    // kMaxTimeSeconds (nothing stored), and for the encoder kind (stored, but
    // the object is not registered).
    bool logEvent(UIID uiid, uint16_t instance, uint16_t key, double value, double timeSeconds);

    bool getProperty(int64_t timeMs, UIID uiid, uint16_t instance, uint16_t key, double& value) const;
    bool getObject(int64_t timeMs, UIID uiid, uint16_t instance, const Properties*& properties) const;

    static uint32_t getObjectID(uint16_t uiid, uint16_t instance)
    {
        return (static_cast<uint32_t>(uiid) << 16) + instance;
    }
    static uint16_t getUIIDFromObjectID(uint32_t id) { return static_cast<uint16_t>(id >> 16); }

    // Key frame at timeMs truncated to a whole second, with every known object.
    std::unique_ptr<quandro::ebml::EbmlElement> createKeyFrame(int64_t timeMs);

    // Renders the document: calls sink once with its size; the sink points
    // the buffer at that many writable bytes and returns true. True when the
    // whole document was written. False, without calling the sink, for an
    // empty recorder or an empty sink; false when the sink refuses or gives
    // no buffer.
    bool renderEbml(const std::function<bool(uint8_t*&, std::size_t)>& sink);

private:
    void apply(const std::unordered_map<uint32_t, Properties>& entry);

    std::map<int64_t, std::unordered_map<uint32_t, Properties>> timeline;
    std::unordered_map<uint32_t, Properties> objects;
};

// Element id of a property key for a kind; NoProperty for keys not written.
quandro::ebml::Property getSpatializerProperty(const uint16_t& key);
quandro::ebml::Property getControlProperty(const uint16_t& key);
quandro::ebml::Property getEbmlPropertyHelper(UIID uiid, uint16_t key);
bool shouldStoreProperty(uint16_t key);

} // namespace UI
} // namespace ZEV
