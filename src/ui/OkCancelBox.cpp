/*
 * Builds the box the header describes and hands it back unshown; the caller runs exec and compares
 * its result with QMessageBox::Ok.
 */
#include "ui/OkCancelBox.h"

#include <QMessageBox>

namespace zelmora {

std::unique_ptr<QMessageBox> NewOkCancelBox(QWidget* owner, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, "Zelmora", text,
                                             QMessageBox::Ok | QMessageBox::Cancel, owner);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

} // namespace zelmora
