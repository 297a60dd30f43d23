#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace zelmora {

// The file and folder choosers of every page. They list a folder without
// opening its files (NameOnlyFileIconProvider): the program's own folder
// holds the database's "-wal" and "-shm" files, and a stock chooser that
// reads them to learn their type drops SQLite's locks on them. An outside
// reader (a backup run while the program runs) then takes the shared memory
// for abandoned and truncates it under the program, whose next commit dies
// of SIGBUS.
//
// Each returns the chosen path, or "" when the operator cancels.
class FileChooser {
public:
    static QString OpenFile(QWidget* parent, const QString& directory, const QString& filter);
    static QString SaveFile(QWidget* parent, const QString& caption, const QString& directory, const QString& filter);
    static QString Folder(QWidget* parent, const QString& caption, const QString& directory = QString());
    // For a dialog set up by its caller; call it before the dialog is shown.
    static void Prepare(QFileDialog& dialog);
    // Shows a dialog set up by its caller (after Prepare).
    static QString Run(QFileDialog& dialog);
};

} // namespace zelmora
