/*
 * Registers one service with Avahi, driven by the daemon's reports. The constructor creates an
 * event loop and a client; once the client reports that it is running, the service is put into an
 * entry group and committed, and the group's reports then set the established flag. The first
 * reports may come during construction, later ones on the poll's thread, so the destructor stops
 * that thread before it frees anything.
 */
#include "platform/net/ServiceAdvertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#include <unistd.h>

#include "platform/foundation/Log.h"

namespace platform {
namespace {

void onClient(AvahiClient* client, AvahiClientState state, void* self) {
  static_cast<ServiceAdvertiser*>(self)->clientChanged(client, state);
}

void onGroup(AvahiEntryGroup*, AvahiEntryGroupState state, void* self) {
  static_cast<ServiceAdvertiser*>(self)->groupChanged(state);
}

std::string hostName() {
  // Zero-filled and filled to at most 255 characters, so the text is terminated even if the name
  // was cut.
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0 || !buffer[0]) return "Tandor";
  return buffer;
}

}  // namespace

ServiceAdvertiser::ServiceAdvertiser(const std::string& type, const std::string& name, unsigned short port)
    : type_(type), name_(name.empty() ? hostName() : name), port_(port) {
  if (!type_.empty() && type_.back() == '.') type_.pop_back();
  auto* poll = avahi_threaded_poll_new();
  if (!poll) {
    logInfo("Service advertising: cannot start the Avahi event loop; the service is not advertised");
    return;
  }
  int error = 0;
  // The client's callbacks run inside avahi_client_new and later on the poll's own thread.
  auto* client = avahi_client_new(avahi_threaded_poll_get(poll), AvahiClientFlags(0), &onClient, this, &error);
  if (!client) {
    logInfo(std::string("Service advertising: no Avahi daemon answers (") + avahi_strerror(error) + "); " + type_ +
            " on port " + std::to_string(port_) + " is not advertised");
    avahi_threaded_poll_free(poll);
    return;
  }
  // Set only once both objects exist: a null poll_ tells the destructor that there is nothing to
  // free.
  poll_ = poll;
  client_ = client;
  avahi_threaded_poll_start(poll);
}

ServiceAdvertiser::~ServiceAdvertiser() {
  if (!poll_) return;
  // Stopping joins the poll's thread, so no callback can touch this object or the group during the
  // frees below; the group goes before the client it belongs to.
  avahi_threaded_poll_stop(static_cast<AvahiThreadedPoll*>(poll_));
  if (group_) avahi_entry_group_free(static_cast<AvahiEntryGroup*>(group_));
  avahi_client_free(static_cast<AvahiClient*>(client_));
  avahi_threaded_poll_free(static_cast<AvahiThreadedPoll*>(poll_));
}

// Uses the client passed in, because client_ is still null when this runs inside avahi_client_new.
void ServiceAdvertiser::clientChanged(void* client, int state) {
  if (state == AVAHI_CLIENT_S_RUNNING) addService(client);
  if (state == AVAHI_CLIENT_FAILURE) logWarning("Service advertising: the Avahi daemon went away");
}

void ServiceAdvertiser::addService(void* client) {
  auto* avahi = static_cast<AvahiClient*>(client);
  if (!group_) group_ = avahi_entry_group_new(avahi, &onGroup, this);
  auto* group = static_cast<AvahiEntryGroup*>(group_);
  // The running state can be reported more than once; a group that already holds the service is
  // not filled again.
  if (!group || !avahi_entry_group_is_empty(group)) return;
  int result = avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                             name_.c_str(), type_.c_str(), nullptr, nullptr, port_, nullptr);
  if (result >= 0) result = avahi_entry_group_commit(group);
  if (result < 0) logWarning(std::string("Service advertising: ") + avahi_strerror(result));
}

void ServiceAdvertiser::groupChanged(int state) {
  // Any state other than established clears the flag, so it can fall back to false after a
  // success.
  established_ = state == AVAHI_ENTRY_GROUP_ESTABLISHED;
  if (state == AVAHI_ENTRY_GROUP_COLLISION) logWarning("Service advertising: the name " + name_ + " is taken");
}

}  // namespace platform
