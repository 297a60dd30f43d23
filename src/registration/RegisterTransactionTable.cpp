#include "registration/RegisterTransactionTable.h"

#include <openssl/sha.h>

#include <utility>

namespace zelmora {

RegisterTransactionTable::RegisterTransactionTable(size_t capacity, Clock clock)
    : m_capacity(capacity), m_clock(std::move(clock))
{
}

// The address and port come first, each ended by a character that is in
// neither, so no other source and text give the same bytes.
RegisterTransactionTable::Key RegisterTransactionTable::KeyOf(const std::string& remoteIP, int remotePort,
                                                              const std::string& message)
{
    const std::string bytes = remoteIP + "|" + std::to_string(remotePort) + "|" + message;
    Key key;
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), key.data());
    return key;
}

RegisterTransactionTable::Seen RegisterTransactionTable::Begin(const Key& key)
{
    const std::lock_guard guard(m_lock);
    const auto now = m_clock();
    ForgetExpiredLocked(now);
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        const Entry& entry = *found->second;
        return entry.answered ? Seen{Arrival::Answered, entry.answer} : Seen{Arrival::InHand, {}};
    }
    m_order.push_back(Entry{key, false, {}, now + AnswerKeptFor});
    m_entries.emplace(key, std::prev(m_order.end()));
    while (m_entries.size() > m_capacity)
        EraseLocked(m_order.begin());
    return Seen{Arrival::New, {}};
}

void RegisterTransactionTable::Answer(const Key& key, const std::string& answer)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->second->answered)
        return;
    if (answer.size() > LongestAnswerKept) {
        EraseLocked(found->second);
        return;
    }
    Entry& entry = *found->second;
    entry.answered = true;
    entry.answer = answer;
    entry.expires = m_clock() + AnswerKeptFor;
    m_order.splice(m_order.end(), m_order, found->second);
}

void RegisterTransactionTable::Forget(const Key& key)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_entries.find(key);
    if (found != m_entries.end() && !found->second->answered)
        EraseLocked(found->second);
}

size_t RegisterTransactionTable::GetCount()
{
    const std::lock_guard guard(m_lock);
    return m_entries.size();
}

void RegisterTransactionTable::ForgetExpiredLocked(std::chrono::steady_clock::time_point now)
{
    while (!m_order.empty() && m_order.front().expires <= now)
        EraseLocked(m_order.begin());
}

void RegisterTransactionTable::EraseLocked(std::list<Entry>::iterator entry)
{
    m_entries.erase(entry->key);
    m_order.erase(entry);
}

} // namespace zelmora
