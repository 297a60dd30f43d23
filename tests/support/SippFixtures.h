#pragma once

#include <string>

namespace zelmora::test {

// The folder of the SIPp scenarios the tests run.
inline const std::string kSippFixtures = std::string(ZELMORA_FIXTURES) + "/sipp/";

} // namespace zelmora::test
