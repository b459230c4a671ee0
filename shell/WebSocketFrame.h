#pragma once
#include <cstring>

namespace ZEV {

// The server's frame for one UI message: a complete unmasked binary frame of
// 16 bytes, 0x82 0x0E and the 14-byte little-endian message. Built on the
// stack and written as it is.
class WebSocketFrame {
public:
    static constexpr unsigned long kSize = 16;

    WebSocketFrame(const unsigned short& uiid, const unsigned short& instance, const unsigned short& key,
                   const double& value)
    {
        bytes[0] = 0x82;
        bytes[1] = 0x0E;
        setUIID(uiid);
        setInstanceID(instance);
        setKey(key);
        setValue(value);
    }

    void setUIID(const unsigned short& uiid) { put16(2, uiid); }
    void setInstanceID(const unsigned short& instance) { put16(4, instance); }
    void setKey(const unsigned short& key) { put16(6, key); }
    void setValue(const double& value) { std::memcpy(bytes + 8, &value, sizeof value); }

    unsigned short getUIID() const { return get16(2); }
    unsigned short getInstanceID() const { return get16(4); }
    unsigned short getKey() const { return get16(6); }
    double getValue() const
    {
        double value;
        std::memcpy(&value, bytes + 8, sizeof value);
        return value;
    }

    unsigned char* getBuffer() { return bytes; }
    const unsigned char* getBuffer() const { return bytes; }

private:
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the value is stored little-endian");

    void put16(int at, unsigned short v)
    {
        bytes[at] = static_cast<unsigned char>(v);
        bytes[at + 1] = static_cast<unsigned char>(v >> 8);
    }
    unsigned short get16(int at) const
    {
        return static_cast<unsigned short>(bytes[at] | bytes[at + 1] << 8);
    }

    unsigned char bytes[kSize];
};

} // namespace ZEV
