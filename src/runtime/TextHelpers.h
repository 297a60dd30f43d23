#pragma once

#include <cstdint>
#include <string>

namespace zelmora {

// Small text and file helpers shared by the SIP stack, the sessions and the
// console. All are stateless. Positions count bytes; every search finds the
// first occurrence from the left, case-sensitively (UTF-8 never matches
// inside a character, so a byte search is enough).

// Size of a regular file in bytes; -1 for a missing name, a folder, anything
// else that is not a regular file, or a file too large for the result.
int GetFileLength(const std::string& fileName);

// True when every byte is '0'..'9'; true for the empty text.
bool IsDigitString(const std::string& text);

// The text with every '<' and '>' left out.
std::string RemoveAngleBrackets(const std::string& text);

// Cuts out the pattern until it no longer occurs, so occurrences formed by
// joining are removed too. An empty text or pattern comes back unchanged.
std::string RemoveString(const std::string& text, const std::string& pattern);

// Replaces the pattern until it no longer occurs. An empty pattern or
// replacement leaves the text unchanged. A replacement that holds the pattern
// would match its own insertion for ever; then the text as given is rewritten
// in one pass from left to right instead.
std::string ReplaceString(const std::string& text, const std::string& pattern, const std::string& replacement);

// Two lower-case hexadecimal digits per byte, high nibble first.
std::string BinToHex(const uint8_t* bytes, int count);
// The 32 lower-case hexadecimal digits of a 16-byte digest.
std::string CvtHex(const uint8_t (&digest)[16]);

// For "<uri>..." the part between '<' and the first '>' ("" without '>');
// otherwise the trimmed text.
std::string GetUriInBrackets(const std::string& text);

// The value after the first "tag=", cut before the first ';'. Nothing is
// trimmed: a trailing '>' or CR stays.
std::string GetTagValue(const std::string& text);

// The host of a SIP address: "<sip:1001@hostA:5060>", "1001@hostA" and
// "sip:hostA;transport=udp" all give "hostA".
std::string GetHostFromUri(const std::string& text);

// The last / first n bytes; "" when n <= 0 or the text is shorter than n.
std::string RightString(const std::string& text, int n);
std::string LeftString(const std::string& text, int n);

// Trimming, for every text of the system (SIP lines, settings, user input):
// every byte of code 32 or less removed from both ends, or from one.
std::string TrimText(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);

// An event line's field: the text followed by blanks up to 15 characters; a
// longer text stays whole.
std::string PadEventField(const std::string& text);
// The seat as event lines name it: "Seat:0003".
std::string SeatText(int seat);

// "<time> fn:<function> LN:<line> <message>": the shape of error and warning
// lines, event-log entries and the last-resort trace.
std::string FunctionLineText(const std::string& time, const std::string& functionName, int lineNumber,
                             const std::string& message);

// The last-resort trace: "<time> fn:<function> LN:<line> <message>" to the
// debugger-output channel, with nothing after the message.
void OutputDebugTrace(const std::string& time, const std::string& functionName, int lineNumber,
                      const std::string& message);

} // namespace zelmora
