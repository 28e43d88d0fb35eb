/*
 * Keeps the book of open connections and decides who is let in when an address or the whole table
 * is full. A newcomer may push out a connection that is not busy, whose close callback is then
 * run. Later calls name a connection by the id that admit gave out, and one mutex guards the
 * entries.
 */
#include "platform/net/HttpConnectionTable.h"

#include <algorithm>
#include <utility>

namespace platform {

bool HttpConnectionTable::canGiveWay(const Entry& entry) {
  // One on probation is a new client with its short time to send a request: it holds nothing.
  return entry.phase != Phase::Busy && !entry.probation;
}

bool HttpConnectionTable::canTakeAnother() const {
  std::lock_guard lock(mutex_);
  if (static_cast<int>(entries_.size()) < total_) return true;
  return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return canGiveWay(e.second); });
}

// An empty address matches every entry. The caller must hold the mutex, as the iterator is used
// after the return; end() means nobody can give way.
std::map<HttpConnectionTable::Id, HttpConnectionTable::Entry>::iterator HttpConnectionTable::victim(
    const std::string& address) {
  auto best = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const auto& entry = it->second;
    if (!canGiveWay(entry) || (!address.empty() && entry.address != address)) continue;
    if (best == entries_.end()) {
      best = it;
      continue;
    }
    // Idle before Head; within a phase, the one that has waited longest.
    auto key = [](const Entry& e) { return std::pair(e.phase == Phase::Idle ? 0 : 1, e.since); };
    if (key(entry) < key(best->second)) best = it;
  }
  return best;
}

int HttpConnectionTable::countFrom(const std::string& address, bool probation) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& e) {
    return e.second.address == address && e.second.probation == probation;
  }));
}

// Applies the address limit first, then the total. With perAddress_ 2 and two busy connections
// from one address, a third is entered on probation, as is a fourth, and a fifth gets nullopt. Had
// one of the first two been idle, it would have given way and the newcomer would be entered
// normally.
std::optional<HttpConnectionTable::Id> HttpConnectionTable::admit(const std::string& address, Close close) {
  std::vector<Close> giveWay;
  std::optional<Id> id;
  {
    std::lock_guard lock(mutex_);
    bool room = true;
    bool probation = false;
    if (countFrom(address, false) + countFrom(address, true) >= perAddress_) {
      auto it = victim(address);
      if (it != entries_.end()) {
        giveWay.push_back(std::move(it->second.close));
        entries_.erase(it);
      }
      // Every connection of the address at work: this one must prove itself quick.
      probation = countFrom(address, false) >= perAddress_;
      // Probation entries have a quota of their own, equally large.
      room = !probation || countFrom(address, true) < perAddress_;
    }
    if (room && static_cast<int>(entries_.size()) >= total_) {
      if (auto it = victim({}); it != entries_.end()) {
        giveWay.push_back(std::move(it->second.close));
        entries_.erase(it);
      }
    }
    if (room) {
      id = next_++;
      entries_.emplace(*id, Entry{address, std::move(close), Phase::Idle, std::chrono::steady_clock::now(), probation});
    }
  }
  // The callbacks run after the lock is released, so one that calls back into the table does not
  // meet a lock its own thread holds.
  for (auto& end : giveWay) end();
  return id;
}

bool HttpConnectionTable::isOnProbation(Id id) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  return it != entries_.end() && it->second.probation;
}

// Each call restarts the waiting time that victim compares, even when the phase stays the same. An
// id already removed is ignored.
void HttpConnectionTable::setPhase(Id id, Phase phase) {
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(id); it != entries_.end()) {
    it->second.phase = phase;
    it->second.since = std::chrono::steady_clock::now();
  }
}

// Harmless for a connection that admit has already pushed out: ids are counted upwards, so a late
// call cannot hit a newer entry.
void HttpConnectionTable::remove(Id id) {
  std::lock_guard lock(mutex_);
  entries_.erase(id);
}

bool HttpConnectionTable::busy() const {
  std::lock_guard lock(mutex_);
  // Half full counts as busy: from 5 entries with a total of 10, from 4 with a total of 7.
  return static_cast<int>(entries_.size()) * 2 >= total_;
}

int HttpConnectionTable::size() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

}  // namespace platform
