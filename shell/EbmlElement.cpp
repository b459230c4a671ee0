/*
 * Builds a tree of elements that know their encoded size and writes it into a caller's buffer.
 * Leaves own bytes, masters own children, and addChild() keeps the parent's sizes up to date.
 * write() relies on those sizes to refuse a small buffer, then walks the tree and emits one
 * header, with any leaf data, at a time.
 */
#include "shell/EbmlElement.h"

#include <cstring>
#include <utility>

namespace quandro {
namespace ebml {

uint64_t varIntLength(uint64_t v)
{
    if (v > kMaxTotalSize)
        return 0;
    // Counts the plain bytes of v first, then adds one if the marker leaves too little room. 0x7F
    // fits one byte but exceeds 0x7E, so it takes two. After the check above n is at most 7 here,
    // so the result never passes 8.
    uint64_t n = 1;
    while (n < 8 && (v >> (8 * n)) != 0)
        ++n;
    return v > maxValues[n - 1] ? n + 1 : n;
}

void writeVarInt(uint64_t v, uint8_t*& cursor)
{
    const uint64_t n = varIntLength(v);
    if (n == 0)
        return;
    // For 300 (0x12C) n is 2, and 0x12C | 0x4000 gives the bytes 41 2C.
    const uint64_t field = v | markers[n - 1];
    for (uint64_t i = n; i-- > 0;)
        *cursor++ = static_cast<uint8_t>(field >> (8 * i));
}

EbmlElement::EbmlElement(uint64_t elementId)
    : id(elementId), dataSize(0), totalSize(varIntLength(elementId) + varIntLength(0))
{
}

EbmlElement::EbmlElement(uint64_t elementId, uint64_t size, std::unique_ptr<uint8_t[]> bytes)
    : id(elementId), dataSize(size), totalSize(varIntLength(elementId) + varIntLength(size) + size),
      data(std::move(bytes))
{
}

// bytes may be 8 at most, since more would shift the 64-bit value by 64 or beyond. 0x1234 with 2
// bytes is stored as 12 34.
std::unique_ptr<EbmlElement> EbmlElement::createBigEndian(uint64_t elementId, uint64_t value, unsigned bytes)
{
    std::unique_ptr<uint8_t[]> data(new uint8_t[bytes]);
    for (unsigned i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
    return std::unique_ptr<EbmlElement>(new EbmlElement(elementId, bytes, std::move(data)));
}

// Build from the bottom up: the child's size is read once, here, and children it gains later do
// not change this element's sizes.
bool EbmlElement::addChild(std::unique_ptr<EbmlElement>& child)
{
    if (!child || child.get() == this || data != nullptr)
        return false;
    for (const auto& c : children)
        if (c.get() == child.get())
            return false;
    // Comparing by subtraction keeps the sum from overflowing; the first test ensures that the
    // subtraction cannot wrap.
    if (child->totalSize > kMaxTotalSize || totalSize > kMaxTotalSize - child->totalSize)
        return false;
    // The size field may grow by a byte or more: check the total it gives.
    const uint64_t newDataSize = dataSize + child->totalSize;
    // With a one-byte id, 120 data bytes plus a child of 10 give 130, whose size field takes two
    // bytes: the total goes from 122 to 133.
    const uint64_t newTotal = varIntLength(id) + varIntLength(newDataSize) + newDataSize;
    if (newTotal > kMaxTotalSize)
        return false;
    dataSize = newDataSize;
    totalSize = newTotal;
    children.push_back(std::move(child));
    return true;
}

// Checks no bounds: the caller must have room for the header and, for a leaf, its data.
uint64_t EbmlElement::writeElementToBuffer(uint8_t*& cursor) const
{
    uint8_t* start = cursor;
    writeVarInt(id, cursor);
    writeVarInt(dataSize, cursor);
    if (data) {
        std::memcpy(cursor, data.get(), dataSize);
        cursor += dataSize;
    }
    return static_cast<uint64_t>(cursor - start);
}

uint64_t EbmlElement::write(uint8_t* buffer, uint64_t capacity) const
{
    if (buffer == nullptr || totalSize > capacity)
        return 0;
    // Every element is checked against the room left before it is written,
    // so a tree whose sizes went stale can never run past the buffer.
    uint8_t* cursor = buffer;
    std::vector<const EbmlElement*> stack{this};
    while (!stack.empty()) {
        const EbmlElement* e = stack.back();
        stack.pop_back();
        const uint64_t room = capacity - static_cast<uint64_t>(cursor - buffer);
        const uint64_t need = e->getHeaderSize() + (e->data ? e->dataSize : 0);
        if (need > room)
            return 0;
        e->writeElementToBuffer(cursor);
        // Pushed in reverse, so that the first child is popped first and its whole subtree is
        // written before the next sibling.
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return static_cast<uint64_t>(cursor - buffer);
}

} // namespace ebml
} // namespace quandro
