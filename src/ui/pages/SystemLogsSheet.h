#pragma once

#include "ui/pages/LogSheet.h"

namespace zelmora {

// The system log page: the operators' actions of note, with refresh and delete.
class SystemLogsSheet : public LogSheet {
    Q_OBJECT

public:
    SystemLogsSheet(PageHost& host, QWidget* parent);

    static const std::vector<ControlText>& Texts();
};

} // namespace zelmora
