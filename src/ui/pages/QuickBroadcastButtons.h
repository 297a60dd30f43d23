#pragma once

#include "console/pages/QuickBroadcastSlots.h"

#include <QWidget>

#include <array>

class QMenu;
class QPushButton;

namespace zelmora {

class MicrophoneSheet;
class PageHost;

// The column of the twelve quick-broadcast slot buttons on a microphone
// page, with the slots' popup menu. Both microphone pages carry one; the two
// buttons of a slot act the same. The column of the page whose broadcast a
// slot press started remembers that slot, so that the next press on it stops
// that broadcast.
class QuickBroadcastButtons : public QWidget {
    Q_OBJECT
public:
    QuickBroadcastButtons(PageHost& host, MicrophoneSheet& page, bool groupPage);

    // The menu's texts and the slots' names in the language.
    void SetLanguageTexts(int language);
    // Every button takes its slot's stored name, or the default name of the
    // language; nothing changes while "history.ini" is missing.
    void SetQuickBroadcastNames(int language);
    // The page's broadcast changed: back at idle it is no slot's any more;
    // the active slot's buttons on both pages show the broadcast's state.
    void BroadcastStateChanged();

    int ActiveQuickSlot() const { return m_activeQuickSlot; }
    QPushButton* SlotButton(int slot) const { return m_buttons[static_cast<size_t>(slot - 1)]; }

private:
    void QuickBroadcastClick(int slot);
    void StartSlot(int slot, int targetType);
    void N49Click();
    void N50Click();
    void N52Click();
    void N55Click();
    void ShowSlotName(int slot, const QString& name);
    void ShowLooks(int activeSlot, int look);
    std::vector<MicrophoneSheet*> MicrophonePages() const;
    MicrophoneSheet* PageOf(int targetType) const;

    PageHost& m_host;
    MicrophoneSheet& m_page;
    bool m_groupPage;
    QuickBroadcastSlots m_slots;
    std::array<QPushButton*, 12> m_buttons{};
    QMenu* m_menu;
    int m_quickButton = 1;      // the slot whose button was last pressed or right-clicked
    int m_activeQuickSlot = -1; // the slot whose press started this page's broadcast
};

} // namespace zelmora
