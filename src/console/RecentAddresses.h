#pragma once

// Peer addresses, each with a value and the time it was last put, kept in the
// order of those times. At most `capacity` addresses are kept: putting one
// more forgets the one put longest ago, so a flood from ever new addresses
// costs a fixed amount of memory. Not locked: its owner locks.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace zelmora {

template <typename Value>
class RecentAddresses {
public:
    explicit RecentAddresses(size_t capacity) : m_capacity(capacity) {}

    // An address already kept takes the new value and time and becomes the newest.
    void Put(const std::string& address, Value value, int64_t nowMs)
    {
        Erase(address);
        m_order.push_back(address);
        m_entries.emplace(address, Entry{std::move(value), nowMs, std::prev(m_order.end())});
        while (m_entries.size() > m_capacity)
            EraseOldest();
    }

    // The value kept for the address; null when none is.
    const Value* Find(const std::string& address) const
    {
        const auto found = m_entries.find(address);
        return found == m_entries.end() ? nullptr : &found->second.value;
    }

    void Erase(const std::string& address)
    {
        const auto found = m_entries.find(address);
        if (found == m_entries.end())
            return;
        m_order.erase(found->second.place);
        m_entries.erase(found);
    }

    // Forgets every address last put before `beforeMs`.
    void ForgetPutBefore(int64_t beforeMs)
    {
        while (!m_order.empty() && m_entries.at(m_order.front()).putMs < beforeMs)
            EraseOldest();
    }

    size_t GetCount() const { return m_entries.size(); }

private:
    struct Entry {
        Value value;
        int64_t putMs;
        std::list<std::string>::iterator place; // in m_order
    };

    void EraseOldest()
    {
        m_entries.erase(m_order.front());
        m_order.pop_front();
    }

    const size_t m_capacity;
    std::list<std::string> m_order; // oldest first
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace zelmora
