#pragma once
#include <juce_core/juce_core.h>

#include <memory>

namespace ZEV {

// The XML of a saved state as `copyXmlToBinary` writes it, read from bytes a
// host hands over (a damaged or hostile project among them). JUCE's XML
// parser recurses once per nested element and expands a DTD's entities, so
// text it could overflow the stack on is refused before it sees it: more
// than kMaxStateTags tags, a DTD, or more than kMaxStateBytes. Null when
// refused or unreadable.
[[nodiscard]] std::unique_ptr<juce::XmlElement> readStateXml(const void* data, int size);

// Our states hold one element with attributes; these bounds leave plenty
// of room above that and far below what would hurt.
constexpr int kMaxStateBytes = 1 << 20;
constexpr int kMaxStateTags = 256;

} // namespace ZEV
