#pragma once
#include <type_traits>

// The record every UI peer exchanges, the UI kinds, the reserved keys, the
// status codes of every UI operation and the protocol texts.

namespace ZEV {
namespace UI {

// UI kind of a message or an instance.
enum class UIID : unsigned short {
    Converter = 0,
    Control = 1,
    Encoder = 2,
    Spatialiser = 3,
    None = 4, // no kind: passes the kind check, finds no state
};

// Reserved keys; properties start at kFirstPropertyKey.
constexpr unsigned short kKeyRequestState = 0;
constexpr unsigned short kKeyGestureBegin = 1;
constexpr unsigned short kKeyGestureEnd = 2;
constexpr unsigned short kKeyTimestamp = 3;
constexpr unsigned short kKeyName = 4;
constexpr unsigned short kFirstPropertyKey = 5;

// Instance number meaning "none" (also: "give me a new one").
constexpr unsigned short kNoInstance = 65535;
// Largest name length in bytes, its terminating zero included.
constexpr unsigned long kMaxNameBytes = 65535;

// Server state, client state and result of UI calls. The numbers cross the
// library boundary and never change; 4 and 18 are unassigned.
enum class Status : int {
    Success = 0,
    Connected = 1,
    Starting = 2,
    Running = 3,
    Ready = 5,
    Closing = 6,
    NameFailed = 7,
    SocketInitFailed = 8,
    AddressFailed = 9,
    ConnectFailed = 10,
    Closed = 11,
    QueueFull = 12,
    Idle = 13,
    BindFailed = 14,
    ServerSocketInitFailed = 15,
    ServerAddressFailed = 16,
    ListenFailed = 17,
    NoState = 19,
    NoProperty = 20,
    NameTooLong = 21,
    ListenerError = 22,
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the 14-byte message is little-endian on the wire and in memory");

// 14 bytes, no padding, little-endian: its bytes are the wire form.
#pragma pack(push, 1)
struct Message {
    unsigned short uiid;       // a UIID; 5 and above are ignored by the server
    unsigned short instanceId; // instance within that kind
    unsigned short key;        // 0 to 4 reserved, 5 and above a property
    double value;              // property value or argument of a reserved key
};
#pragma pack(pop)

static_assert(sizeof(Message) == 14, "a UI message is 14 bytes");
static_assert(std::is_trivially_copyable<Message>::value, "a UI message is plain bytes");

// Protocol texts; const at namespace scope, so every file has its own copy.
constexpr char kRequestBinary[] = "CPP Protocol";
constexpr char kAcceptBinary[] = "CPP Accept Protocol";
constexpr char kInstanceHeader[] = "Instance: ";
constexpr char kErrorNoState[] = "ErrorNoState";
constexpr char kConverterObject[] = "converter";
constexpr char kControlObject[] = "controller";
constexpr char kEncoderObject[] = "encoder";

} // namespace UI
} // namespace ZEV
