/*
 * Announces many services through one avahi client, whose events are handled on the thread of
 * avahi's threaded poll. add() fills and commits an entry group and returns its position in
 * groups, and withdraw() frees the group at that position. Both hold the poll's lock while they
 * call avahi, because the poll's thread uses the same client. Confirmations arrive on that thread
 * and raise a counter, which is atomic so that established() can read it without the lock.
 */
#include "ServiceCrowd.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <atomic>

namespace DnsSdTest {

struct ServiceCrowd::Impl {
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    // Each service in a group of its own, so that it can leave alone.
    std::vector<AvahiEntryGroup*> groups;
    std::atomic<int> established{0};

    // On the poll's thread.
    static void groupChanged(AvahiEntryGroup*, AvahiEntryGroupState state, void* context)
    {
        // The count only goes up: withdrawing a service does not lower it.
        if (state == AVAHI_ENTRY_GROUP_ESTABLISHED)
            ++static_cast<Impl*>(context)->established;
    }
};

ServiceCrowd::ServiceCrowd() : impl_(std::make_unique<Impl>())
{
    impl_->poll = avahi_threaded_poll_new();
    if (impl_->poll == nullptr)
        return;
    int error = 0;
    impl_->client =
        avahi_client_new(avahi_threaded_poll_get(impl_->poll), AvahiClientFlags(0), nullptr, nullptr, &error);
    // Started only once the client exists, so the poll's thread does not run while the client is
    // being created.
    if (impl_->client != nullptr)
        avahi_threaded_poll_start(impl_->poll);
}

ServiceCrowd::~ServiceCrowd()
{
    if (impl_->poll == nullptr)
        return;
    // The thread is stopped first so that no callback runs during the clean-up. The client goes
    // before the poll because it still uses it.
    avahi_threaded_poll_stop(impl_->poll);
    // Freeing the client frees its groups, and avahi withdraws them.
    if (impl_->client != nullptr)
        avahi_client_free(impl_->client);
    avahi_threaded_poll_free(impl_->poll);
}

bool ServiceCrowd::connected() const { return impl_->client != nullptr; }

int ServiceCrowd::add(const std::string& name, const std::string& type, int port,
                      const std::vector<std::string>& subtypes, const std::string& host)
{
    if (impl_->client == nullptr)
        return -1;
    avahi_threaded_poll_lock(impl_->poll);
    AvahiEntryGroup* group = avahi_entry_group_new(impl_->client, &Impl::groupChanged, impl_.get());
    bool added = group != nullptr
        && avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                         name.c_str(), type.c_str(), nullptr, host.c_str(),
                                         static_cast<uint16_t>(port), nullptr)
            == AVAHI_OK;
    // After a failure the && skips the remaining avahi calls, so a null group is never passed on.
    for (const auto& subtype : subtypes)
        added = added
            && avahi_entry_group_add_service_subtype(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                     AvahiPublishFlags(0), name.c_str(), type.c_str(),
                                                     nullptr, subtype.c_str())
                == AVAHI_OK;
    added = added && avahi_entry_group_commit(group) == AVAHI_OK;
    // A group that was only partly filled or not committed is freed and gets no number.
    if (!added && group != nullptr) {
        avahi_entry_group_free(group);
        group = nullptr;
    }
    int index = -1;
    if (group != nullptr) {
        impl_->groups.push_back(group);
        index = static_cast<int>(impl_->groups.size()) - 1;
    }
    avahi_threaded_poll_unlock(impl_->poll);
    return index;
}

void ServiceCrowd::withdraw(int service)
{
    // Ignores the -1 of a failed add() and a service already withdrawn.
    if (service < 0 || service >= static_cast<int>(impl_->groups.size()) || impl_->groups[service] == nullptr)
        return;
    avahi_threaded_poll_lock(impl_->poll);
    avahi_entry_group_free(impl_->groups[service]);
    // The slot stays as null instead of being erased, so the numbers of later services remain
    // valid.
    impl_->groups[service] = nullptr;
    avahi_threaded_poll_unlock(impl_->poll);
}

int ServiceCrowd::established() const { return impl_->established.load(); }

} // namespace DnsSdTest
