#pragma once

#include "console/pages/PageText.h"

namespace zelmora {

// Texts that the editor pages of accounts and peers share.
inline constexpr PageText kLoginIdEmpty{"Login ID is empty.", "帳號不能空白"};
inline constexpr PageText kLoginIdDigits{"Only numbers are allowed in the Login ID. ", "帳號只能是數字"};
inline constexpr PageText kLoginIdIsGroup{
    "The Login ID should not same with the Group ID.Please give at least three numbers.",
    "登入帳號不能和群組代號相同,建議使用至少三碼的登入帳號."};
inline constexpr PageText kPasswordEmpty{"Password is empty.", "密碼不能空白"};
inline constexpr PageText kCreated{"Successfully created.", "新增成功"};
inline constexpr PageText kModified{"Successfully modified.", "修改成功"};
inline constexpr PageText kDeleted{"Successfully deleted.", "刪除成功"};
// What failed, each followed by the database's own words on a second line.
inline constexpr PageText kRowsNotRead{"The list could not be read.", "無法讀取資料."};
inline constexpr PageText kNotSaved{"The entry was not saved.", "資料未儲存."};
inline constexpr PageText kNotDeleted{"The entry was not deleted.", "資料未刪除."};
// A row modified on the page that another writer removed meanwhile.
inline constexpr PageText kRowGone{"write data error: the row no longer exists.", "write data error: 資料已不存在"};

} // namespace zelmora
