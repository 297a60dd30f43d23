#include "ui/NameOnlyFileIconProvider.h"

#include <QMimeDatabase>

namespace zelmora {
namespace {

QMimeType TypeByName(const QFileInfo& info)
{
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
}

} // namespace

// Folders and drives are told apart by the file system's own entry, which opens nothing.
QIcon NameOnlyFileIconProvider::icon(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::icon(info);
    const QIcon themed = QIcon::fromTheme(TypeByName(info).iconName());
    return themed.isNull() ? icon(File) : themed;
}

QString NameOnlyFileIconProvider::type(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType mimeType = TypeByName(info);
    return mimeType.comment().isEmpty() ? mimeType.name() : mimeType.comment();
}

} // namespace zelmora
