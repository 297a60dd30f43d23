#include "ui/pages/PageMessageBoxes.h"

#include "ui/pages/PageHost.h"

#include <QString>

namespace zelmora {

void ShowPageMessages(PageHost& host, const PageMessages& messages)
{
    // A failed check and a result both show in a box with one OK button.
    for (const PageMessage& message : messages)
        host.ShowInformationBox(QString::fromStdString(message.text));
}

} // namespace zelmora
