#pragma once

#include "ui/pages/EditorButtonSet.h"

class QHBoxLayout;
class QPushButton;

namespace zelmora {

// The three buttons of a page that edits one settings record, in a row:
// Modify opens the panel, Save and Cancel close it again.
struct ModifySaveCancelRow {
    QPushButton* modify;
    QPushButton* save;
    QPushButton* cancel;
    QHBoxLayout* row;

    // Makes the buttons under their objectNames.
    ModifySaveCancelRow(const char* modifyName, const char* saveName, const char* cancelName);
    // The set that follows the edit mode, with the panel as the editor.
    EditorButtonSet Buttons(QWidget* panel) const;
};

} // namespace zelmora
