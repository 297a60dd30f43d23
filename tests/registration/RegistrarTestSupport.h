#pragma once

#include "sipstack/DigestCalc.h"
#include "registration/RegisterSessionPool.h"
#include "config/DatabaseMutex.h"
#include "support/LocalTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelmora::test {

// Waits, at most 30 s, until every worker is idle with nothing queued and every
// row the workers left to the contact writer is answered: the last REGISTER is
// then fully handled. A worker or a row still busy then fails the test.
inline void WaitUntilPoolIdle(RegisterSessionPool& pool)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int index = 0; index < pool.GetCount(); ++index) {
        auto& worker = pool.GetSession(index);
        while (!worker.IsIdle() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(worker.IsIdle())
            << "worker " << index << " still busy after 30 s";
    }
    while (pool.GetUnansweredContactCount() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(pool.GetUnansweredContactCount(), 0) << "contact rows still unanswered after 30 s";
}

// Holds a lock on a thread of its own, as another user of the database would,
// until Release() or the end of the object (also when an assertion returns early).
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(DatabaseMutex& lock)
        : m_holder([this, &lock] {
              const std::lock_guard guard(lock);
              m_held.set_value();
              m_release.get_future().wait();
          })
    {
        m_held.get_future().wait();
    }
    ~LockHeldElsewhere() { Release(); }
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    void Release()
    {
        if (!m_holder.joinable())
            return;
        m_release.set_value();
        m_holder.join();
    }

private:
    std::promise<void> m_held;
    std::promise<void> m_release;
    std::thread m_holder;
};

// A stand-in for the SIP send routine: keeps every datagram and lets a test
// wait for the next one.
class RecordingSender {
public:
    struct Datagram {
        std::string address;
        std::string message;
        int port = 0;
    };

    void Send(const std::string& address, const std::string& message, int port)
    {
        {
            std::lock_guard guard(m_lock);
            m_sent.push_back({address, message, port});
        }
        m_changed.notify_all();
    }

    // Waits until `count` datagrams have been sent; false after 5 s.
    bool WaitForCount(size_t count)
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(5), [&] { return m_sent.size() >= count; });
    }
    std::vector<Datagram> Sent()
    {
        std::lock_guard guard(m_lock);
        return m_sent;
    }
    size_t Count()
    {
        std::lock_guard guard(m_lock);
        return m_sent.size();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Datagram> m_sent;
};

// The value of a quoted parameter of a challenge line ("" when absent).
inline std::string QuotedParameter(const std::string& message, const std::string& name)
{
    const std::string start = name + "=\"";
    const size_t at = message.find(start);
    if (at == std::string::npos)
        return "";
    const size_t end = message.find('"', at + start.size());
    return message.substr(at + start.size(), end - at - start.size());
}

// The Authorization line that answers a challenge: the way a client without
// qop does, or with a nonce count (eight hexadecimal digits) and a cnonce as
// one with qop "auth" does.
inline std::string AuthorizationLine(const std::string& user, const std::string& password, const std::string& realm,
                                     const std::string& nonce, const std::string& uri,
                                     const std::string& nonceCount = "", const std::string& qopCnonce = "0a4f113b")
{
    const std::string cnonce = nonceCount.empty() ? "" : qopCnonce;
    const std::string qop = nonceCount.empty() ? "" : "auth";
    const std::string ha1 = DigestCalcHA1("MD5", user, realm, password, nonce, cnonce);
    const std::string response = DigestCalcResponse(ha1, nonce, nonceCount, cnonce, qop, "REGISTER", uri, "");
    std::string line = "Authorization: Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + nonce +
                       "\", uri=\"" + uri + "\", response=\"" + response + "\", algorithm=MD5";
    if (!nonceCount.empty())
        line += ", qop=auth, nc=" + nonceCount + ", cnonce=\"" + cnonce + "\"";
    return line;
}

} // namespace zelmora::test
