#pragma once

#include "console/pages/PageText.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zelmora {

// Checks that several pages make before they store a setting, so that nothing
// is stored that could never work. Each returns the refusal's one line, ""
// when the value passes.

// The longest name a page stores (schedules, stations, ATA lines, groups,
// peer hosts): the grids, lists and log lines that show names are made for
// names of this size.
inline constexpr size_t kMaxNameLength = 64;
// The longest account number: a station's or an ATA line's SIP user name.
inline constexpr size_t kMaxAccountNumberLength = 20;

// The number of characters of a UTF-8 text.
size_t CharacterCount(const std::string& text);

// A name of more than kMaxNameLength characters; `field` names the field as its label does.
std::string FailedNameLengthCheck(const PageText& field, const std::string& name, int language);
// An account number of more than kMaxAccountNumberLength digits.
std::string FailedAccountNumberLengthCheck(const std::string& number, int language);

// The first of the named sound files that could never play: a file that does
// not exist or cannot be read, or one that is not a wave file with sound in
// it. The broadcasts convert every file with sox, so an MP3 file (by its
// extension, as the file dialogs offer it) only has to be readable. An
// empty path names no file and passes.
std::string FailedSoundFileCheck(const std::vector<std::string>& paths, int language);

} // namespace zelmora
