#pragma once

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

namespace zelmora {

// The confirmation before a change that the operator may regret: a box owned
// by `owner`, captioned with the program's name, with the error icon and the
// buttons OK and Cancel, Cancel being the default, modal for the whole
// program. Only OK goes on.
std::unique_ptr<QMessageBox> NewOkCancelBox(QWidget* owner, const QString& text);

} // namespace zelmora
