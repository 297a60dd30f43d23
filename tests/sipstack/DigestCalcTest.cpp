/*
 * Checks the digest helpers against fixed values. DigestCalcHA1 builds the first hash from an
 * algorithm name, credentials, nonce and cnonce. DigestCalcResponse combines that hash with the
 * request's nonce, count, cnonce, qop, method, URI and entity hash. The tests pin down which of
 * those inputs change the result for each qop and algorithm name. DigestCalcNonce and
 * NewDigestNonce are checked for a fixed result and for fresh, distinct output.
 */
#include "sipstack/DigestCalc.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace zelmora;

namespace {

// The worked example of RFC 2617 section 3.5.
const std::string kRfcNonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
const std::string kRfcCnonce = "0a4f113b";
const std::string kRfcUri = "/dir/index.html";

// Fixes the user, realm, password, nonce and cnonce of the worked example, so that only the
// algorithm name varies between calls.
std::string ExampleHA1(const std::string& algorithm)
{
    return DigestCalcHA1(algorithm, "Mufasa", "testrealm@host.com", "Circle Of Life", kRfcNonce, kRfcCnonce);
}

// Accepts exactly 32 lowercase hexadecimal characters, the same form as the expected hashes here;
// any uppercase letter or other length fails.
bool IsDigestText(const std::string& text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

TEST(DigestCalc, Rfc2617ExampleResponse)
{
    const std::string ha1 = ExampleHA1("MD5");
    EXPECT_EQ(ha1, "939e7578ed9e3c518a452acee763bce9");
    EXPECT_EQ(DigestCalcResponse(ha1, kRfcNonce, "00000001", kRfcCnonce, "auth", "GET", kRfcUri, ""),
              "6629fae49393a05397450978507c4ef1");
}

TEST(DigestCalc, ResponseWithoutQopIgnoresNonceCountAndCnonce)
{
    const std::string ha1 = ExampleHA1("");
    const std::string expected = "670fd8c2df070c60b045671b8b24ff02";
    EXPECT_EQ(DigestCalcResponse(ha1, kRfcNonce, "", "", "", "GET", kRfcUri, ""), expected);
    // The count, cnonce and entity hash all change here, yet the response must equal the one
    // above, so without a qop these inputs do not feed the digest.
    EXPECT_EQ(DigestCalcResponse(ha1, kRfcNonce, "00000007", "other", "", "GET", kRfcUri, "ignored"), expected);
}

TEST(DigestCalc, EntityHashCountsForAuthIntOnly)
{
    const std::string ha1 = ExampleHA1("MD5");
    const std::string emptyBodyHash = "d41d8cd98f00b204e9800998ecf8427e";
    // Under plain "auth" the entity hash is passed but the result still equals the first test's
    // response, so only auth-int uses it.
    EXPECT_EQ(DigestCalcResponse(ha1, kRfcNonce, "00000001", kRfcCnonce, "auth", "GET", kRfcUri, emptyBodyHash),
              "6629fae49393a05397450978507c4ef1");
    EXPECT_EQ(DigestCalcResponse(ha1, kRfcNonce, "00000001", kRfcCnonce, "auth-int", "GET", kRfcUri, emptyBodyHash),
              "5e6610ecf9ba3017a4870ad48e3ad30b");
    // The qop is matched in any letter case (its text still feeds the digest).
    EXPECT_NE(DigestCalcResponse(ha1, kRfcNonce, "00000001", kRfcCnonce, "AUTH-INT", "GET", kRfcUri, emptyBodyHash),
              DigestCalcResponse(ha1, kRfcNonce, "00000001", kRfcCnonce, "AUTH-INT", "GET", kRfcUri, ""));
}

TEST(DigestCalc, AlgorithmNamesAndSessionKey)
{
    EXPECT_EQ(ExampleHA1("md5"), ExampleHA1("MD5"));
    EXPECT_EQ(ExampleHA1(""), ExampleHA1("MD5"));
    EXPECT_EQ(ExampleHA1("SHA-256"), ExampleHA1("MD5"));
    // md5-sess hashes the binary first hash, not its hexadecimal text (that would give 5edb191b...).
    EXPECT_EQ(ExampleHA1("md5-sess"), "71f45625a6e5fcdd072ce44e8e101a01");
    EXPECT_EQ(ExampleHA1("MD5-SESS"), ExampleHA1("md5-sess"));
}

TEST(DigestCalc, NonceIsTheHashOfItsFourTexts)
{
    EXPECT_EQ(DigestCalcNonce("0", "0", "0", "0"), "bb08966ff3021cdf0966c200e81a1791");
}

TEST(DigestCalc, FreshNoncesAreDistinctDigestTexts)
{
    std::set<std::string> nonces;
    for (int i = 0; i < 1000; ++i) {
        const std::string nonce = NewDigestNonce();
        EXPECT_TRUE(IsDigestText(nonce)) << nonce;
        nonces.insert(nonce);
    }
    // A set of 1000 entries after 1000 insertions means no nonce repeated in the run.
    EXPECT_EQ(nonces.size(), 1000u);
}
