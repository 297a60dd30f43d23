#pragma once

// The codec switches that decide which codecs the system offers and accepts.
// The console fills the one instance at start-up, before any session thread
// exists; afterwards it is only read.

#include <cstdint>

namespace zelmora {

class AudioInformation {
public:
    void SetPCMA(uint8_t value) { PCMA = value; }
    void SetPCMU(uint8_t value) { PCMU = value; }
    void SetG729(uint8_t value) { G729 = value; }
    void SetG723(uint8_t value) { G723 = value; }
    void SetTelephoneEvent(uint8_t value) { TelephoneEvent = value; }
    void SetTelephoneEventPayload(uint16_t value) { TelephoneEventPayload = value; }

    uint8_t GetPCMA() const { return PCMA; }
    uint8_t GetPCMU() const { return PCMU; }
    uint8_t GetG729() const { return G729; }
    uint8_t GetG723() const { return G723; }
    uint8_t GetTelephoneEvent() const { return TelephoneEvent; }
    uint16_t GetTelephoneEventPayload() const { return TelephoneEventPayload; }

private:
    uint8_t PCMA = 0;                     // payload type 8
    uint8_t PCMU = 0;                     // payload type 0
    uint8_t G729 = 0;                     // payload type 18
    uint8_t G723 = 0;                     // payload type 4
    uint8_t TelephoneEvent = 0;           // offer RFC 2833 telephone events
    uint16_t TelephoneEventPayload = 101; // their payload type
};

} // namespace zelmora
