/*
 * Remembers REGISTER transactions by a SHA-256 digest of their source and datagram, in three lists
 * (in hand, answered, proved), all indexed by one map from key to list position. Begin first drops
 * what has expired, then reports a known key as in hand or answered, or keeps a new one. Answer
 * and AnswerProved move an in-hand entry to one of the answer lists through KeepAnswerLocked.
 * EraseLocked keeps the map and the per-account index in step with the lists, so a key can be
 * answered only after Begin has kept it.
 */
#include "registration/RegisterTransactionTable.h"

#include <openssl/sha.h>

#include <algorithm>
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
    // SHA256 writes exactly 32 bytes, the size of Key.
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), key.data());
    return key;
}

RegisterTransactionTable::Seen RegisterTransactionTable::Begin(const Key& key)
{
    const std::lock_guard guard(m_lock);
    const auto now = m_clock();
    // Expired entries are dropped only here, and only from each list's front, which works because
    // each list is ordered by expiry.
    ForgetExpiredLocked(m_inHand, now);
    ForgetExpiredLocked(m_answered, now);
    ForgetExpiredLocked(m_proved, now);
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        const Entry& entry = *found->second;
        // Anything found has not expired, since it outlived the purge just above.
        return entry.answered ? Seen{Arrival::Answered, entry.answer} : Seen{Arrival::InHand, {}};
    }
    m_inHand.push_back(Entry{key, false, {}, now + AnswerKeptFor, {}});
    // The map holds a list iterator, which stays valid when splice later moves the entry, so
    // answering never touches the map.
    m_entries.emplace(key, std::prev(m_inHand.end()));
    return Seen{Arrival::New, {}};
}

std::string RegisterTransactionTable::AnswerOf(const Key& key)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_entries.find(key);
    // AnswerOf purges nothing, so it checks the expiry itself.
    if (found == m_entries.end() || !found->second->answered || found->second->expires <= m_clock())
        return {};
    return found->second->answer;
}

void RegisterTransactionTable::Answer(const Key& key, const std::string& answer)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->second->answered || !KeepAnswerLocked(found->second, answer, m_answered))
        return;
    // The oldest answers sit at the front: with a capacity of 16,384, the 16,385th answer pushes
    // out the first.
    while (m_answered.size() > m_capacity)
        EraseLocked(m_answered, m_answered.begin());
}

void RegisterTransactionTable::AnswerProved(const Key& key, const std::string& account, const std::string& answer)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->second->answered)
        return;
    const Entries::iterator entry = found->second;
    if (!KeepAnswerLocked(entry, answer, m_proved))
        return;
    entry->account = account;
    std::vector<Entries::iterator>& ofAccount = m_provedOf[account];
    ofAccount.push_back(entry);
    // The vector is oldest first, so the 65th proved answer of an account drops that account's
    // first one, here and in m_proved.
    if (ofAccount.size() > ProvedAnswersPerAccount)
        EraseLocked(m_proved, ofAccount.front());
}

bool RegisterTransactionTable::KeepAnswerLocked(Entries::iterator entry, const std::string& answer, Entries& answers)
{
    if (answer.size() > LongestAnswerKept) {
        // Forgotten rather than left in hand, so the next copy begins as New and is handled anew.
        EraseLocked(m_inHand, entry);
        return false;
    }
    entry->answered = true;
    entry->answer = answer;
    // The expiry restarts at the answer, and the entry is appended at the end, so the target list
    // stays ordered on a steady clock.
    entry->expires = m_clock() + AnswerKeptFor;
    answers.splice(answers.end(), m_inHand, entry);
    return true;
}

void RegisterTransactionTable::Forget(const Key& key)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_entries.find(key);
    // Answered entries are left to expire or be pushed out.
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

// A proved answer leaves its account's entries too: usually the account's
// oldest, the first of at most ProvedAnswersPerAccount.
void RegisterTransactionTable::EraseLocked(Entries& entries, Entries::iterator entry)
{
    if (&entries == &m_proved) {
        // Only m_proved entries appear in m_provedOf.
        const auto ofAccount = m_provedOf.find(entry->account);
        std::vector<Entries::iterator>& kept = ofAccount->second;
        kept.erase(std::find(kept.begin(), kept.end(), entry));
        if (kept.empty())
            m_provedOf.erase(ofAccount);
    }
    // The key is read before the list erase frees the entry.
    m_entries.erase(entry->key);
    entries.erase(entry);
}

} // namespace zelmora
