/*
 * Lets the operator split entries into chosen and not chosen by dragging them between two
 * StationDropLists, with all state kept in StationSelectorModel. A drop calls Move, which passes
 * the source list's selected rows to the model's Select or Unselect and then rebuilds both lists
 * from the model. Confirm is enabled only while the model allows it. Open must set the request
 * first, since its ReturnSheet names the page that Confirm and Cancel return to.
 */
#include "ui/pages/StationSelectorheet.h"

#include "console/ConsoleCore.h"
#include "ui/pages/ControlTexts.h"
#include "ui/pages/HowToTips.h"
#include "ui/pages/NamedWidget.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageMessageBoxes.h"
#include "ui/pages/StationDropList.h"
#include "ui/pages/TargetChooserClient.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelmora {
namespace {

// Caption pairs per object name, picked by language number in ApplyControlTexts.
const std::vector<ControlText>& StationSelectorSheetTexts()
{
    static const std::vector<ControlText> texts{
        {"spSkinButton67", {"Confirm", "確定"}},
        {"spSkinButton68", {"Cancel", "取消"}},
    };
    return texts;
}

} // namespace

StationSelectorheet::StationSelectorheet(PageHost& host, QWidget* parent)
    : ConsolePage(host, parent),
      m_model(host.Core().GetConfigDatabase()),
      m_selectedCaption(Named(new QLabel, "spSkinListBox3Caption")),
      m_unselectedCaption(Named(new QLabel, "spSkinListBox4Caption")),
      m_selected(new StationDropList("spSkinListBox3")),
      m_unselected(new StationDropList("spSkinListBox4")),
      m_confirm(Named(new QPushButton, "spSkinButton67"))
{
    auto* cancel = Named(new QPushButton, "spSkinButton68");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_confirm);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_selectedCaption, 0, 0);
    layout->addWidget(m_unselectedCaption, 0, 1);
    layout->addWidget(m_selected, 1, 0);
    layout->addWidget(m_unselected, 1, 1);
    layout->addLayout(buttons, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    // Each list's drop signal names the list the entries came from, so the target is the list that
    // received them.
    connect(m_selected, &StationDropList::StationsDropped, this,
            [this](StationDropList* source) { Move(m_selected, source); });
    connect(m_unselected, &StationDropList::StationsDropped, this,
            [this](StationDropList* source) { Move(m_unselected, source); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { ReturnToCaller(); });
    // Stays off until ShowLists asks the model.
    m_confirm->setEnabled(false);
}

void StationSelectorheet::PageShow()
{
    // Messages from the model are shown only after both lists are drawn.
    const PageMessages messages = m_model.Show();
    ShowCaptions();
    ShowLists();
    ShowPageMessages(Host(), messages);
}

void StationSelectorheet::SetLanguageTexts(int language)
{
    ApplyControlTexts(*this, StationSelectorSheetTexts(), language);
    for (StationDropList* list : {m_selected, m_unselected})
        list->setToolTip(HowToTips::kDragStations.In(language));
    ShowCaptions();
}

void StationSelectorheet::Move(StationDropList* target, StationDropList* source)
{
    // Dropping a list onto itself is ignored; StationDropList already emits only for another list.
    if (source == target)
        return;
    if (target == m_selected)
        m_model.Select(source->SelectedRows());
    else
        m_model.Unselect(source->SelectedRows());
    ShowLists();
}

void StationSelectorheet::Confirm()
{
    if (!m_model.CanConfirm())
        return;
    // The calling page is looked up by name and must implement TargetChooserClient.
    auto* caller = dynamic_cast<TargetChooserClient*>(Host().Page(QString::fromStdString(m_model.Request().ReturnSheet)));
    if (caller == nullptr)
        return; // no page to hand the choice to: the chooser stays
    // The model is confirmed only after a caller is found, so a missing caller leaves the choice
    // untouched.
    const ChosenTargets chosen = m_model.Confirm();
    caller->TakeChosenTargets(m_model.Request().Type, chosen.IDs, chosen.Names);
    ReturnToCaller();
}

void StationSelectorheet::ReturnToCaller()
{
    const QString caller = QString::fromStdString(m_model.Request().ReturnSheet);
    // With no such page, the chooser simply stays shown.
    if (dynamic_cast<TargetChooserClient*>(Host().Page(caller)) != nullptr)
        Host().ShowPage(caller);
}

void StationSelectorheet::ShowLists()
{
    // Both lists are cleared and refilled on every change, so their rows always match the indexes
    // of the model vectors that SelectedRows hands back.
    for (auto [list, entries] : {std::pair{m_selected, &m_model.Selected()}, {m_unselected, &m_model.Unselected()}}) {
        list->clear();
        for (const ChooserEntry& entry : *entries)
            list->addItem(QString::fromStdString(entry.ShownText()));
    }
    m_confirm->setEnabled(m_model.CanConfirm());
}

void StationSelectorheet::ShowCaptions()
{
    const int language = Host().Language();
    m_selectedCaption->setText(QString::fromStdString(m_model.SelectedCaption(language)));
    m_unselectedCaption->setText(QString::fromStdString(m_model.UnselectedCaption(language)));
}

} // namespace zelmora
