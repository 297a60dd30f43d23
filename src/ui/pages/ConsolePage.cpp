/*
 * Keeps the page host and tells whether this page is the host's active page.
 */
#include "ui/pages/ConsolePage.h"

#include "ui/pages/PageHost.h"

namespace zelmora {

ConsolePage::ConsolePage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {}

bool ConsolePage::IsActivePage() const
{
    return m_host.ActivePage() == objectName();
}

} // namespace zelmora
