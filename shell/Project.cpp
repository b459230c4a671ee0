/*
 * Records property changes by millisecond and object, and turns them into an EBML tree that is
 * written in one go. logEvent fills the time-ordered timeline and registers objects with zeroed
 * properties. renderEbml walks the timeline, folds each entry into the objects through apply, and
 * emits frames for changes close to the last key frame and key frames from the accumulated state
 * otherwise. A failure while building travels up as null or false and ends the rendering before
 * the sink is called.
 */
#include "shell/Project.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace ZEV {
namespace UI {

using quandro::ebml::EbmlElement;
using ElementPtr = std::unique_ptr<EbmlElement>;

quandro::ebml::Property getSpatializerProperty(const uint16_t& key)
{
    switch (key) {
    case 5: return quandro::ebml::SourceAzimuth;
    case 6: return quandro::ebml::SourceElevation;
    case 7: return quandro::ebml::SourceDistance;
    // NoProperty makes objectElement leave the key out of the document.
    default: return quandro::ebml::NoProperty;
    }
}

quandro::ebml::Property getControlProperty(const uint16_t& key)
{
    return key == 13 ? quandro::ebml::ControlProperty : quandro::ebml::NoProperty;
}

quandro::ebml::Property getEbmlPropertyHelper(UIID uiid, uint16_t key)
{
    switch (uiid) {
    case UIID::Spatialiser: return getSpatializerProperty(key);
    case UIID::Control: return getControlProperty(key);
    // Objects of other kinds are still written, but with their id alone.
    default: return quandro::ebml::NoProperty;
    }
}

// These are the keys that map to an element id for some kind, tested here without the kind. A key
// added to the mappings above belongs here too.
bool shouldStoreProperty(uint16_t key) { return key == 5 || key == 6 || key == 7 || key == 13; }

namespace {

// Property slots of a kind's UI state table.
int slotCount(uint16_t uiid)
{
    // A count of n makes logEvent register the keys from kFirstPropertyKey to n - 1, so kind 0
    // ends at key 10. Zero means that the kind is not registered.
    switch (uiid) {
    case 0: return 11;
    case 1: return 28;
    case 3: return 27;
    default: return 0;
    }
}

// Integer division drops the remainder: 12345 becomes 12000.
int64_t wholeSecond(int64_t timeMs) { return (timeMs / 1000) * 1000; }

// Adds child to parent; false for a null child or when the tree would grow
// beyond the format.
bool add(EbmlElement& parent, ElementPtr child) { return parent.addChild(child); }

ElementPtr floatLeaf(quandro::ebml::Property id, double value)
{
    const float f = static_cast<float>(value);
    uint32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0 becomes 0x3F800000, which is
    // then stored as four big-endian bytes.
    std::memcpy(&bits, &f, sizeof bits);
    return EbmlElement::createBigEndian(id, bits, 4);
}

// Keys in ascending order, so documents do not depend on hashing.
template <typename Map>
std::vector<typename Map::key_type> sortedKeys(const Map& map)
{
    std::vector<typename Map::key_type> keys;
    keys.reserve(map.size());
    for (const auto& kv : map)
        keys.push_back(kv.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// An Object element: its id, then one leaf per property that maps to an id.
// Null when the element cannot be built.
ElementPtr objectElement(uint32_t objectId, const Project::Properties& properties)
{
    ElementPtr object(new EbmlElement(quandro::ebml::Object));
    bool ok = add(*object, EbmlElement::createBigEndian(quandro::ebml::ObjectId, objectId, 4));
    // The kind sits in the upper 16 bits of the id: 0x00010002 is kind 1, instance 2.
    const UIID uiid = static_cast<UIID>(Project::getUIIDFromObjectID(objectId));
    for (uint16_t key : sortedKeys(properties)) {
        const auto id = getEbmlPropertyHelper(uiid, key);
        // Once ok is false, the short circuit skips all further additions.
        if (id != quandro::ebml::NoProperty)
            ok = ok && add(*object, floatLeaf(id, properties.at(key)));
    }
    return ok ? std::move(object) : nullptr;
}

} // namespace

bool Project::logEvent(UIID uiid, uint16_t instance, uint16_t key, double value, double timeSeconds)
{
    const auto kind = static_cast<uint16_t>(uiid);
    if (kind > 3 || key < kFirstPropertyKey)
        return false;
    // Beyond this range the millisecond conversion loses meaning and
    // eventually overflows; such times are refused, not stored.
    if (!std::isfinite(timeSeconds) || std::fabs(timeSeconds) > kMaxTimeSeconds)
        return false;
    // Adding one half before the truncation rounds a positive time to the nearest millisecond:
    // 1.2346 s gives 1235.
    const auto t = static_cast<int64_t>(timeSeconds * 1000.0 + 0.5);
    const uint32_t id = getObjectID(kind, instance);
    // A second event for the same millisecond, object and key replaces the first.
    timeline[t][id][key] = value;
    if (objects.count(id) != 0)
        return true;
    const int slots = slotCount(kind);
    if (slots == 0)
        return false; // encoder: kept in the timeline, not registered
    Properties& properties = objects[id];
    // The zeros give the object a full set of values in key frames that come before its first
    // event.
    for (int k = kFirstPropertyKey; k < slots; ++k)
        properties[static_cast<uint16_t>(k)] = 0.0;
    return true;
}

bool Project::getProperty(int64_t timeMs, UIID uiid, uint16_t instance, uint16_t key, double& value) const
{
    const Properties* properties = nullptr;
    // Only an event at exactly this millisecond is found; earlier values are not carried forward.
    if (!getObject(timeMs, uiid, instance, properties))
        return false;
    auto it = properties->find(key);
    if (it == properties->end())
        return false;
    value = it->second;
    return true;
}

bool Project::getObject(int64_t timeMs, UIID uiid, uint16_t instance, const Properties*& properties) const
{
    auto entry = timeline.find(timeMs);
    if (entry == timeline.end())
        return false;
    auto object = entry->second.find(getObjectID(static_cast<uint16_t>(uiid), instance));
    if (object == entry->second.end())
        return false;
    // Points into the timeline, which keeps ownership: later events at the same time change what
    // it shows, and it must not outlive this Project.
    properties = &object->second;
    return true;
}

// Folds one timeline entry into the current state. The index operator also creates objects that
// logEvent left unregistered, so these appear in key frames from their first applied event on.
void Project::apply(const std::unordered_map<uint32_t, Properties>& entry)
{
    for (const auto& object : entry)
        for (const auto& property : object.second)
            objects[object.first][property.first] = property.second;
}

std::unique_ptr<EbmlElement> Project::createKeyFrame(int64_t timeMs)
{
    ElementPtr keyFrame(new EbmlElement(quandro::ebml::KeyFrame));
    bool ok = add(*keyFrame, EbmlElement::createProperty<quandro::ebml::Time>(wholeSecond(timeMs)));
    for (uint32_t id : sortedKeys(objects))
        ok = ok && add(*keyFrame, objectElement(id, objects.at(id)));
    return ok ? std::move(keyFrame) : nullptr;
}

bool Project::renderEbml(const std::function<bool(uint8_t*&, std::size_t)>& sink)
{
    if (timeline.empty() || !sink)
        return false;

    ElementPtr document(new EbmlElement(quandro::ebml::Document));
    ElementPtr body(new EbmlElement(quandro::ebml::Body));
    std::vector<std::pair<int64_t, uint64_t>> cues; // key frame time, offset in the body
    uint64_t offset = 0;
    bool ok = true;

    auto addKeyFrame = [&](int64_t timeMs) {
        ElementPtr keyFrame = createKeyFrame(timeMs);
        if (!keyFrame) {
            ok = false;
            return;
        }
        // The offset is taken before this key frame's size is added, so the cue points at the
        // frame's first byte.
        cues.emplace_back(wholeSecond(timeMs), offset);
        // The size has to be read before the element is moved into the body.
        offset += keyFrame->getTotalSize();
        ok = ok && add(*body, std::move(keyFrame));
    };

    auto it = timeline.begin();
    const int64_t firstKeyTime = wholeSecond(it->first);
    // An event on the whole second goes into the first key frame. With a first event at 1500, the
    // key frame is at 1000 and the event follows as a frame of its own.
    if (it->first == firstKeyTime) {
        apply(it->second); // the first key frame holds it
        ++it;
    }
    int64_t keyTime = firstKeyTime;
    addKeyFrame(firstKeyTime);

    for (; it != timeline.end() && ok; ++it) {
        const int64_t t = it->first;
        const int64_t gap = t - keyTime;
        // The gap can be negative, since the key frames of a long gap may run past the next event;
        // such an event also becomes a frame.
        if (gap < 1000) {
            ElementPtr frame(new EbmlElement(quandro::ebml::Frame));
            ok = add(*frame, EbmlElement::createProperty<quandro::ebml::Time>(t));
            for (uint32_t id : sortedKeys(it->second))
                ok = ok && add(*frame, objectElement(id, it->second.at(id)));
            apply(it->second);
            // Plain frames get no cue, but they shift the position of the key frames after them.
            offset += frame->getTotalSize();
            ok = ok && add(*body, std::move(frame));
        } else {
            apply(it->second);
            // One key frame per whole second of the gap, bounded so that a
            // long pause cannot make the document explode.
            const int64_t count = std::min(gap / 1000, kMaxKeyFramesPerGap);
            for (int64_t k = 0; k < count && ok; ++k)
                addKeyFrame(t + 1000 * k);
            // Holds the last key frame's time before truncation. With keyTime 1000 and an event at
            // 3500, the gap of 2500 gives two key frames, written as 3000 and 4000, and keyTime
            // becomes 4500.
            keyTime = t + 1000 * (count - 1);
        }
    }
    if (!ok)
        return false;

    // Cue positions count from the start of the document: its header, the
    // cue points (22 bytes each), the body's header, the offset in the body.
    const uint64_t cueBytes = 22 * static_cast<uint64_t>(cues.size());
    const uint64_t documentData = cueBytes + body->getTotalSize();
    const uint64_t before = quandro::ebml::varIntLength(quandro::ebml::Document) +
                            quandro::ebml::varIntLength(documentData) + cueBytes + body->getHeaderSize();
    for (const auto& cue : cues) {
        ElementPtr cuePoint(new EbmlElement(quandro::ebml::CuePoint));
        ok = ok && add(*cuePoint, EbmlElement::createProperty<quandro::ebml::Time>(cue.first));
        ok = ok && add(*cuePoint, EbmlElement::createProperty<quandro::ebml::CuePosition>(
                                      static_cast<int64_t>(before + cue.second)));
        ok = ok && add(*document, std::move(cuePoint));
    }
    // The body goes in after all cue points, the order assumed when their positions were computed.
    ok = ok && add(*document, std::move(body));
    if (!ok)
        return false;

    const uint64_t total = document->getTotalSize();
    uint8_t* buffer = nullptr;
    // The sink sets the pointer through the reference, and the memory remains the caller's to
    // release.
    if (!sink(buffer, static_cast<std::size_t>(total)) || buffer == nullptr)
        return false;
    return document->write(buffer, total) == total;
}

} // namespace UI
} // namespace ZEV
