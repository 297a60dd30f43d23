#pragma once

#include <QTranslator>

namespace zelmora {

// The Chinese words of the controls that Qt brings itself, installed while the
// window is in Chinese: the edit menus of the text fields (undo, cut, copy,
// paste, delete, select all) and the buttons of the message boxes (OK,
// Cancel, Yes, No). Every other built-in text of Qt stays as Qt has it.
class BuiltInTextsTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace zelmora
