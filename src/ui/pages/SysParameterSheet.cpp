#include "ui/pages/SysParameterSheet.h"

#include "ui/pages/WindowSettingsBoxes.h"

#include <QVBoxLayout>

namespace zelmora {

SysParameterSheet::SysParameterSheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent), m_windowSettings(new WindowSettingsBoxes(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_windowSettings);
    layout->addStretch();
}

} // namespace zelmora
