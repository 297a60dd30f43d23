#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelmora {

// The URI of a From, To, Refer-To or Remote-Party-ID value: scheme, user,
// host, port and the known URI parameters, plus the text exactly as handed
// over. It only parses; the To header writes the raw text back.
class UniformResourceLocators {
public:
    // Throws SipParseError: "rport value is not a digit for URL." for an rport
    // value with anything but digits, the integer conversion error for an empty
    // port or rport value or one beyond the 32-bit range. A port text that is
    // not all digits ("gw1:abc") is ignored. Nothing is rolled back.
    void Parse(const std::string& text);

    // Resets every field except the raw text.
    void Clear();
    void ClearParams();

    const std::string& GetUser() const { return User; }
    const std::string& GetRawText() const { return RawText; }
    const std::string& GetScheme() const { return Scheme; }
    const std::string& GetHost() const { return Host; }
    int GetPort() const { return Port; }
    bool IsBracketed() const { return Bracketed != 0; }
    const std::string& GetTransport() const { return Transport; }
    const std::string& GetUserParam() const { return UserParam; }
    const std::string& GetMethod() const { return Method; }
    const std::string& GetTtl() const { return Ttl; }
    const std::string& GetMaddr() const { return Maddr; }
    const std::string& GetTag() const { return Tag; }
    const std::string& GetBranch() const { return Branch; }
    const std::string& GetReceived() const { return Received; }
    const std::string& GetComp() const { return Comp; }
    int GetRport() const { return Rport; }
    const std::vector<std::string>& GetParams() const { return Params; }

    void SetTransport(const std::string& value) { Transport = value; }
    void SetUserParam(const std::string& value) { UserParam = value; }
    void SetMethod(const std::string& value) { Method = value; }
    void SetTtl(const std::string& value) { Ttl = value; }
    void SetMaddr(const std::string& value) { Maddr = value; }
    void SetTag(const std::string& value) { Tag = value; }
    void SetBranch(const std::string& value) { Branch = value; }
    void SetReceived(const std::string& value) { Received = value; }
    void SetComp(const std::string& value) { Comp = value; }
    void SetRport(const std::string& value);
    void AddParam(const std::string& item) { Params.push_back(item); }

private:
    void SplitAddress(std::string address);
    void ReadParameter(const std::string& item);

    std::string Scheme;
    std::string User;
    std::string Host;
    int Port = 0;
    uint8_t Bracketed = 0;
    std::string Transport;
    std::string UserParam;
    std::string Method;
    std::string Ttl;
    std::string Maddr;
    std::string Tag;
    std::string Branch;
    std::string Received;
    std::string Comp;
    int Rport = 0;
    std::vector<std::string> Params;
    std::string RawText;
};

} // namespace zelmora
