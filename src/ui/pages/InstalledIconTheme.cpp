/*
 * Falls back to the Adwaita theme only when Qt names no icon theme, and first adds every installed
 * icons directory to the search paths.
 */
#include "ui/pages/InstalledIconTheme.h"

#include <QIcon>
#include <QStandardPaths>

namespace zelmora {

void UseInstalledIconTheme()
{
    if (!QIcon::themeName().isEmpty())
        return;
    QStringList paths = QIcon::themeSearchPaths();
    paths << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory);
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName("Adwaita");
}

} // namespace zelmora
