#pragma once

#include "console/pages/EditorModeMachine.h"

class QWidget;

namespace zelmora {

// The controls of an editor page that follow its edit mode. A page fills in
// the ones it has (null for none) and applies the machine's buttons after
// every action, so the controls never disagree with the mode.
struct EditorButtonSet {
    QWidget* add = nullptr;
    QWidget* modify = nullptr;
    QWidget* save = nullptr;
    QWidget* cancel = nullptr;
    QWidget* remove = nullptr;
    QWidget* refresh = nullptr;
    QWidget* editor = nullptr;
    QWidget* keyEdit = nullptr;

    void Apply(const EditorButtons& buttons) const;
};

} // namespace zelmora
