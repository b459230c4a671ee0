#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// A small EBML element tree and its writer. Ids and sizes are written as
// variable-size integers: L bytes holding the value with the marker bit
// 2^(7L) set, most significant byte first.

namespace quandro {
namespace ebml {

enum Property : uint64_t {
    Document = 1,
    Body = 2,
    KeyFrame = 3,
    Frame = 4,
    Object = 6,
    CuePoint = 7,
    ObjectId = 9,
    Time = 10,
    SourceAzimuth = 14,
    SourceElevation = 15,
    SourceDistance = 16,
    ControlProperty = 17,
    CuePosition = 18,
    NoProperty = 19,
};

// Index n - 1 for a field of n bytes.
constexpr uint64_t markers[8] = {
    0x80ull, 0x4000ull, 0x200000ull, 0x10000000ull,
    0x800000000ull, 0x40000000000ull, 0x2000000000000ull, 0x100000000000000ull,
};
constexpr uint64_t maxValues[8] = {
    0x7Eull, 0x3FFEull, 0x1FFFFEull, 0xFFFFFFEull,
    0x7FFFFFFFEull, 0x3FFFFFFFFFEull, 0x1FFFFFFFFFFFEull, 0xFFFFFFFFFFFFFEull,
};

// Largest total size of an element: sizes stay below 2^56 - 1.
constexpr uint64_t kMaxTotalSize = 0xFFFFFFFFFFFFFEull;

// Bytes of the variable-size field for v; 0 for v of 2^56 - 1 or more, which
// has no field.
uint64_t varIntLength(uint64_t v);
// Writes the field of v (varIntLength(v) bytes) at cursor and advances it.
void writeVarInt(uint64_t v, uint8_t*& cursor);

class EbmlElement {
public:
    // A master element without children.
    explicit EbmlElement(uint64_t id);
    // A leaf holding dataSize bytes, already in file byte order.
    EbmlElement(uint64_t id, uint64_t dataSize, std::unique_ptr<uint8_t[]> data);

    EbmlElement(const EbmlElement&) = delete;
    EbmlElement& operator=(const EbmlElement&) = delete;

    // A leaf with 8 bytes: value big-endian (two's complement).
    template <Property P>
    static std::unique_ptr<EbmlElement> createProperty(int64_t value)
    {
        return createBigEndian(P, static_cast<uint64_t>(value), 8);
    }
    // A leaf with the low `bytes` bytes of value, big-endian.
    static std::unique_ptr<EbmlElement> createBigEndian(uint64_t id, uint64_t value, unsigned bytes);

    // Moves child to the end of the children. Refused (false, child kept by
    // the caller) for a null child, a leaf parent, a child already here or
    // the element itself, or when the total would pass kMaxTotalSize.
    bool addChild(std::unique_ptr<EbmlElement>& child);

    // Writes the tree depth-first, pre-order, into buffer. Returns the bytes
    // written, or 0 (nothing written) when the tree does not fit capacity.
    uint64_t write(uint8_t* buffer, uint64_t capacity) const;

    // Writes this element's id, size and (for a leaf) data at cursor and
    // advances it; returns the bytes written.
    uint64_t writeElementToBuffer(uint8_t*& cursor) const;

    uint64_t getId() const { return id; }
    uint64_t getDataSize() const { return dataSize; }
    uint64_t getTotalSize() const { return totalSize; }
    // Id and size fields together.
    uint64_t getHeaderSize() const { return varIntLength(id) + varIntLength(dataSize); }
    bool isLeaf() const { return data != nullptr; }
    const std::vector<std::unique_ptr<EbmlElement>>& getChildren() const { return children; }
    const uint8_t* getData() const { return data.get(); }

private:
    uint64_t id;
    uint64_t dataSize;
    uint64_t totalSize;
    std::unique_ptr<uint8_t[]> data;
    std::vector<std::unique_ptr<EbmlElement>> children;
};

} // namespace ebml
} // namespace quandro
