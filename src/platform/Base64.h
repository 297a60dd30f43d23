#pragma once

#include <optional>
#include <string>

namespace zelmora {

// Standard Base64 (RFC 4648) with '=' padding.
std::string Base64Encode(const std::string& bytes);
// Line breaks and blanks in the input are skipped; anything else that is not
// Base64 gives nullopt.
std::optional<std::string> Base64Decode(const std::string& text);

} // namespace zelmora
