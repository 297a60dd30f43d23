/*
 * Works out how many open files the engine needs for its sessions and their legs, and words the
 * start-up failure for when the process's limit is below that.
 */
#include "console/OpenFileBudget.h"

namespace zelmora {

OpenFileBudget OpenFileBudget::For(int sessions, int stationLegs, uint64_t limit)
{
    OpenFileBudget budget;
    budget.Sessions = sessions;
    // The caller's leg is counted here together with the station legs, so with 4 station legs each
    // session holds 5 RTP sockets.
    budget.LegsPerSession = stationLegs + 1;
    // Both factors are widened to 64 bits before multiplying so that no large session count can
    // overflow an int. For example, 100 sessions of 5 legs give 500, plus 1 for the SIP socket,
    // plus the 64 margin, for 565.
    budget.Needed = static_cast<uint64_t>(sessions) * static_cast<uint64_t>(budget.LegsPerSession) + 1 + kMargin;
    budget.Limit = limit;
    return budget;
}

std::string OpenFileBudget::Shortage(int language) const
{
    const std::string needed = std::to_string(Needed);
    const std::string limit = std::to_string(Limit);
    // Shown as a product such as "100 x 5", so the operator sees where the socket count comes
    // from.
    const std::string sockets = std::to_string(Sessions) + " x " + std::to_string(LegsPerSession);
    // Language 1 gives Chinese, and every other value falls through to English.
    if (language == 1)
        return "程式需要至少 " + needed + " 個開啟檔案 (" + sockets +
               " 個 RTP 連接埠、SIP 連接埠、資料庫與記錄檔)，但開啟檔案上限為 " + limit +
               "。請將上限提高到 " + needed + " 以上 (ulimit -n 或 LimitNOFILE=) 後重新啟動。";
    return "The program needs at least " + needed + " open files (" + sockets +
           " RTP sockets, the SIP socket, the database and the logs), but the limit of open files is " + limit +
           ". Raise it to " + needed + " or more (ulimit -n, or LimitNOFILE= for a service) and start again.";
}

} // namespace zelmora
