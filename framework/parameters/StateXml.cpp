#include "framework/parameters/StateXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>

namespace ZEV {

namespace {

// What `copyXmlToBinary` writes first, then the text's length.
constexpr juce::uint32 kXmlMagic = 0x21324356;

// An element starts with '<' in the text, and without a DTD no entity makes
// one out of anything else: the tags bound how deep the parser recurses.
bool parsesSafely(const char* text, size_t length)
{
    const auto* end = text + length;
    if (std::count(text, end, '<') > kMaxStateTags)
        return false;
    // JUCE's parser steps over a malformed UTF-8 sequence by the length its
    // first byte claims, past the end of the text.
    if (!juce::CharPointer_UTF8::isValidString(text, static_cast<int>(length)))
        return false;
    static constexpr char kDoctype[] = "<!DOCTYPE";
    return std::search(text, end, kDoctype, kDoctype + std::strlen(kDoctype)) == end;
}

} // namespace

std::unique_ptr<juce::XmlElement> readStateXml(const void* data, int size)
{
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt(data) != kXmlMagic)
        return nullptr;
    const auto declared = static_cast<int>(juce::ByteOrder::littleEndianInt(static_cast<const char*>(data) + 4));
    if (declared <= 0)
        return nullptr;
    const auto* text = static_cast<const char*>(data) + 8;
    // The text ends at its declared length, the block's end or a zero byte.
    const auto available = static_cast<size_t>(std::min(size - 8, declared));
    const auto length = static_cast<size_t>(std::find(text, text + available, '\0') - text);
    if (length > static_cast<size_t>(kMaxStateBytes) || !parsesSafely(text, length))
        return nullptr;
    return juce::parseXML(juce::String::fromUTF8(text, static_cast<int>(length)));
}

} // namespace ZEV
