#pragma once

#include "ui/pages/ConsolePage.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace zelmora::test {

// A page's control by its objectName; a missing one fails the test.
template <typename Control>
Control* FindControl(QWidget& page, const char* name)
{
    auto* control = page.findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// A left click on the view's item at `row`, as the mouse gives it, and what the click queued.
inline void ClickViewItem(QListWidget& view, int row)
{
    const QPointF at = view.visualItemRect(view.item(row)).center();
    const QPointF global = view.viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(view.viewport(), &release);
    QCoreApplication::processEvents();
}

// Keys typed into a control one at a time, as the keyboard gives them. Every
// character here (digits, capital letters, ':', '/') has the key code of its own value.
inline void TypeKeys(QWidget& control, const QString& keys)
{
    for (const QChar key : keys) {
        QKeyEvent press(QEvent::KeyPress, key.unicode(), Qt::NoModifier, QString(key));
        QCoreApplication::sendEvent(&control, &press);
    }
}

// The page at the size in both languages, then back to English.
inline void SaveScreenshotsInBothLanguages(FakePageHost& host, ConsolePage& page, const QString& name, int width,
                                           int height)
{
    page.resize(width, height);
    for (int language : {0, 1}) {
        host.SetLanguage(language);
        page.SetLanguageTexts(language);
        SavePageScreenshot(page, name, language);
    }
    host.SetLanguage(0);
    page.SetLanguageTexts(0);
}

} // namespace zelmora::test
