#include "ui/pages/ControlTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

namespace zelmora {

namespace {

bool ApplyText(QObject& root, const char* objectName, const QString& text)
{
    if (auto* label = root.findChild<QLabel*>(objectName))
        label->setText(text);
    else if (auto* button = root.findChild<QAbstractButton*>(objectName))
        button->setText(text);
    else if (auto* groupBox = root.findChild<QGroupBox*>(objectName))
        groupBox->setTitle(text);
    else if (auto* menu = root.findChild<QMenu*>(objectName))
        menu->setTitle(text);
    else if (auto* action = root.findChild<QAction*>(objectName))
        action->setText(text);
    else
        return false;
    return true;
}

} // namespace

QStringList ApplyControlTexts(QObject& root, const std::vector<ControlText>& texts, int language)
{
    QStringList missing;
    for (const ControlText& entry : texts) {
        if (!ApplyText(root, entry.ObjectName, entry.Text.In(language)))
            missing << entry.ObjectName;
    }
    return missing;
}

} // namespace zelmora
