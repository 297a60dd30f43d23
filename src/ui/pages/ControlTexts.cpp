/*
 * Writes the fixed texts of a page's controls in the chosen language, finding each control by
 * objectName under a root, and returns and logs the names that found none.
 */
#include "ui/pages/ControlTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

namespace zelmora {

namespace {

bool ApplyText(QObject& root, const char* objectName, const QString& text)
{
    // Types are tried in this order and the first match wins; findChild searches all descendants,
    // so the control may sit inside any nested box.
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
        // Every row is tried before reporting, so one missing control leaves the others written.
        if (!ApplyText(root, entry.ObjectName, entry.Text.In(language)))
            missing << entry.ObjectName;
    }
    // A row whose control is gone is a slip in a page's table: say so where it shows.
    for (const QString& name : missing)
        qWarning().noquote() << "No control" << name << "under" << root.objectName() << "for its text";
    return missing;
}

} // namespace zelmora
