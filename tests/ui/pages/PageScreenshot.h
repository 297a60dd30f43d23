#pragma once

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace zelmora::test {

// Saves an offscreen picture of the page for people to look at:
// <build>/screenshots/<name>-en.png, or -zh.png for language 1.
inline void SavePageScreenshot(QWidget& page, const QString& name, int language)
{
    QDir().mkpath(ZELMORA_SCREENSHOTS);
    const QString path = QString(ZELMORA_SCREENSHOTS) + "/" + name + (language == 1 ? "-zh.png" : "-en.png");
    if (!page.isVisible())
        page.show();
    QApplication::processEvents();
    // Drawn straight into an opaque image that the PNG writer takes as it is: no format conversion, which Qt
    // would spread over its own thread pool (a pool ThreadSanitizer cannot see into).
    QImage image(page.size(), QImage::Format_RGB32);
    image.fill(page.palette().window().color());
    page.render(&image);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

// Whether some installed font draws every character of the text (else a
// Chinese screenshot would show boxes).
inline bool InstalledFontCovers(const QString& text)
{
    for (const QString& family : QFontDatabase::families(QFontDatabase::TraditionalChinese)) {
        const QFontMetrics metrics{QFont(family)};
        bool covered = true;
        for (const char32_t character : text.toUcs4())
            covered = covered && (character <= ' ' || metrics.inFontUcs4(character));
        if (covered)
            return true;
    }
    return false;
}

} // namespace zelmora::test
