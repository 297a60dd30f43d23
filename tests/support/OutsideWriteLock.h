#pragma once

#include "support/ChildProcess.h"
#include "support/WaitFor.h"

#include <sqlite3.h>

#include <chrono>
#include <string>

namespace zelmora::test {

// The sqlite3 program holding a write transaction on the file for a while, as
// a look at the tables or a script beside the running program may. The
// constructor returns once the lock is held (Held() says whether it ever was).
// The program waits for its lock a while, as the probe that looks for the lock
// holds it for a moment itself.
class OutsideWriteLock {
public:
    OutsideWriteLock(const std::string& path, const std::string& seconds, const std::string& outputFile)
        : m_sqlite({"sqlite3", "-cmd", ".timeout 5000", path, "BEGIN IMMEDIATE;", ".shell sleep " + seconds, "COMMIT;"},
                   outputFile)
    {
        m_held = WaitFor([&] { return HeldElsewhere(path); });
    }
    // How the transaction begins: "BEGIN EXCLUSIVE" keeps readers out too on
    // a file in the rollback journal mode.
    enum class Begin { Immediate, Exclusive };
    // Held until Release(): the program reads its input to the end and then
    // closes the file, which rolls the transaction back.
    OutsideWriteLock(const std::string& path, const std::string& outputFile, Begin begin = Begin::Immediate)
        : m_sqlite({"sqlite3", "-cmd", ".timeout 5000", "-cmd",
                    begin == Begin::Exclusive ? "BEGIN EXCLUSIVE;" : "BEGIN IMMEDIATE;", path},
                   outputFile)
    {
        m_held = WaitFor([&] { return HeldElsewhere(path); });
    }

    // Lets a lock held until Release() go.
    void Release() { m_sqlite.CloseInput(); }

    bool Held() const { return m_held; }
    // Whether the program has let the lock go and ended.
    bool Ended() { return m_sqlite.HasEnded(); }
    // The program's exit status once it ended within `limit`.
    int Wait(std::chrono::milliseconds limit) { return m_sqlite.Wait(limit); }

    // Whether another process holds the write lock now: a connection that does not wait is refused it.
    static bool HeldElsewhere(const std::string& path)
    {
        sqlite3* probe = nullptr;
        sqlite3_open_v2(path.c_str(), &probe, SQLITE_OPEN_READWRITE, nullptr);
        const bool refused = sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
        if (!refused)
            sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(probe);
        return refused;
    }

private:
    ChildProcess m_sqlite;
    bool m_held = false;
};

} // namespace zelmora::test
