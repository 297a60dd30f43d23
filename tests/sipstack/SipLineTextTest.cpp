/*
 * Tests ScanHeaderLines over the lines SplitLines produces. The scan skips the first line and
 * stops at the blank line that ends the headers. For each header line it calls the visitor with
 * the first rule whose lowerName matches, the whole line and the text after the colon. NamedRule
 * gives each rule a tag so the recorded output shows which rule fired.
 */
#include "sipstack/SipLineText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelmora;

namespace {

struct NamedRule {
    const char* lowerName;
    std::string tag;
};

} // namespace

// The start line and the body are never headers; a name matches in any case,
// long and compact forms are rules of their own, and the first rule naming a
// line takes it.
TEST(SipLineText, HeaderScanVisitsTheHeaderLinesByRule)
{
    const std::vector<std::string> lines = SplitLines("Via: the start line\r\n"
                                                      "VIA: SIP/2.0/UDP 10.0.0.1\r\n"
                                                      "Subject: passed over\r\n"
                                                      "f:<sip:301@10.0.0.1>;tag=1\r\n"
                                                      "no colon at all\r\n"
                                                      " From :<sip:302@10.0.0.1>\r\n"
                                                      "\r\n"
                                                      "via: in the body\r\n");
    // Both "via" rules would match the Via line, but only the first fires, so "second" never
    // appears. "Subject" matches no rule and the line without a colon is passed over.
    const std::vector<NamedRule> rules = {{"via", "via"}, {"from", "from"}, {"f", "from (compact)"}, {"via", "second"}};
    std::vector<std::string> seen;
    ScanHeaderLines(lines, rules, [&](const NamedRule& rule, const std::string& line, const std::string& value) {
        seen.push_back(rule.tag + "|" + line + "|" + value);
    });
    // The name is compared after trimming, so " From :" still matches "from". The value is
    // everything after the colon, leading blank included.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "via|VIA: SIP/2.0/UDP 10.0.0.1| SIP/2.0/UDP 10.0.0.1",
                        "from (compact)|f:<sip:301@10.0.0.1>;tag=1|<sip:301@10.0.0.1>;tag=1",
                        "from| From :<sip:302@10.0.0.1>|<sip:302@10.0.0.1>",
                    }));
}

TEST(SipLineText, HeaderScanOfAMessageWithoutHeadersVisitsNothing)
{
    const std::vector<NamedRule> rules = {{"via", "via"}};
    // An empty list, a start line alone, and a header that comes after the blank line all yield no
    // visits.
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{}, std::vector<std::string>{"Via: start line only"},
          std::vector<std::string>{"REGISTER sip:x SIP/2.0", "", "Via: body"}}) {
        int visits = 0;
        ScanHeaderLines(lines, rules, [&](const NamedRule&, const std::string&, const std::string&) { ++visits; });
        EXPECT_EQ(visits, 0) << lines.size();
    }
}
