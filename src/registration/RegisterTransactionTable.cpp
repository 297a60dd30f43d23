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
    ForgetExpiredLocked(m_inHand, now);
    ForgetExpiredLocked(m_answered, now);
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        const Entry& entry = *found->second;
        return entry.answered ? Seen{Arrival::Answered, entry.answer} : Seen{Arrival::InHand, {}};
    }
    m_inHand.push_back(Entry{key, false, {}, now + AnswerKeptFor});
    m_entries.emplace(key, std::prev(m_inHand.end()));
    return Seen{Arrival::New, {}};
}

void RegisterTransactionTable::Answer(const Key& key, const std::string& answer)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->second->answered)
        return;
    if (answer.size() > LongestAnswerKept) {
        EraseLocked(m_inHand, found->second);
        return;
    }
    Entry& entry = *found->second;
    entry.answered = true;
    entry.answer = answer;
    entry.expires = m_clock() + AnswerKeptFor;
    m_answered.splice(m_answered.end(), m_inHand, found->second);
    while (m_answered.size() > m_capacity)
        EraseLocked(m_answered, m_answered.begin());
}

void RegisterTransactionTable::Forget(const Key& key)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_entries.find(key);
    if (found != m_entries.end() && !found->second->answered)
        EraseLocked(m_inHand, found->second);
}

size_t RegisterTransactionTable::GetCount()
{
    const std::lock_guard guard(m_lock);
    return m_entries.size();
}

void RegisterTransactionTable::ForgetExpiredLocked(Entries& entries, std::chrono::steady_clock::time_point now)
{
    while (!entries.empty() && entries.front().expires <= now)
        EraseLocked(entries, entries.begin());
}

void RegisterTransactionTable::EraseLocked(Entries& entries, Entries::iterator entry)
{
    m_entries.erase(entry->key);
    entries.erase(entry);
}

} // namespace zelmora
