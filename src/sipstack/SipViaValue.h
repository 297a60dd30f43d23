#pragma once

// One Via header value (RFC 3261 section 20.42, with comp from RFC 3486 and
// rport from RFC 3581), without the header name: parsed into its parts and
// built again, so that a responder can write the packet's source into the top
// Via. A value is created afresh for each use and belongs to one thread.

#include <cstdint>
#include <string>
#include <vector>

namespace zelmora {

class SipViaValue {
public:
    // Throws SipParseError "The protocol name is invalid." for a value that
    // does not begin with "SIP", and the integer conversion error for a
    // sent-by port or rport that is no number. Parsing again does not clear
    // what an earlier value set.
    void ParseValue(const std::string& text);
    // Throws SipParseError when protocol or sent-by host is empty.
    std::string BulidValue() const;

    // The Via line of a response for one stored value (the request's value
    // without its leading "SIP/2.0/UDP "): a value that mentions rport gets the
    // source address as received and the source port as rport where they
    // differ from its sent-by; any other value is written back unchanged.
    static std::string RewriteTopVia(const std::string& storedValue, const std::string& sourceAddress,
                                     int32_t sourcePort);

    std::string GetProtocol() const { return Protocol; }
    std::string GetHost() const { return Host; }
    int32_t GetPort() const { return Port; }
    // Host, and ":" and the port when the port is above 0; "" without a host.
    std::string GetSentBy() const;
    std::string GetTtl() const { return Ttl; }
    std::string GetMaddr() const { return Maddr; }
    std::string GetReceived() const { return Received; }
    std::string GetBranch() const { return Branch; }
    std::string GetComp() const { return Comp; }
    int32_t GetRport() const { return Rport; }
    std::string GetComment() const { return Comment; }
    int GetParamCount() const { return static_cast<int>(Params.size()); }
    // "" for an index outside the list.
    std::string GetParam(int index) const;

    void SetReceived(const std::string& value) { Received = value; }
    // Ports 1 to 65534 only; anything else is ignored. The rport flag stays as it is.
    void SetRport(int32_t port);

private:
    void SetTtl(const std::string& value) { Ttl = value; }
    void SetMaddr(const std::string& value) { Maddr = value; }
    void SetBranch(const std::string& value) { Branch = value; }
    void SetComp(const std::string& value) { Comp = value; }
    void SetRportText(const std::string& text);
    void ParseSentBy(const std::string& text);
    void ParseComment(const std::string& text);
    void ParseParameter(const std::string& piece);
    void AddParam(const std::string& item) { Params.push_back(item); }
    void SetRawText(const std::string& text) { RawText = text; }

    std::string Protocol;
    std::string Host;
    int32_t Port = 0;
    std::string Ttl;
    std::string Maddr;
    std::string Received;
    std::string Branch;
    std::string Comp;
    int32_t Rport = 0;
    bool RportFlag = false; // the value carried an rport parameter, with or without a number
    std::string Comment;
    std::vector<std::string> Params;
    std::string RawText;
};

} // namespace zelmora
