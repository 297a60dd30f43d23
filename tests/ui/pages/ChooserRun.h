#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>

#include "support/LocksHeld.h"

#include <functional>
#include <string>

namespace zelmora::test {

// Runs `openChooser` (a modal file chooser) and answers it once it has
// listed `listed`, with the icons and types of its folder asked for as a view
// drawing it asks: picks `pick` (a name in that folder), or cancels when that
// is empty. A chooser that never lists the file is cancelled after 10 s, and
// `listedInTime` turns false.
inline QString ChooseOnceListed(const std::function<QString()>& openChooser, const QString& listed,
                                const QString& pick, bool& listedInTime)
{
    listedInTime = false;
    QElapsedTimer waited;
    waited.start();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        auto* model = dialog->findChild<QFileSystemModel*>();
        const QModelIndex file = model != nullptr ? model->index(listed) : QModelIndex();
        if (!file.isValid() && waited.elapsed() < 10000)
            return;
        if (file.isValid()) {
            listedInTime = true;
            const QModelIndex folder = file.parent();
            for (int row = 0; row < model->rowCount(folder); ++row) {
                model->data(model->index(row, 0, folder), Qt::DecorationRole);
                model->data(model->index(row, 2, folder), Qt::DisplayRole);
            }
        }
        if (pick.isEmpty() || !file.isValid()) {
            dialog->reject();
        } else {
            // Typed, as an operator does: a chooser whose name field has the focus ignores selectFile.
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QFileInfo(pick).fileName());
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, which takes the selection
        }
    });
    answer.start(10);
    return openChooser();
}

} // namespace zelmora::test
