/*
 * Runs one blocking address query on a thread started by the constructor and joined by the
 * destructor.
 */
#include "framework/zeroconf/AddressLookup.h"

#include "framework/zeroconf/Zeroconf.h"

namespace Zeroconf {

AddressLookup::AddressLookup(unsigned int interfaceIndex, std::string hostName, Done done)
    : thread_([this, interfaceIndex, hostName = std::move(hostName), done = std::move(done)] {
          const auto address = queryAddressSync(interfaceIndex, hostName, &stop_);
          if (!stop_.load() && done)
              done(address);
      })
{
}

AddressLookup::~AddressLookup()
{
    // Set before the join, which would otherwise last until the query ends by itself.
    stop_ = true;
    thread_.join();
}

} // namespace Zeroconf
