#include "ui/FileChooser.h"

#include "ui/NameOnlyFileIconProvider.h"

#include <QFileDialog>

namespace zelmora {

QString FileChooser::OpenFile(QWidget* parent, const QString& directory, const QString& filter)
{
    QFileDialog dialog(parent, QString(), directory, filter);
    Prepare(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Run(dialog);
}

QString FileChooser::SaveFile(QWidget* parent, const QString& caption, const QString& directory,
                              const QString& filter)
{
    QFileDialog dialog(parent, caption, directory, filter);
    Prepare(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return Run(dialog);
}

QString FileChooser::Folder(QWidget* parent, const QString& caption, const QString& directory)
{
    QFileDialog dialog(parent, caption, directory);
    Prepare(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return Run(dialog);
}

// The application turns the platform's native choosers off (ZelmoraApplication):
// they run in this process and read the files they list as well. Qt's own
// dialog has its model by now, so the provider is in place before anything is
// drawn. The provider is never freed: no dialog, however late, outlives it.
void FileChooser::Prepare(QFileDialog& dialog)
{
    static NameOnlyFileIconProvider* const provider = new NameOnlyFileIconProvider;
    dialog.setIconProvider(provider);
}

QString FileChooser::Run(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

} // namespace zelmora
