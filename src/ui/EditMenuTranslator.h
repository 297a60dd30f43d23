#pragma once

#include <QTranslator>

namespace zelmora {

// The Chinese words of the edit menus that Qt's text fields bring (undo, cut,
// copy, paste, delete, select all), installed while the window is in Chinese.
// Every other built-in text of Qt stays as Qt has it.
class EditMenuTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace zelmora
