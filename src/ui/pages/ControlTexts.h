#pragma once

#include "ui/BilingualText.h"

#include <QStringList>

#include <vector>

class QObject;

namespace zelmora {

// The fixed text of one control, found by its objectName: never by the text
// it shows, since one Chinese word can be two English ones on two pages.
struct ControlText {
    const char* ObjectName;
    BilingualText Text;
};

// Writes each control's text in the language (1 Chinese, anything else
// English) under `root`: the caption of a label, button, check box or radio
// button, the title of a group box, the text of a menu action. Returns the
// names that matched no control, for the page's tests.
QStringList ApplyControlTexts(QObject& root, const std::vector<ControlText>& texts, int language);

} // namespace zelmora
