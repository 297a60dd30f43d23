#pragma once

#include "ui/TMainForm.h"

#include <QString>

#include <vector>

namespace zelmora::test {

// The main window with its message boxes written down instead of shown.
class RecordingMainForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    std::vector<QString> errorBoxes; // error and information boxes, in order

protected:
    void ShowErrorBox(const QString& text) override { errorBoxes.push_back(text); }
    void ShowInformationBox(const QString& text) override { errorBoxes.push_back(text); }
};

} // namespace zelmora::test
