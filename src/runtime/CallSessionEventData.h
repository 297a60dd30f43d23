#pragma once

#include "runtime/SessionEventCodes.h"

#include <memory>
#include <string>

namespace zelmora {

// The one record by which work reaches a call session, a registrar worker or
// the PBX registration client. The producer fills it and hands it to the
// target's queue; from then on the queue owns it, and the consuming thread
// releases it with ReleaseEvent() after its handler has run.
//
// What each field means depends on the event code: RemoteIP is the sender's
// address of a SIP datagram or the prompt-music file of a console broadcast;
// RemotePort the sender's port, a station volume (-1: each station's own) or
// a telephone-event code; Key the Call-ID, a timer key or a target list.
class CallSessionEventData {
public:
    static constexpr const char* kExtendedDataLeak =
        "CallSessionEventData::~CallSessionEventData m_pExtenedData is not null.Memory leak..";

    CallSessionEventData() = default;
    virtual ~CallSessionEventData() = default;

    void SetEventType(int eventType) { EventType = eventType; }
    void SetRemoteIP(const std::string& remoteIP) { RemoteIP = remoteIP; }
    void SetRemotePort(int remotePort) { RemotePort = remotePort; }
    void SetSipMessage(const std::string& sipMessage) { SipMessage = sipMessage; }
    void SetCustomerNO(const std::string& customerNO) { CustomerNO = customerNO; }
    void SetKey(const std::string& key) { Key = key; }

    int GetEventType() const { return EventType; }
    std::string GetRemoteIP() const { return RemoteIP; }
    int GetRemotePort() const { return RemotePort; }
    std::string GetSipMessage() const { return SipMessage; }
    std::string GetCustomerNO() const { return CustomerNO; }
    std::string GetKey() const { return Key; }

    // The consumer's release step. A record still holding extension data is a
    // fault: it raises kExtendedDataLeak for the consumer's handler to report
    // (a destructor cannot throw). The record itself is freed either way.
    static void ReleaseEvent(std::unique_ptr<CallSessionEventData> record);

protected:
    // Extension slot, never owned by the record. No event uses it.
    void* m_pExtenedData = nullptr;

private:
    int EventType = NULL_EVENT;
    std::string RemoteIP;
    int RemotePort = -1;
    std::string SipMessage;
    std::string CustomerNO;
    std::string Key;
};

} // namespace zelmora
