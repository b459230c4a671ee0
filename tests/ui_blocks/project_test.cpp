// EBML element writer and the project recorder's documents. Documents are
// checked byte for byte where small, and otherwise read back with an
// independent EBML reader below.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "shell/EbmlElement.h"
#include "shell/Project.h"

using namespace quandro::ebml;
using ZEV::UI::Project;
using ZEV::UI::UIID;
using Bytes = std::vector<uint8_t>;

namespace {

// Sizes the buffer from getTotalSize() and requires write() to report that same number, so a size
// calculation that disagrees with the writer fails in the tests that go through here.
Bytes writeAll(const EbmlElement& e)
{
    Bytes out(e.getTotalSize());
    EXPECT_EQ(e.write(out.data(), out.size()), out.size());
    return out;
}

// --- Independent reader ----------------------------------------------------

struct Node {
    // Holds the id without its length marker bit, as readVarInt() returns it: the byte 0x8A on the
    // wire becomes 0x0A here. The tests compare this stripped value with the element constants.
    uint64_t id = 0;
    uint64_t offset = 0; // of the element's first byte in the document
    // Stays empty for master elements, whose payload goes into children, so uint() on a master
    // gives 0.
    Bytes data;          // leaves
    std::vector<Node> children;
    const Node& child(size_t i) const { return children.at(i); }
    // Folds the bytes from most to least significant, so {0x07, 0xD0} gives 2000. An empty leaf
    // gives 0, and beyond eight bytes the leading ones are shifted out.
    uint64_t uint() const
    {
        uint64_t v = 0;
        for (uint8_t b : data)
            v = v << 8 | b;
        return v;
    }
    // Reads the leaf's low 32 bits as an IEEE float: 42 B4 00 00 becomes 0x42B40000, which is
    // 90.0. The bits are copied with memcpy because a pointer cast would break the aliasing rules.
    float real() const
    {
        uint32_t bits = static_cast<uint32_t>(uint());
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

// Reads a variable-size integer: leading zero bits give the length.
bool readVarInt(const Bytes& b, uint64_t& pos, uint64_t& value)
{
    if (pos >= b.size())
        return false;
    // Counts the leading zero bits of the first byte plus one: 0x8A gives 1, 0x40 gives 2, 0x01
    // gives 8. A zero byte has no marker, so the count reaches 9 and is refused below.
    int length = 1;
    while (length <= 8 && !(b[pos] & (0x80 >> (length - 1))))
        ++length;
    // Checked before the remaining bytes are read. On failure pos still points at the start of the
    // integer.
    if (length > 8 || pos + length > b.size())
        return false;
    // Strips the marker bit before the later bytes are appended. For 0x40 0x7F the length is 2,
    // the mask 0x3F leaves 0, and the second byte makes the value 127.
    value = b[pos] & (0xFF >> length);
    for (int i = 1; i < length; ++i)
        value = value << 8 | b[pos + i];
    pos += length;
    return true;
}

// The encoding does not say whether an element holds children or data, so the reader has to know
// the container ids. A container id that is not listed here would be read as a leaf, with its
// children left as raw bytes.
bool isMaster(uint64_t id) { return id == Document || id == Body || id == KeyFrame || id == Frame || id == Object || id == CuePoint; }

// Reads sibling elements from pos up to end and descends into masters with their own payload as
// the new range, so a child that reaches past its parent fails the whole read. On failure out can
// already hold the siblings read before the bad one.
bool readElements(const Bytes& b, uint64_t pos, uint64_t end, std::vector<Node>& out)
{
    while (pos < end) {
        Node n;
        n.offset = pos;
        uint64_t size = 0;
        // The range check comes before the payload is copied. It also catches a header that itself
        // crosses end, since pos is then already beyond it, and the sum cannot wrap because a size
        // has at most 56 bits.
        if (!readVarInt(b, pos, n.id) || !readVarInt(b, pos, size) || pos + size > end)
            return false;
        if (isMaster(n.id)) {
            if (!readElements(b, pos, pos + size, n.children))
                return false;
        } else {
            n.data.assign(b.begin() + pos, b.begin() + pos + size);
        }
        // The recursive call got pos by value, so pos still marks the payload start here. An
        // element of size 0 still advances the loop by its header.
        pos += size;
        out.push_back(std::move(n));
    }
    return true;
}

// Requires the bytes to parse completely into exactly one top-level element. EXPECT does not stop
// the function, so an empty result returns a default Node with id 0 rather than indexing an empty
// vector.
Node readDocument(const Bytes& b)
{
    std::vector<Node> top;
    EXPECT_TRUE(readElements(b, 0, b.size(), top));
    EXPECT_EQ(top.size(), 1u);
    return top.empty() ? Node{} : top[0];
}

// The sink learns the document size first and lends a buffer of that size through the reference
// parameter. The memory belongs to out, which outlives the call, so the finished bytes can be
// returned from it.
Bytes render(Project& p)
{
    Bytes out;
    const bool ok = p.renderEbml([&](uint8_t*& buffer, size_t size) {
        out.resize(size);
        buffer = out.data();
        return true;
    });
    EXPECT_TRUE(ok);
    return out;
}

// --- Elements -----------------------------------------------------------

TEST(Ebml, VariableSizeIntegers)
{
    struct Case {
        uint64_t value;
        Bytes field;
    };
    // The pattern with all value bits set is reserved in EBML for an unknown size, so each length
    // ends one value early. 126 fits one byte as 0xFE, but 127 would be 0xFF and moves to two
    // bytes, 0x40 0x7F. In the same way 16383 needs three.
    const Case cases[] = {
        {0, {0x80}},
        {10, {0x8A}},
        {126, {0xFE}},
        {127, {0x40, 0x7F}},
        {128, {0x40, 0x80}},
        {16382, {0x7F, 0xFE}},
        {16383, {0x20, 0x3F, 0xFF}},
        {0x1FFFFE, {0x3F, 0xFF, 0xFE}},
        {0xFFFFFFFFFFFFFEull, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(varIntLength(c.value), c.field.size()) << c.value;
        // Eight bytes is the longest field. writeVarInt() moves the cursor past what it wrote, so
        // the range from out.data() to cursor is the field itself.
        Bytes out(8, 0xEE);
        uint8_t* cursor = out.data();
        writeVarInt(c.value, cursor);
        EXPECT_EQ(Bytes(out.data(), cursor), c.field) << c.value;
    }
    // Every value up to the limit fits the length chosen, read back exactly.
    for (uint64_t v : {0x7Eull, 0x3FFEull, 0xFFFFFFEull, 0x7FFFFFFFFull, 0x1FFFFFFFFFFFFull, 0xFFFFFFFFFFFFull}) {
        Bytes out(8);
        uint8_t* cursor = out.data();
        writeVarInt(v, cursor);
        uint64_t pos = 0, back = 0;
        ASSERT_TRUE(readVarInt(out, pos, back));
        EXPECT_EQ(back, v);
        // The reader must consume exactly as many bytes as the writer produced, or the next
        // element would be read from the wrong place.
        EXPECT_EQ(pos, static_cast<uint64_t>(cursor - out.data()));
    }
    EXPECT_EQ(varIntLength(0xFFFFFFFFFFFFFFull), 0u); // 2^56 - 1: no field
    EXPECT_EQ(varIntLength(~0ull), 0u);
}

TEST(Ebml, LeavesAndMasters)
{
    // One id byte, a size byte 0x88 for eight payload bytes, then the value with its most
    // significant byte first: 1234 is 0x04D2.
    EXPECT_EQ(writeAll(*EbmlElement::createProperty<Time>(1234)),
              (Bytes{0x8A, 0x88, 0, 0, 0, 0, 0, 0, 0x04, 0xD2}));
    // Times are signed and keep the full eight bytes, so -1 is written in two's complement as
    // eight 0xFF bytes.
    EXPECT_EQ(writeAll(*EbmlElement::createProperty<Time>(-1)),
              (Bytes{0x8A, 0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The object id puts the kind in the upper 16 bits and the instance in the lower 16, so 3 and
    // 2 give 0x00030002. The last argument is the payload length in bytes.
    EXPECT_EQ(writeAll(*EbmlElement::createBigEndian(ObjectId, Project::getObjectID(3, 2), 4)),
              (Bytes{0x89, 0x84, 0x00, 0x03, 0x00, 0x02}));

    // A master without children is still a valid element: the id byte and a size field of 0, which
    // is 0x80.
    EbmlElement object(Object);
    EXPECT_EQ(object.getTotalSize(), 2u);
    EXPECT_EQ(writeAll(object), (Bytes{0x86, 0x80}));
    auto id = EbmlElement::createBigEndian(ObjectId, 0x00030002, 4);
    // addChild() takes the pointer by reference and empties it on success, which shows the caller
    // that ownership has moved.
    ASSERT_TRUE(object.addChild(id));
    EXPECT_EQ(id, nullptr);
    // The parent's size now covers the whole child, header included: 1 id byte, 1 size byte and 4
    // payload bytes make 6, written as 0x86.
    EXPECT_EQ(writeAll(object), (Bytes{0x86, 0x86, 0x89, 0x84, 0x00, 0x03, 0x00, 0x02}));
}

TEST(Ebml, AddChildRefusals)
{
    auto leaf = EbmlElement::createProperty<Time>(0);
    auto child = std::unique_ptr<EbmlElement>(new EbmlElement(Object));
    EXPECT_FALSE(leaf->addChild(child)); // a leaf has no children
    // After a refusal the caller still owns the element, so the same child can be offered to the
    // master further down.
    EXPECT_NE(child, nullptr);

    std::unique_ptr<EbmlElement> none;
    EbmlElement master(Body);
    EXPECT_FALSE(master.addChild(none));

    // addChild() will empty child, so the address is kept to offer the same element again.
    EbmlElement* raw = child.get();
    ASSERT_TRUE(master.addChild(child));
    std::unique_ptr<EbmlElement> again(raw); // the same element a second time
    EXPECT_FALSE(master.addChild(again));
    // The master already owns this element. Without the release, both owners would delete it.
    again.release();
    EXPECT_EQ(master.getChildren().size(), 1u);

    // A total beyond 2^56 - 2 is refused (the leaf is never written).
    auto huge = std::unique_ptr<EbmlElement>(
        new EbmlElement(Time, 0xFFFFFFFFFFFFF0ull, std::unique_ptr<uint8_t[]>(new uint8_t[1])));
    // The leaf's payload is 2^56 - 16 bytes and its header 9, which makes 2^56 - 7. With the 2
    // bytes already in the master and a 9-byte header for the master itself, the total would be
    // 2^56 + 4.
    EXPECT_FALSE(master.addChild(huge));
    EXPECT_NE(huge, nullptr);
    // The refused child leaves the size as it was: 2 header bytes for the body and 2 for the empty
    // object.
    EXPECT_EQ(master.getTotalSize(), 4u);
}

TEST(Ebml, WriteRefusesASmallBufferAndWritesNothing)
{
    EbmlElement object(Object);
    auto id = EbmlElement::createBigEndian(ObjectId, 7, 4);
    object.addChild(id);
    Bytes out(8, 0xEE);
    // The element takes 8 bytes, so 7 is one short. The untouched 0xEE filler below shows that the
    // size is checked before the first byte is written.
    EXPECT_EQ(object.write(out.data(), 7), 0u);
    EXPECT_EQ(out, Bytes(8, 0xEE));
    EXPECT_EQ(object.write(nullptr, 100), 0u);
    EXPECT_EQ(object.write(out.data(), 8), 8u);
}

// The document counts 4 bytes, 2 for its header and 2 for an empty body. The body then gains a
// 10-byte Time leaf that this total does not include, so writing by the children's real sizes
// would overrun the buffer.
TEST(Ebml, StaleSizesNeverRunPastTheBuffer)
{
    // A child changed after it was added leaves its parent's sizes stale.
    EbmlElement document(Document);
    auto body = std::unique_ptr<EbmlElement>(new EbmlElement(Body));
    EbmlElement* bodyRaw = body.get();
    ASSERT_TRUE(document.addChild(body));
    auto grown = EbmlElement::createProperty<Time>(5);
    ASSERT_TRUE(bodyRaw->addChild(grown));
    // Sixteen guard bytes follow the size the document reports. The write is told of the reported
    // size alone, and the loop below checks that the guard is intact.
    Bytes out(document.getTotalSize() + 16, 0xEE);
    EXPECT_EQ(document.write(out.data(), document.getTotalSize()), 0u);
    for (size_t i = document.getTotalSize(); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE);
}

// --- Recorder -----------------------------------------------------------

TEST(Project, LogEventStoresAndRegisters)
{
    Project p;
    // The time is given in seconds and stored in whole milliseconds, rounded to the nearest:
    // 1.2345 s is found at 1235 and not at 1234.
    EXPECT_TRUE(p.logEvent(UIID::Spatialiser, 2, 5, 90.0, 1.2345));
    double v = 0;
    EXPECT_TRUE(p.getProperty(1235, UIID::Spatialiser, 2, 5, v));
    EXPECT_EQ(v, 90.0);
    EXPECT_FALSE(p.getProperty(1234, UIID::Spatialiser, 2, 5, v));
    EXPECT_FALSE(p.getProperty(1235, UIID::Spatialiser, 2, 6, v));
    EXPECT_FALSE(p.getProperty(1235, UIID::Spatialiser, 3, 5, v));
    const Project::Properties* props = nullptr;
    // The object lookup takes the same millisecond time but no key, and points props at the
    // properties held for that object at that time.
    ASSERT_TRUE(p.getObject(1235, UIID::Spatialiser, 2, props));
    EXPECT_EQ(props->size(), 1u);
    EXPECT_EQ(Project::getObjectID(3, 2), 0x00030002u);
    EXPECT_EQ(Project::getUIIDFromObjectID(0x00030002u), 3);

    EXPECT_TRUE(p.logEvent(UIID::Spatialiser, 2, 6, 10.0, 1.2345)); // known object
    EXPECT_TRUE(p.getProperty(1235, UIID::Spatialiser, 2, 6, v));
    // 1235.1 ms also rounds to 1235, so this value replaces the 10.0 stored just before.
    EXPECT_TRUE(p.logEvent(UIID::Spatialiser, 2, 6, 11.0, 1.2351)); // same ms, overwritten
    EXPECT_TRUE(p.getProperty(1235, UIID::Spatialiser, 2, 6, v));
    EXPECT_EQ(v, 11.0);

    // A refusal can come from the kind or from the key: None is not a recordable kind, and key 4
    // is not among the stored keys 5, 6, 7 and 13.
    EXPECT_FALSE(p.logEvent(UIID::None, 0, 5, 1.0, 0.0));
    EXPECT_FALSE(p.logEvent(UIID::Spatialiser, 0, 4, 1.0, 0.0));
    EXPECT_FALSE(p.getObject(0, UIID::Spatialiser, 0, props));
    EXPECT_FALSE(p.getObject(0, UIID::None, 0, props));
    // For this kind false does not mean that nothing happened, because the value can still be read
    // back on the next line.
    EXPECT_FALSE(p.logEvent(UIID::Encoder, 0, 5, 1.0, 0.0)); // stored, not registered
    EXPECT_TRUE(p.getProperty(0, UIID::Encoder, 0, 5, v));
}

TEST(Project, LogEventRefusesTimesOutOfRange)
{
    Project p;
    // The accepted range is 1e9 seconds either way, limits included. NaN needs its own case
    // because ordered comparisons with it are false, so a plain "less than or greater than" test
    // would let it through.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e9 + 1.0, -1e9 - 1.0, 1e300};
    for (double t : bad)
        EXPECT_FALSE(p.logEvent(UIID::Control, 0, 13, 1.0, t)) << t;
    uint8_t* unused = nullptr;
    EXPECT_FALSE(p.renderEbml([&](uint8_t*& b, size_t) { b = unused; return true; })); // still empty
    EXPECT_TRUE(p.logEvent(UIID::Control, 0, 13, 1.0, 1e9));
    EXPECT_TRUE(p.logEvent(UIID::Control, 0, 13, 1.0, -1e9));
}

TEST(Project, SmallestDocumentByteForByte)
{
    Project p;
    ASSERT_TRUE(p.logEvent(UIID::Control, 0, 13, 0.5, 2.0));
    // Sizes add up from the inside: the Object holds 6 + 6 = 12 bytes, the KeyFrame 10 + 14 = 24,
    // the Body 26 and the Document 22 + 28 = 50. CuePosition counts from the document's first
    // byte: 2 for its header, 22 for the cue and 2 for the Body header give 26, where the KeyFrame
    // starts.
    const Bytes expect{
        0x81, 0xB2,                                                   // Document, 50 bytes
        0x87, 0x94,                                                   // CuePoint, 20
        0x8A, 0x88, 0, 0, 0, 0, 0, 0, 0x07, 0xD0,                     //   Time 2000
        0x92, 0x88, 0, 0, 0, 0, 0, 0, 0, 0x1A,                        //   CuePosition 26
        0x82, 0x9A,                                                   // Body, 26
        0x83, 0x98,                                                   //   KeyFrame, 24
        0x8A, 0x88, 0, 0, 0, 0, 0, 0, 0x07, 0xD0,                     //     Time 2000
        0x86, 0x8C,                                                   //     Object, 12
        0x89, 0x84, 0x00, 0x01, 0x00, 0x00,                           //       ObjectId 1:0
        0x91, 0x84, 0x3F, 0x00, 0x00, 0x00,                           //       ControlProperty 0.5
    };
    EXPECT_EQ(render(p), expect);
}

TEST(Project, FramesBetweenWholeSeconds)
{
    Project p;
    ASSERT_TRUE(p.logEvent(UIID::Spatialiser, 2, 5, 90.0, 1.5));
    ASSERT_TRUE(p.logEvent(UIID::Spatialiser, 2, 6, 45.0, 1.7));
    const Bytes bytes = render(p);
    const Node doc = readDocument(bytes);
    ASSERT_EQ(doc.id, Document);
    ASSERT_EQ(doc.children.size(), 2u); // one cue, the body
    const Node& body = doc.child(1);
    ASSERT_EQ(body.id, Body);
    ASSERT_EQ(body.children.size(), 3u);

    const Node& key = body.child(0);
    EXPECT_EQ(key.id, KeyFrame);
    // The first event is at 1500, but the key frame sits on the whole second before it and
    // describes the state at that moment.
    EXPECT_EQ(key.child(0).uint(), 1000u);
    const Node& object = key.child(1);
    EXPECT_EQ(object.child(0).uint(), 0x00030002u);
    ASSERT_EQ(object.children.size(), 4u); // id, azimuth, elevation, distance: all 0 before 1500
    // Child 0 is the object id, so properties start at index 1. The loop relies on azimuth,
    // elevation and distance having consecutive element ids.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(object.child(i).id, SourceAzimuth + (i - 1));
        EXPECT_EQ(object.child(i).real(), 0.0f);
    }

    const Node& f1 = body.child(1);
    EXPECT_EQ(f1.id, Frame);
    EXPECT_EQ(f1.child(0).uint(), 1500u);
    // Unlike a key frame, a frame carries just the object id and the property that changed.
    ASSERT_EQ(f1.child(1).children.size(), 2u);
    EXPECT_EQ(f1.child(1).child(1).id, SourceAzimuth);
    EXPECT_EQ(f1.child(1).child(1).real(), 90.0f);
    // The 90.0 azimuth leaf as bytes.
    const auto& az = f1.child(1).child(1);
    // The offset kept by the reader leads back to the raw bytes: id 0x8E, size 0x84 for four
    // bytes, then 90.0f as 0x42B40000.
    EXPECT_EQ(Bytes(bytes.begin() + az.offset, bytes.begin() + az.offset + 6),
              (Bytes{0x8E, 0x84, 0x42, 0xB4, 0x00, 0x00}));

    const Node& f2 = body.child(2);
    EXPECT_EQ(f2.id, Frame);
    EXPECT_EQ(f2.child(0).uint(), 1700u);
    EXPECT_EQ(f2.child(1).child(1).id, SourceElevation);
    EXPECT_EQ(f2.child(1).child(1).real(), 45.0f);

    const Node& cue = doc.child(0);
    EXPECT_EQ(cue.child(0).uint(), 1000u);
    // The cue must give the position of the key frame's id byte, counted from the start of the
    // document, so that a player can seek straight to it.
    EXPECT_EQ(cue.child(1).uint(), key.offset);
}

TEST(Project, GapsBecomeKeyFramesWithCuesPointingAtThem)
{
    Project p;
    ASSERT_TRUE(p.logEvent(UIID::Control, 1, 13, 1.0, 0.0));
    ASSERT_TRUE(p.logEvent(UIID::Spatialiser, 0, 7, 2.0, 0.25));
    ASSERT_TRUE(p.logEvent(UIID::Control, 1, 13, 3.0, 3.5)); // gap 3500: three key frames
    ASSERT_TRUE(p.logEvent(UIID::Control, 1, 5, 4.0, 5.6));  // within the last one: a frame
    const Bytes bytes = render(p);
    const Node doc = readDocument(bytes);

    // Cues are collected as pairs of time and position, in the same shape as the key frames below,
    // so that one comparison covers count, order, times and offsets.
    std::vector<std::pair<uint64_t, uint64_t>> cues;
    for (const Node& n : doc.children)
        if (n.id == CuePoint)
            cues.emplace_back(n.child(0).uint(), n.child(1).uint());
    EXPECT_EQ(cues.size(), 4u);
    // The body comes after the cues, so it is the last child however many cues there are.
    const Node& body = doc.children.back();
    ASSERT_EQ(body.id, Body);

    std::vector<std::pair<uint64_t, uint64_t>> keyFrames; // time, offset
    std::vector<uint64_t> frames;
    for (const Node& n : body.children) {
        if (n.id == KeyFrame)
            keyFrames.emplace_back(n.child(0).uint(), n.offset);
        else
            frames.push_back(n.child(0).uint());
    }
    EXPECT_EQ(keyFrames, cues);
    ASSERT_EQ(keyFrames.size(), 4u);
    EXPECT_EQ(keyFrames[0].first, 0u);
    EXPECT_EQ(keyFrames[1].first, 3000u);
    EXPECT_EQ(keyFrames[2].first, 4000u);
    EXPECT_EQ(keyFrames[3].first, 5000u);
    // There is no frame at 3500: that event is carried by the key frame at 3000. The one at 5600
    // falls inside the second that starts at 5000 and so becomes a frame.
    EXPECT_EQ(frames, (std::vector<uint64_t>{250, 5600}));

    // The key frame after the gap holds the value logged at 3500.
    const Node& k = body.children[2];
    // Index 2 is the key frame at 3000, after the one at 0 and the frame at 250.
    ASSERT_EQ(k.id, KeyFrame);
    // The object is searched by id because its position among the others is not part of the check.
    // Child 0 is the Time leaf, so the search starts at 1.
    bool found = false;
    for (size_t i = 1; i < k.children.size(); ++i)
        if (k.child(i).child(0).uint() == Project::getObjectID(1, 1)) {
            EXPECT_EQ(k.child(i).child(1).id, ControlProperty);
            EXPECT_EQ(k.child(i).child(1).real(), 3.0f);
            found = true;
        }
    EXPECT_TRUE(found);
    // Key frames list every known object.
    EXPECT_EQ(k.children.size(), 3u);
}

TEST(Project, OneLongGapWritesABoundedNumberOfKeyFrames)
{
    Project p;
    ASSERT_TRUE(p.logEvent(UIID::Control, 0, 13, 1.0, 0.0));
    ASSERT_TRUE(p.logEvent(UIID::Control, 0, 13, 2.0, 1e6)); // a million seconds later
    ASSERT_TRUE(p.logEvent(UIID::Control, 0, 13, 3.0, 1e6 + 3600.5));
    const Node doc = readDocument(render(p));
    const Node& body = doc.children.back();
    size_t keyFrames = 0;
    for (const Node& n : body.children)
        keyFrames += n.id == KeyFrame;
    // One key frame belongs to the first event, the capped number to the long gap, and one to the
    // last event. Without the cap the gap would call for a million.
    EXPECT_EQ(keyFrames, 1 + Project::kMaxKeyFramesPerGap + 1);
}

TEST(Project, SinkContract)
{
    Project empty;
    bool called = false;
    // With nothing recorded the render fails before it asks for a buffer, so the sink must not
    // run.
    EXPECT_FALSE(empty.renderEbml([&](uint8_t*&, size_t) { return called = true; }));
    EXPECT_FALSE(called);

    Project p;
    ASSERT_TRUE(p.logEvent(UIID::Converter, 0, 5, 1.0, 0.0));
    // The sink can refuse in two ways, by returning false or by returning true with a null buffer.
    // An empty function is refused too.
    EXPECT_FALSE(p.renderEbml([&](uint8_t*&, size_t) { return false; }));
    EXPECT_FALSE(p.renderEbml([&](uint8_t*& b, size_t) { b = nullptr; return true; }));
    EXPECT_FALSE(p.renderEbml({}));
    // Converter keys map to nothing: the object is written with its id only.
    const Node doc = readDocument(render(p));
    // The path goes from the body to its first key frame, and then past the Time leaf to the
    // object.
    const Node& object = doc.children.back().child(0).child(1);
    EXPECT_EQ(object.id, Object);
    EXPECT_EQ(object.children.size(), 1u);
}

TEST(Project, KeyMapping)
{
    EXPECT_EQ(ZEV::UI::getEbmlPropertyHelper(UIID::Spatialiser, 5), SourceAzimuth);
    EXPECT_EQ(ZEV::UI::getEbmlPropertyHelper(UIID::Spatialiser, 6), SourceElevation);
    EXPECT_EQ(ZEV::UI::getEbmlPropertyHelper(UIID::Spatialiser, 7), SourceDistance);
    EXPECT_EQ(ZEV::UI::getEbmlPropertyHelper(UIID::Spatialiser, 13), NoProperty);
    EXPECT_EQ(ZEV::UI::getEbmlPropertyHelper(UIID::Control, 13), ControlProperty);
    EXPECT_EQ(ZEV::UI::getEbmlPropertyHelper(UIID::Control, 5), NoProperty);
    EXPECT_EQ(ZEV::UI::getEbmlPropertyHelper(UIID::Converter, 5), NoProperty);
    // Storing depends on the key alone, while the element also depends on the kind. Key 5 is
    // therefore stored for a Control, although it maps to no element there.
    for (uint16_t key = 0; key < 40; ++key)
        EXPECT_EQ(ZEV::UI::shouldStoreProperty(key), key == 5 || key == 6 || key == 7 || key == 13);
}

} // namespace
