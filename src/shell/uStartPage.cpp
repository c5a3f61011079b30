/*
 * Lays a start page over a tab widget and shows it only while the tab widget holds no tab. The
 * constructor builds the labels, buttons and recent list, then wires them to the host's callbacks;
 * each callback may be left empty and is then skipped. follow() runs on every tab change and on
 * each resize or show of the tabs. While the tab widget is empty, it keeps the page covering the
 * tabs and on top of them. Refresh() reloads the language texts and rebuilds the recent list each
 * time the page becomes visible again.
 */
#include "shell/uStartPage.h"

#include "core/untLang.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The number picks the language text; LangTextOr also receives the given English text, for when
// the table has no text for that number.
QString text(int number, const char* fallback) { return QString::fromStdString(LangTextOr(number, fallback)); }

} // namespace

// Parented to the tab widget, so the page is a child that can be placed over the tabs' own area
// and raised above it.
TStartPage::TStartPage(QTabWidget* tabs, TStartPageHost host) : QWidget(tabs), m_tabs(tabs), m_host(std::move(host))
{
    setObjectName(QStringLiteral("StartPage"));
    setAutoFillBackground(true);
    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("StartTitle"));
    QFont big = Title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    Title->setFont(big);
    NewButton = new QPushButton(this);
    NewButton->setObjectName(QStringLiteral("StartNew"));
    OpenButton = new QPushButton(this);
    OpenButton->setObjectName(QStringLiteral("StartOpen"));
    RecentLabel = new QLabel(this);
    Recent = new QListWidget(this);
    Recent->setObjectName(QStringLiteral("StartRecent"));
    Recent->setMaximumWidth(600);
    Recent->setMaximumHeight(160);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(NewButton);
    buttons->addWidget(OpenButton);
    buttons->addStretch();
    auto* column = new QVBoxLayout;
    column->addWidget(Title);
    column->addSpacing(8);
    column->addLayout(buttons);
    column->addSpacing(12);
    column->addWidget(RecentLabel);
    column->addWidget(Recent);
    // Centres the column horizontally with side stretches of 1, 3 and 1. Vertically the stretches
    // are 1 above and 2 below, so spare height sits mostly below: 300 spare pixels give 100 above
    // and 200 below.
    auto* outer = new QHBoxLayout(this);
    outer->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addLayout(column);
    middle->addStretch(2);
    outer->addLayout(middle, 3);
    outer->addStretch(1);

    connect(NewButton, &QPushButton::clicked, this, [this] {
        if (m_host.NewQuest)
            m_host.NewQuest();
    });
    connect(OpenButton, &QPushButton::clicked, this, [this] {
        if (m_host.OpenQuest)
            m_host.OpenQuest();
    });
    // Each list item's full path is kept under Qt::UserRole; the displayed text is not used to
    // open.
    connect(Recent, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (m_host.OpenFile && item)
            m_host.OpenFile(item->data(Qt::UserRole).toString());
    });
    // A single click is enough on a start page.
    connect(Recent, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_host.OpenFile && item)
            m_host.OpenFile(item->data(Qt::UserRole).toString());
    });
    // The filter lets follow() track the tab widget's size; currentChanged fires as tabs are added
    // or removed, including when the last one goes.
    tabs->installEventFilter(this);
    connect(tabs, &QTabWidget::currentChanged, this, [this] { follow(); });
    // Refresh runs first so the texts are set even if the page starts hidden; follow then decides
    // visibility.
    Refresh();
    follow();
}

void TStartPage::Refresh()
{
    Title->setText(text(3040, "No quest is open."));
    NewButton->setText(text(3041, "New quest"));
    OpenButton->setText(text(3042, "Open a quest..."));
    RecentLabel->setText(text(3043, "Quests opened lately:"));
    // Each row shows the file name, three spaces and its absolute folder. For example, "/q/a.qst"
    // shows as "a.qst   /q", with the full path kept as data and tooltip.
    Recent->clear();
    const QStringList files = m_host.RecentFiles ? m_host.RecentFiles() : QStringList();
    for (const QString& file : files) {
        const QFileInfo info(file);
        auto* item = new QListWidgetItem(info.fileName() + QStringLiteral("   ") + info.absolutePath(), Recent);
        item->setData(Qt::UserRole, file);
        item->setToolTip(file);
    }
    // With no recent files, the label and the list are both hidden and only the title and buttons
    // remain.
    RecentLabel->setVisible(!files.isEmpty());
    Recent->setVisible(!files.isEmpty());
}

bool TStartPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabs && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        follow();
    // Returns the base result, so the tab widget still receives every event it was sent.
    return QWidget::eventFilter(watched, event);
}

void TStartPage::follow()
{
    // Geometry and raise are reapplied on every call while empty, so the page follows resizes.
    // Visibility changes only when it differs, and Refresh runs only on becoming visible, which
    // keeps the recent list current without rebuilding it on every resize.
    const bool empty = m_tabs->count() == 0;
    if (empty) {
        setGeometry(m_tabs->rect());
        raise();
    }
    if (empty != isVisible()) {
        if (empty)
            Refresh();
        setVisible(empty);
    }
}
