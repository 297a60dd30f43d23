#pragma once

#include <QFileIconProvider>

namespace zelmora {

// Icons and type names for the program's file choosers, judged by a file's
// name alone. Qt's own provider opens and reads every file whose name does
// not settle its type (e.g. "Config.a-wal", "Config.a-shm"). A file
// descriptor of ours closed on the database's shared-memory file drops every
// POSIX lock this process holds on it, SQLite's among them, so this
// provider never opens a file.
class NameOnlyFileIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

} // namespace zelmora
