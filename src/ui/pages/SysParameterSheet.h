#pragma once

#include "ui/pages/ConsolePage.h"

namespace zelmora {

class WindowSettingsBoxes;

// The system parameter page. For now it holds only the window's own settings
// boxes (tool bar, system log, language), which the main window handles.
class SysParameterSheet : public ConsolePage {
    Q_OBJECT

public:
    SysParameterSheet(PageHost& host, QWidget* parent);

private:
    WindowSettingsBoxes* m_windowSettings;
};

} // namespace zelmora
