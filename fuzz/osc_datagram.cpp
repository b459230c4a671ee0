// Feeds arbitrary datagrams to the OSC framing check; every datagram it
// passes is then walked by oscpack the way the receivers do, which must end
// (a stalled walk is reported as a timeout) and stay inside the bytes.
#include <cstdint>
#include <cstring>
#include <memory>

#include <oscpack/osc/OscException.h>
#include <oscpack/osc/OscReceivedElements.h>

#include "shell/OscDatagramCheck.h"

namespace {

void walkMessage(osc::ReceivedMessage const& message)
{
    volatile std::size_t sink = std::strlen(message.AddressPattern());
    for (auto it = message.ArgumentsBegin(); it != message.ArgumentsEnd(); ++it)
        sink = sink + static_cast<std::size_t>(it->TypeTag());
}

void walk(osc::ReceivedPacket const& packet)
{
    if (!packet.IsBundle()) {
        walkMessage(osc::ReceivedMessage(packet));
        return;
    }
    osc::ReceivedBundle const bundle(packet);
    for (auto it = bundle.ElementsBegin(); it != bundle.ElementsEnd(); ++it) {
        if (it->IsBundle())
            walk(osc::ReceivedPacket(it->Contents(), it->Size()));
        else
            walkMessage(osc::ReceivedMessage(*it));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly sized copy: any read past it is caught.
    std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
    std::memcpy(buffer.get(), data, size);
    if (size > 65507 || !ZEV::isWellFramedOscDatagram(buffer.get(), size))
        return 0;
    try {
        walk(osc::ReceivedPacket(buffer.get(), static_cast<osc::osc_bundle_element_size_t>(size)));
    } catch (osc::Exception const&) {
        // Malformed messages are reported by oscpack and dropped by the receivers.
    }
    return 0;
}
