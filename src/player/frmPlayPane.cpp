/*
 * Runs a quest in a dockable pane. The quest is loaded on a worker from the open editors' texts or
 * from disk, the user's recorded choices are replayed, and the player's text, buttons, inventory,
 * variables and warnings are shown. Each load carries a generation number, and finishPlay drops
 * results whose generation is stale, so Stop or a newer play discards loads still running. Every
 * choice goes through takeChoice, which saves the state before it in m_before and the choice in
 * m_choices. Back restores from these, and an edit to a quest file replays m_choices after a
 * pause. Breakpoints are kept per absolute path and passed to the player and to the editors'
 * markers, and random tests and walkthroughs use the same loader.
 */
#include "player/frmPlayPane.h"

#include "core/uAppFolder.h"
#include "core/uCodePage.h"
#include "core/uIniFile.h"
#include "core/untLang.h"
#include "player/uPlayMarks.h"
#include "player/uPlayVariables.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <thread>

// Falls back to the built-in English whenever the interface language has no text for the number.
QString PlayText(int number, const char* english)
{
    const std::string text = LangText(number);
    return text.empty() ? QString::fromUtf8(english) : QString::fromStdString(text);
}

namespace {

// "%s" in a text replaced by the arguments in turn.
QString fill(QString text, const QStringList& args)
{
    // Each argument replaces the first "%s" still in the text; leftover arguments are ignored and
    // leftover markers stay. For example, fill("Walk %s of %s", {"3", "7"}) gives "Walk 3 of 7".
    for (const QString& a : args) {
        const int at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, a);
    }
    return text;
}

QString absolute(const QString& path)
{
    // An empty path stays empty, so callers can still tell an unsaved document.
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

QString fromStd(const std::string& s) { return QString::fromStdString(s); }

// A character-format property holding the index of the state's text piece a span came from;
// ShowSourceOfText reads it back to find the source.
constexpr int kPieceProperty = QTextFormat::UserProperty + 1;

// The quest's files (absolute, main file first) and the texts held for them;
// a file without one (an include, a project file not open) is read from disk.
struct TQuestSource {
    std::vector<std::string> Paths;
    // Shared, so the loader's read callback keeps the texts alive in worker jobs after the source
    // itself is gone.
    std::shared_ptr<std::map<std::string, std::string>> Texts = std::make_shared<std::map<std::string, std::string>>();
};

TQuestSource questSource(const std::vector<TPlayQuestText>& texts, const std::vector<TPlayEditor>& editors)
{
    TQuestSource source;
    for (size_t k = 0; k < texts.size(); ++k) {
        QString path = absolute(texts[k].Path);
        // Unsaved documents get a name from their position (untitled-1.qst, untitled-2.qst, and so
        // on), so each still has a distinct key.
        if (path.isEmpty())
            path = QStringLiteral("untitled-%1.qst").arg(k + 1);
        // Paths become local 8-bit bytes, the player's file keys; absolutePaths decodes them back.
        const std::string p = QFile::encodeName(path).toStdString();
        // Only open documents' texts are held; a closed file stays in Paths and is read from disk
        // by the loader.
        if (texts[k].Open)
            (*source.Texts)[p] = texts[k].Text.toStdString();
        source.Paths.push_back(p);
    }
    // Open editors hold the texts of includes too.
    for (const TPlayEditor& e : editors)
        if (e.Editor && !e.Path.isEmpty())
            source.Texts->emplace(QFile::encodeName(absolute(e.Path)).toStdString(), e.Editor->text().toStdString());
    return source;
}

void loadSource(TPlayer& player, const TQuestSource& source, const TPlayOptions& options)
{
    player.Load(
        source.Paths,
        [texts = source.Texts](const std::string& path, std::string& bytes, std::string& error) {
            // A held text wins over the disk. A path missing from the map is read from disk, and
            // any failure is reported through error.
            if (const auto it = texts->find(path); it != texts->end()) {
                bytes = it->second;
                return true;
            }
            return ReadFileBytes(path, bytes, &error);
        },
        options);
}

// Index f of the result matches the player's file number f used in TPlaySource, which pathOf and
// the breakpoint lists rely on.
QStringList absolutePaths(const TPlayer& player)
{
    QStringList out;
    for (const auto& f : player.Files())
        out.append(absolute(QFile::decodeName(QByteArray::fromStdString(f))));
    return out;
}

} // namespace

// A play loaded (and replayed) on a worker.
struct TPlayPane::TLoaded {
    // Made on the worker and handed whole to the GUI thread; finishPlay moves Player into
    // m_player.
    std::unique_ptr<TPlayer> Player;
    TPlayReplay Replay;
    QStringList Paths;
};

TPlayPane::TPlayPane(TPlayHost host, QWidget* parent) : QWidget(parent), m_host(std::move(host))
{
    setObjectName(QStringLiteral("PlayPane"));
    // Each command is an action with a window-wide shortcut. slot may be null for commands that
    // are connected to lambdas below.
    auto make = [this](const char* name, QKeySequence keys, void (TPlayPane::*slot)()) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    actPlay = make("actPlay", QKeySequence(Qt::Key_F5), &TPlayPane::Play);
    actPlayHere = make("actPlayHere", QKeySequence(Qt::CTRL | Qt::Key_F5), &TPlayPane::PlayHere);
    actStop = make("actPlayStop", QKeySequence(Qt::SHIFT | Qt::Key_F5), &TPlayPane::Stop);
    actBack = make("actPlayBack", QKeySequence(Qt::ALT | Qt::Key_Left), &TPlayPane::Back);
    // Alt+Left takes a choice back where the focus is in the pane; in an
    // editor it goes back along the jumps.
    actBack->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actBack);
    actRestart = make("actPlayRestart", QKeySequence(), &TPlayPane::Restart);
    // The step actions pass their step kind through lambdas, so they are made without a slot.
    actStepOver = make("actStepOver", QKeySequence(Qt::Key_F10), nullptr);
    actStepInto = make("actStepInto", QKeySequence(Qt::Key_F11), nullptr);
    actStepOut = make("actStepOut", QKeySequence(Qt::SHIFT | Qt::Key_F11), nullptr);
    connect(actStepOver, &QAction::triggered, this, [this] { Step(TPlayStep::Over); });
    connect(actStepInto, &QAction::triggered, this, [this] { Step(TPlayStep::Into); });
    connect(actStepOut, &QAction::triggered, this, [this] { Step(TPlayStep::Out); });
    actBreakpoint = make("actBreakpoint", QKeySequence(Qt::SHIFT | Qt::Key_F9), &TPlayPane::ToggleBreakpointAtCaret);
    actRandomTest = make("actRandomTest", QKeySequence(), nullptr);
    connect(actRandomTest, &QAction::triggered, this, [this] {
        // A modal dialog asks for the walk count, the choices per walk and the seed; Cancel runs
        // nothing. The seed's range ends at the largest int, so the cast to uint32 never wraps.
        QDialog dialog(this);
        // The title is the action's text without its mnemonic and its trailing "...".
        dialog.setWindowTitle(QString(actRandomTest->text()).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        auto* form = new QFormLayout(&dialog);
        auto* runs = new QSpinBox(&dialog);
        runs->setRange(1, 100000);
        runs->setValue(200);
        auto* steps = new QSpinBox(&dialog);
        steps->setRange(1, 100000);
        steps->setValue(100);
        auto* seed = new QSpinBox(&dialog);
        seed->setRange(0, 2147483647);
        form->addRow(PlayText(2437, "Walks:"), runs);
        form->addRow(PlayText(2438, "Choices per walk:"), steps);
        form->addRow(PlayText(2439, "Seed:"), seed);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (dialog.exec() == QDialog::Accepted)
            RandomTest(runs->value(), steps->value(), static_cast<std::uint32_t>(seed->value()));
    });
    actSaveWalkthrough = make("actSaveWalkthrough", QKeySequence(), nullptr);
    connect(actSaveWalkthrough, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QString(actSaveWalkthrough->text()).remove(QLatin1Char('&')),
                                                          QString(), PlayText(2443, "Walkthroughs (*.walk)"));
        if (!path.isEmpty())
            SaveWalkthrough(path);
    });
    actReplayWalkthrough = make("actReplayWalkthrough", QKeySequence(), nullptr);
    connect(actReplayWalkthrough, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QString(actReplayWalkthrough->text()).remove(QLatin1Char('&')),
                                                          QString(), PlayText(2443, "Walkthroughs (*.walk)"));
        if (!path.isEmpty())
            ReplayWalkthrough(path);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PlayToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {actPlay, actBack, actRestart, actStop, actStepOver, actStepInto, actStepOut})
        bar->addAction(a);
    layout->addWidget(bar);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PlayTabs"));
    layout->addWidget(m_tabs);

    auto* playPage = new QWidget(m_tabs);
    auto* play = new QVBoxLayout(playPage);
    play->setContentsMargins(2, 2, 2, 2);
    m_status = new QLabel(playPage);
    m_status->setObjectName(QStringLiteral("PlayStatus"));
    m_status->setWordWrap(true);
    play->addWidget(m_status);
    m_text = new QTextBrowser(playPage);
    m_text->setObjectName(QStringLiteral("PlayText"));
    // Link clicks are handled by anchorClicked below rather than followed by the browser.
    m_text->setOpenLinks(false);
    // The viewport receives the mouse releases, which end a pause or show a piece's source. The
    // browser itself receives key presses for Anykey stops.
    m_text->viewport()->installEventFilter(this);
    m_text->installEventFilter(this);
    connect(m_text, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        bool ok = false;
        // showText writes hrefs as "link:N", whose URL path is N; anything that is not a number is
        // ignored.
        const int link = url.path().toInt(&ok);
        if (!ok || !m_player)
            return;
        const auto entries = m_player->LinkEntries();
        std::vector<int> ofLink;
        // One link may own several entries. A single entry is clicked directly, and several become
        // a popup menu of captions.
        for (size_t k = 0; k < entries.size(); ++k)
            if (entries[k].Link == link)
                ofLink.push_back(static_cast<int>(k));
        if (ofLink.size() == 1) {
            ClickLink(ofLink[0]);
        } else if (!ofLink.empty()) {
            // A menu link: its items in a popup (no waiting here: the popup runs on its own).
            auto* menu = new QMenu(this);
            // The menu deletes itself on close; popup does not block, so the pane keeps running.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            for (int e : ofLink)
                menu->addAction(fromStd(entries[static_cast<size_t>(e)].Caption), this, [this, e] { ClickLink(e); });
            menu->popup(QCursor::pos());
        }
    });
    play->addWidget(m_text, 1);
    m_buttonsBox = new QWidget(playPage);
    m_buttonsLayout = new QVBoxLayout(m_buttonsBox);
    m_buttonsLayout->setContentsMargins(0, 0, 0, 0);
    play->addWidget(m_buttonsBox);
    m_inputRow = new QWidget(playPage);
    auto* inputLayout = new QHBoxLayout(m_inputRow);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    m_input = new QLineEdit(m_inputRow);
    m_input->setObjectName(QStringLiteral("PlayInput"));
    m_inputOk = new QPushButton(m_inputRow);
    inputLayout->addWidget(m_input, 1);
    inputLayout->addWidget(m_inputOk);
    // OK and Return both send the typed text as an answer; Answer clears the field only when the
    // answer was taken.
    connect(m_inputOk, &QPushButton::clicked, this, [this] { Answer(m_input->text()); });
    connect(m_input, &QLineEdit::returnPressed, this, [this] { Answer(m_input->text()); });
    play->addWidget(m_inputRow);
    m_anykey = new QPushButton(playPage);
    m_anykey->setObjectName(QStringLiteral("PlayAnykey"));
    m_anykey->installEventFilter(this);
    // The button sends code 13, the same code eventFilter gives the Return key.
    connect(m_anykey, &QPushButton::clicked, this, [this] { PressKey(13); });
    play->addWidget(m_anykey);
    m_inventory = new QToolButton(playPage);
    m_inventory->setObjectName(QStringLiteral("PlayInventory"));
    m_inventory->setPopupMode(QToolButton::InstantPopup);
    m_inventoryMenu = new QMenu(m_inventory);
    m_inventory->setMenu(m_inventoryMenu);
    play->addWidget(m_inventory);
    m_warnings = new QListWidget(playPage);
    m_warnings->setObjectName(QStringLiteral("PlayWarnings"));
    m_warnings->setMaximumHeight(80);
    connect(m_warnings, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The item's data is the path, line and column set in showChoices; a list of any other
        // size is ignored.
        const QStringList where = item->data(Qt::UserRole).toStringList();
        if (where.size() == 3 && m_host.ShowSource)
            m_host.ShowSource(where[0], where[1].toInt(), where[2].toInt());
    });
    play->addWidget(m_warnings);
    m_tabs->addTab(playPage, QString());

    auto* varsPage = new QWidget(m_tabs);
    auto* vars = new QVBoxLayout(varsPage);
    vars->setContentsMargins(2, 2, 2, 2);
    m_filter = new QLineEdit(varsPage);
    m_filter->setObjectName(QStringLiteral("PlayVariablesFilter"));
    m_filter->setClearButtonEnabled(true);
    connect(m_filter, &QLineEdit::textChanged, this, &TPlayPane::showVariables);
    vars->addWidget(m_filter);
    m_vars = new QTableWidget(0, 3, varsPage);
    m_vars->setObjectName(QStringLiteral("PlayVariables"));
    m_vars->verticalHeader()->hide();
    m_vars->horizontalHeader()->setStretchLastSection(true);
    m_vars->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_vars->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_vars, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also fires while showVariables fills the table, and m_filling skips those.
        // Only the value column is editable.
        if (m_filling || item->column() != 1)
            return;
        const QString name = m_vars->item(item->row(), 0)->data(Qt::UserRole).toString();
        // The table is filled again afterwards: not while it reports the change.
        QTimer::singleShot(0, this, [this, name, typed = item->text()] { EditVariable(name, typed); });
    });
    vars->addWidget(m_vars, 1);
    m_tabs->addTab(varsPage, QString());

    // Keys 1-9 choose a button while the pane has the focus.
    for (int k = 1; k <= 9; ++k) {
        auto* a = new QAction(this);
        // Qt::Key_0 + k gives the digit keys 1 to 9, and chooseKey ignores numbers past the button
        // count. WidgetWithChildrenShortcut limits them to the pane, so digits still type into
        // editors.
        a->setShortcut(QKeySequence(Qt::Key_0 + k));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [this, k] { chooseKey(k); });
        addAction(a);
    }

    m_editTimer = new QTimer(this);
    m_editTimer->setSingleShot(true);
    m_editTimer->setInterval(kEditPauseMs);
    // After the edits pause, the recorded choices are replayed from the same start on the new
    // text; nothing happens when no play exists.
    connect(m_editTimer, &QTimer::timeout, this, [this] {
        if (m_player || !m_choices.empty())
            startPlay(m_startAt, true);
    });
    m_pauseTimer = new QTimer(this);
    m_pauseTimer->setSingleShot(true);
    connect(m_pauseTimer, &QTimer::timeout, this, &TPlayPane::onPauseEnded);
    // Deferred, so newly opened editors are connected once the focus has settled; UniqueConnection
    // keeps the repeated calls harmless.
    connect(qApp, &QApplication::focusChanged, this, [this] { QTimer::singleShot(0, this, &TPlayPane::FollowEditors); });

    ApplyLanguage();
    // With no player yet, refresh shows the "nothing to play" status and hides the choice widgets.
    refresh();
}

TPlayPane::~TPlayPane()
{
    // A running random test polls this flag and stops early; its queued result is dropped by its
    // QPointer check.
    if (m_cancel)
        m_cancel->store(true);
    ++m_generation;
}

QList<QAction*> TPlayPane::Commands() const
{
    // TPlayDock adds these actions to the main window, so their shortcuts work even while the pane
    // is hidden.
    return {actPlay, actPlayHere, actStop, actBack, actRestart, actStepOver, actStepInto, actStepOut, actBreakpoint,
            actRandomTest, actSaveWalkthrough, actReplayWalkthrough};
}

void TPlayPane::ApplyLanguage()
{
    const std::pair<QAction*, std::pair<int, const char*>> rows[] = {
        {actPlay, {2400, "&Play / Continue"}},
        {actPlayHere, {2402, "Play from &here"}},
        {actStop, {2404, "S&top playing"}},
        {actBack, {2405, "&Back"}},
        {actRestart, {2407, "&Restart"}},
        {actStepOver, {2408, "&Step"}},
        {actStepInto, {2409, "Step &into"}},
        {actStepOut, {2410, "Step o&ut"}},
        {actBreakpoint, {2411, "Toggle &breakpoint"}},
        {actRandomTest, {2412, "Test with &random play..."}},
        {actSaveWalkthrough, {2413, "Save &walkthrough..."}},
        {actReplayWalkthrough, {2414, "Replay w&alkthrough..."}},
    };
    // The texts may carry '&' mnemonics for the menus.
    for (const auto& [action, text] : rows)
        action->setText(PlayText(text.first, text.second));
    actPlay->setStatusTip(PlayText(2401, "Play the quest of the active document, or go on when the play is stopped"));
    actPlayHere->setStatusTip(PlayText(2403, "Play from the location at the caret with a fresh state"));
    actBack->setStatusTip(PlayText(2406, "Take the last choice back"));
    m_tabs->setTabText(0, PlayText(2415, "Play"));
    m_tabs->setTabText(1, PlayText(2416, "Variables"));
    m_filter->setPlaceholderText(PlayText(2417, "Filter"));
    m_vars->setHorizontalHeaderLabels({PlayText(2418, "Name"), PlayText(2419, "Value"), PlayText(2420, "Kind")});
    m_inventory->setText(PlayText(2425, "Inventory"));
    m_inputOk->setText(PlayText(2426, "OK"));
    m_anykey->setText(PlayText(2427, "Press a key"));
    refresh();
}

// ---- Playing ----

void TPlayPane::Play()
{
    // At a breakpoint, Play continues the stopped play instead of starting over.
    if (m_player && m_player->State().Stop == TPlayStop::Break) {
        Step(TPlayStep::None);
        return;
    }
    m_choices.clear();
    m_before.clear();
    m_message.clear();
    // An empty start plays from the quest's own beginning.
    startPlay(QString(), false);
}

void TPlayPane::PlayHere()
{
    m_choices.clear();
    m_before.clear();
    m_message.clear();
    const TPlayEditor active = m_host.ActiveEditor ? m_host.ActiveEditor() : TPlayEditor{};
    QString location;
    if (active.Editor) {
        int line = 0, index = 0;
        active.Editor->getCursorPosition(&line, &index);
        // "From here" is encoded as "\nPATH\nLINE", for example "\n/q/main.qst\n41" with a 0-based
        // line. The leading newline tells the worker to find the location once the quest is
        // loaded.
        location = QStringLiteral("\n%1\n%2").arg(absolute(active.Path)).arg(line); // found once loaded
    }
    startPlay(location, false);
}

void TPlayPane::Stop()
{
    // Bumping the generation makes finishPlay drop any load still running.
    ++m_generation;
    m_busy = false;
    m_player.reset();
    m_choices.clear();
    m_before.clear();
    m_message.clear();
    m_startAt.clear();
    m_pauseTimer->stop();
    if (m_host.MarkPlayedLocation)
        m_host.MarkPlayedLocation(QString());
    refresh();
}

void TPlayPane::Restart()
{
    // Does nothing unless a play or recorded choices exist; otherwise it plays again from
    // m_startAt with no choices.
    if (!m_player && m_choices.empty())
        return;
    m_choices.clear();
    m_before.clear();
    m_message.clear();
    startPlay(m_startAt, false);
}

void TPlayPane::Back()
{
    if (!m_player || m_busy || m_before.empty())
        return;
    // afterChoice pushes to m_before and m_choices together, so popping both keeps the state and
    // the choice after it paired.
    m_player->Restore(m_before.back());
    m_before.pop_back();
    m_choices.pop_back();
    m_message.clear();
    // With the restored state as the previous one, the variables table marks nothing as changed.
    m_previous = m_player->State();
    refresh();
}

void TPlayPane::startPlay(const QString& startAt, bool keepChoices, bool continuePauses)
{
    const std::vector<TPlayQuestText> texts = m_host.QuestTexts ? m_host.QuestTexts() : std::vector<TPlayQuestText>{};
    if (texts.empty()) {
        m_message = PlayText(2429, "Nothing to play: open a quest file");
        refresh();
        return;
    }
    // Edits keep the choices so they can be replayed; a new play drops them.
    if (!keepChoices) {
        m_choices.clear();
        m_before.clear();
    }
    const TQuestSource source = questSource(texts, m_host.Editors ? m_host.Editors() : std::vector<TPlayEditor>{});
    // Copies are taken for the worker, so the job reads no member of the pane.
    const QHash<QString, QSet<int>> marks = m_breakpoints;
    const std::vector<TPlayChoice> choices = m_choices;
    // The generation given to this load; any later Stop or play makes it stale.
    const int generation = ++m_generation;
    m_busy = true;
    m_pauseTimer->stop();
    refresh();
    auto job = [source, marks, choices, startAt, continuePauses]() {
        auto loaded = std::make_shared<TLoaded>();
        loaded->Player = std::make_unique<TPlayer>();
        TPlayOptions options;
        // StopAtPause makes pauses stop the play, so the pane can time them or end them on a
        // click.
        options.StopAtPause = true;
        loadSource(*loaded->Player, source, options);
        loaded->Paths = absolutePaths(*loaded->Player);
        std::string start;
        // When the file is not among the loaded files, start stays empty.
        if (startAt.startsWith(QLatin1Char('\n'))) {
            // "from here": the location at a file's line, by name from now on.
            const QStringList parts = startAt.split(QLatin1Char('\n'));
            const int file = static_cast<int>(loaded->Paths.indexOf(parts.value(1)));
            if (file >= 0)
                start = loaded->Player->LocationAtLine(file, parts.value(2).toInt());
        } else {
            // Otherwise this is the name found by an earlier "from here", or empty. Storing the
            // found name in m_startAt means Restart and edits replay from that location by name,
            // even after its lines move.
            start = startAt.toStdString();
        }
        loaded->Replay = ReplayPlayChoices(*loaded->Player, choices, start, continuePauses);
        std::vector<TPlaySource> lines;
        // Breakpoints pass from absolute paths to the player's file numbers; breakpoints in files
        // outside the quest are left out.
        for (int f = 0; f < loaded->Paths.size(); ++f)
            for (int line : marks.value(loaded->Paths[f]))
                lines.push_back({f, line, 1});
        loaded->Player->SetBreakpoints(lines);
        return std::make_pair(loaded, QString::fromStdString(start));
    };
    if (m_synchronous) {
        // In synchronous mode the job runs here, and m_startAt is set before finishPlay as in the
        // queued path.
        auto [loaded, start] = job();
        m_startAt = start;
        finishPlay(loaded, generation);
        return;
    }
    QPointer<TPlayPane> self(this);
    // The result is sent back to the GUI thread through qApp. The QPointer drops it if the pane is
    // gone, and finishPlay drops it if a newer load started.
    QThreadPool::globalInstance()->start([job, self, generation] {
        auto result = job();
        QMetaObject::invokeMethod(
            qApp,
            [self, result, generation] {
                if (!self)
                    return;
                self->m_startAt = result.second;
                self->finishPlay(result.first, generation);
            },
            Qt::QueuedConnection);
    });
}

void TPlayPane::finishPlay(std::shared_ptr<TLoaded> loaded, int generation)
{
    // A stale load is ignored entirely, including its resolved start.
    if (generation != m_generation)
        return;
    m_busy = false;
    m_player = std::move(loaded->Player);
    m_questPaths = loaded->Paths;
    m_before = std::move(loaded->Replay.Before);
    // Lost is the index of the first recorded choice the new text no longer offers, and the
    // choices from it on are dropped. For example, Lost 3 reports "choice 4" and keeps three
    // choices.
    if (loaded->Replay.Lost >= 0) {
        const TPlayChoice& lost = m_choices[static_cast<size_t>(loaded->Replay.Lost)];
        QString shown = fromStd(lost.Caption);
        if (shown.isEmpty())
            shown = fromStd(lost.Code);
        m_message = fill(PlayText(2431, "The choice \"%s\" (choice %s) is no longer offered: the play stops before it"),
                         {shown, QString::number(loaded->Replay.Lost + 1)});
        m_choices.resize(static_cast<size_t>(loaded->Replay.Lost));
        // Remembers that the message is about a lost choice, so a later clean replay clears it and
        // other messages stay.
        m_lostMessage = true;
    } else if (m_lostMessage) {
        // A later edit played again without loss: the old news goes.
        m_message.clear();
        m_lostMessage = false;
    }
    // The loaded state becomes the previous one, so nothing shows as changed right after a load.
    m_previous = m_player->State();
    refresh();
    // Redraws the markers against the new file list and connects any new editors.
    FollowEditors();
}

void TPlayPane::afterChoice(const TPlayState& before, const TPlayChoice& choice)
{
    m_before.push_back(before);
    m_choices.push_back(choice);
    // The state before the choice, so the variables it changed are shown in bold.
    m_previous = before;
    m_message.clear();
    m_lostMessage = false;
    refresh();
}

bool TPlayPane::takeChoice(const std::string& code)
{
    if (!m_player || m_busy)
        return false;
    // The state and the caption are taken before the player moves on.
    const TPlayState before = m_player->State();
    const TPlayChoice choice{code, PlayChoiceCaption(*m_player, code)};
    if (m_stepNext)
        m_player->StepNextChoice(TPlayStep::Into);
    // The armed step is used up by this choice whether or not the choice is taken.
    m_stepNext = false;
    // A refused choice leaves m_before and m_choices untouched.
    if (!TakePlayChoice(*m_player, code))
        return false;
    afterChoice(before, choice);
    return true;
}

// Codes are 1-based: ClickButton(0) sends "1", ClickLink(0) sends "l1", UseAction(2) sends "u3",
// and PressKey(13) sends "k13"; answers are "=" followed by the text.
bool TPlayPane::ClickButton(int index) { return takeChoice(std::to_string(index + 1)); }

bool TPlayPane::ClickLink(int entry) { return takeChoice("l" + std::to_string(entry + 1)); }

bool TPlayPane::UseAction(int index) { return takeChoice("u" + std::to_string(index + 1)); }

bool TPlayPane::Answer(const QString& text)
{
    if (!takeChoice("=" + text.toStdString()))
        return false;
    m_input->clear();
    return true;
}

bool TPlayPane::PressKey(int code) { return takeChoice("k" + std::to_string(code)); }

void TPlayPane::onPauseEnded()
{
    // Only while still paused, so a timer firing after Back or another choice does nothing.
    if (m_player && m_player->State().Stop == TPlayStop::Pause)
        takeChoice("c");
}

void TPlayPane::chooseKey(int number)
{
    // number is 1-based; for example, key 3 with two buttons is ignored.
    if (m_player && number >= 1 && number <= static_cast<int>(m_player->State().Buttons.size()))
        ClickButton(number - 1);
}

void TPlayPane::Step(TPlayStep step)
{
    if (!m_player || m_busy)
        return;
    const TPlayStop stop = m_player->State().Stop;
    // At a breakpoint the play resumes with the requested step kind, and the state before is kept
    // to mark changed variables.
    if (stop == TPlayStop::Break) {
        m_previous = m_player->State();
        m_player->Resume(step);
        refresh();
        return;
    }
    // At a choice or a pause, Over and Into arm the next choice to stop at its first statement.
    // Out and None do nothing there.
    if (step != TPlayStep::None && step != TPlayStep::Out
        && (stop == TPlayStop::Choice || stop == TPlayStop::Pause)) {
        m_stepNext = true;
        m_message = PlayText(2446, "The next choice stops at its first statement");
        refresh();
    }
}

bool TPlayPane::EditVariable(const QString& name, const QString& typed)
{
    // Variables are editable only at a breakpoint, matching the value column being read-only at
    // other stops.
    if (!m_player || m_busy || m_player->State().Stop != TPlayStop::Break)
        return false;
    m_player->SetVariable(name.toStdString(), ParseEditedPlayValue(typed.toStdString()));
    refresh();
    return true;
}

// ---- Breakpoints and marks ----

void TPlayPane::ToggleBreakpoint(const QString& path, int line)
{
    const QString key = absolute(path);
    // Unsaved documents have no path and take no breakpoints.
    if (key.isEmpty())
        return;
    QSet<int>& lines = m_breakpoints[key];
    // remove returns false when the line was not set, so the same call toggles it either way.
    if (!lines.remove(line))
        lines.insert(line);
    // Empty sets are removed, so the map holds only files with breakpoints.
    if (lines.isEmpty())
        m_breakpoints.remove(key);
    applyBreakpoints();
    showMarks();
}

void TPlayPane::ToggleBreakpointAtCaret()
{
    const TPlayEditor active = m_host.ActiveEditor ? m_host.ActiveEditor() : TPlayEditor{};
    if (!active.Editor)
        return;
    int line = 0, index = 0;
    // The 0-based cursor line, the same numbering as the margin's lines.
    active.Editor->getCursorPosition(&line, &index);
    ToggleBreakpoint(active.Path, line);
}

void TPlayPane::applyBreakpoints()
{
    // Without a player, the breakpoints reach the next one when startPlay loads it.
    if (!m_player)
        return;
    std::vector<TPlaySource> lines;
    for (int f = 0; f < m_questPaths.size(); ++f)
        for (int line : m_breakpoints.value(m_questPaths[f]))
            lines.push_back({f, line, 1});
    m_player->SetBreakpoints(lines);
}

void TPlayPane::onMarginClicked(int margin, int line, Qt::KeyboardModifiers)
{
    // Only clicks in the play margin toggle breakpoints; sender() tells which editor was clicked.
    if (margin != kPlayMargin)
        return;
    auto* editor = qobject_cast<QsciScintilla*>(sender());
    if (!editor || !m_host.Editors)
        return;
    for (const TPlayEditor& e : m_host.Editors())
        if (e.Editor == editor)
            ToggleBreakpoint(e.Path, line);
}

void TPlayPane::onEditorTextChanged()
{
    auto* editor = qobject_cast<QsciScintilla*>(sender());
    // Nothing happens when no play or recorded choices exist.
    if (!editor || !m_host.Editors || (!m_player && m_choices.empty()))
        return;
    for (const TPlayEditor& e : m_host.Editors())
        if (e.Editor == editor && (m_questPaths.contains(absolute(e.Path)) || e.Path.isEmpty()))
            QuestEdited();
}

void TPlayPane::QuestEdited()
{
    // Each edit restarts the timer, so the replay waits kEditPauseMs after the last edit.
    if (m_player || !m_choices.empty())
        m_editTimer->start();
}

void TPlayPane::FollowEditors()
{
    if (!m_host.Editors)
        return;
    for (const TPlayEditor& e : m_host.Editors()) {
        if (!e.Editor)
            continue;
        // Edits arrive as modification notices (the editor asks only for those before a change).
        connect(e.Editor, &QsciScintillaBase::SCN_MODIFIED, this, &TPlayPane::onEditorTextChanged, Qt::UniqueConnection);
        connect(e.Editor, &QsciScintilla::marginClicked, this, &TPlayPane::onMarginClicked, Qt::UniqueConnection);
    }
    showMarks();
}

void TPlayPane::showMarks()
{
    if (!m_host.Editors)
        return;
    // The statement the debugger stopped before; at other stops the head of
    // the location being played.
    QString currentPath;
    int currentLine = -1;
    if (m_player && !m_busy) {
        const TPlayState& s = m_player->State();
        TPlaySource at = s.StopPos;
        // At other stops, the current mark is on the head of the location named by current_loc.
        // Without that variable a default source is used, and the mark is set only for a file
        // number of 0 or more.
        if (s.Stop != TPlayStop::Break) {
            const auto it = s.Vars.find("current_loc");
            at = it == s.Vars.end() ? TPlaySource{} : m_player->LocationPos(it->second.ToText());
        }
        currentPath = pathOf(at.File);
        currentLine = at.File >= 0 ? at.Line : -1;
    }
    for (const TPlayEditor& e : m_host.Editors()) {
        if (!e.Editor)
            continue;
        const QString path = absolute(e.Path);
        // All three markers are cleared and drawn again from the current data each time.
        e.Editor->markerDeleteAll(kPlayBreakpointMarker);
        e.Editor->markerDeleteAll(kPlayCurrentMarker);
        e.Editor->markerDeleteAll(kPlayNeverRunMarker);
        // Unsaved editors are cleared but get no markers.
        if (path.isEmpty())
            continue;
        for (int line : m_breakpoints.value(path))
            e.Editor->markerAdd(line, kPlayBreakpointMarker);
        for (int line : m_neverRun.value(path))
            e.Editor->markerAdd(line, kPlayNeverRunMarker);
        if (path == currentPath && currentLine >= 0)
            e.Editor->markerAdd(currentLine, kPlayCurrentMarker);
    }
}

QString TPlayPane::pathOf(int file) const
{
    // Out-of-range file numbers, such as -1, give an empty path, which showSource ignores.
    return file >= 0 && file < m_questPaths.size() ? m_questPaths[file] : QString();
}

void TPlayPane::showSource(const TPlaySource& pos)
{
    const QString path = pathOf(pos.File);
    if (!path.isEmpty() && m_host.ShowSource)
        m_host.ShowSource(path, pos.Line, pos.Column);
}

bool TPlayPane::ShowSourceOfText(int position)
{
    if (!m_player)
        return false;
    QTextCursor cursor(m_text->document());
    // characterCount includes the final paragraph separator, so the last valid position is count -
    // 1.
    cursor.setPosition(std::clamp(position, 0, std::max(0, m_text->document()->characterCount() - 1)));
    // A cursor's charFormat is that of the character before it, so moving one character right
    // reads the character at position. At a block end there is nothing to move over.
    if (!cursor.atBlockEnd())
        cursor.movePosition(QTextCursor::NextCharacter);
    const QVariant piece = cursor.charFormat().property(kPieceProperty);
    if (!piece.isValid())
        return false;
    const auto& text = m_player->State().Text;
    const int k = piece.toInt();
    // The piece index is checked against the current state's text, which may have changed since
    // the document was built.
    if (k < 0 || k >= static_cast<int>(text.size()))
        return false;
    showSource(text[static_cast<size_t>(k)].Pos);
    return true;
}

bool TPlayPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only left clicks outside a link: a click on a link is handled by anchorClicked.
        if (mouse->button() == Qt::LeftButton && m_text->anchorAt(mouse->position().toPoint()).isEmpty()) {
            if (m_player && m_player->State().Stop == TPlayStop::Pause)
                onPauseEnded(); // a click ends the pause
            else
                ShowSourceOfText(m_text->cursorForPosition(mouse->position().toPoint()).position());
        }
    }
    // Return and Enter give 13. Other keys give the Unicode code of their first character,
    // upper-cased, so 'a' gives 65. Keys without text, such as arrows, give 0 and pass on
    // untouched.
    if ((watched == m_text || watched == m_anykey) && event->type() == QEvent::KeyPress && m_player
        && m_player->State().Stop == TPlayStop::Anykey) {
        auto* key = static_cast<QKeyEvent*>(event);
        int code = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            code = 13;
        else if (!key->text().isEmpty())
            code = key->text().toUpper().at(0).unicode();
        if (code > 0) {
            PressKey(code);
            // Returning true consumes the key, so the browser does not also handle it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Showing ----

QString TPlayPane::Status() const { return m_status->text(); }

QString TPlayPane::ShownText() const { return m_text->toPlainText(); }

QStringList TPlayPane::ButtonCaptions() const
{
    QStringList out;
    for (const QPushButton* b : m_buttons)
        out.append(b->text());
    return out;
}

void TPlayPane::refresh()
{
    const TPlayState* s = m_player ? &m_player->State() : nullptr;
    const bool stopped = s && s->Stop == TPlayStop::Break;
    // Back needs saved states and no load in progress.
    actBack->setEnabled(m_player && !m_before.empty() && !m_busy);
    actRestart->setEnabled(m_player != nullptr);
    // Stop is also enabled during a load, so a load can be abandoned.
    actStop->setEnabled(m_player != nullptr || m_busy);
    actStepOut->setEnabled(stopped);
    actSaveWalkthrough->setEnabled(m_player != nullptr);
    QString status;
    if (m_busy) {
        status = PlayText(2432, "Playing...");
    } else if (!s) {
        status = m_message.isEmpty() ? PlayText(2429, "Nothing to play: open a quest file") : m_message;
    } else {
        switch (s->Stop) {
        case TPlayStop::Break:
            status = fill(PlayText(2430, "Stopped before line %s of %s"),
                          {QString::number(s->StopPos.Line + 1), QFileInfo(pathOf(s->StopPos.File)).fileName()});
            break;
        case TPlayStop::Input: status = PlayText(2433, "Waiting for your answer"); break;
        case TPlayStop::Anykey: status = PlayText(2427, "Press a key"); break;
        case TPlayStop::Pause: status = PlayText(2434, "Pause"); break;
        case TPlayStop::Quit: status = PlayText(2435, "Game over"); break;
        case TPlayStop::Stall:
        case TPlayStop::Error: {
            const auto& w = m_player->Warnings();
            status = fill(PlayText(2436, "The play stopped: %s"), {w.empty() ? QString() : fromStd(w.back().Message)});
            break;
        }
        // Other stops show "The end" only when neither buttons nor link entries remain; otherwise
        // the status stays empty.
        default:
            if (s->Buttons.empty() && m_player->LinkEntries().empty())
                status = PlayText(2428, "The end");
            break;
        }
        // A message goes on its own line above the stop's status.
        if (!m_message.isEmpty())
            status = status.isEmpty() ? m_message : m_message + QLatin1Char('\n') + status;
    }
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    showText();
    showChoices();
    showVariables();
    showMarks();
    // At a breakpoint the host shows the statement the play stopped before.
    if (s && s->Stop == TPlayStop::Break)
        showSource(s->StopPos);
    if (m_host.MarkPlayedLocation) {
        QString location;
        if (s)
            if (const auto it = s->Vars.find("current_loc"); it != s->Vars.end())
                location = fromStd(it->second.ToText());
        m_host.MarkPlayedLocation(location);
    }
    if (s && s->Stop == TPlayStop::Pause && !m_busy)
        m_pauseTimer->start(static_cast<int>(std::min(s->PauseMs, 600000.0)));
    emit updated();
}

void TPlayPane::showText()
{
    // The whole document is rebuilt from the state on every refresh.
    m_text->clear();
    if (!m_player)
        return;
    const TPlayState& s = m_player->State();
    QTextCursor cursor(m_text->document());
    QTextCharFormat base;
    QColor background;
    if (const auto it = s.Vars.find("style_backcolor"); it != s.Vars.end() && it->second.IsText)
        background = QColor(fromStd(it->second.Text).trimmed());
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, background.isValid() ? background : QApplication::palette().color(QPalette::Base));
    m_text->setPalette(palette);
    for (size_t k = 0; k < s.Text.size(); ++k) {
        const TPlayPiece& p = s.Text[k];
        QTextCharFormat f = base;
        f.setProperty(kPieceProperty, static_cast<int>(k));
        if (p.Color >= 0)
            f.setForeground(QColor::fromRgb(static_cast<QRgb>(p.Color)));
        // A piece becomes a link only when its link index is valid and live and the game is not
        // over. Its href "link:N" is parsed back in anchorClicked.
        if (p.Link >= 0 && p.Link < static_cast<int>(s.Links.size()) && s.Links[static_cast<size_t>(p.Link)].Live
            && s.Stop != TPlayStop::Quit) {
            f.setAnchor(true);
            f.setAnchorHref(QStringLiteral("link:%1").arg(p.Link));
            f.setForeground(QApplication::palette().color(QPalette::Link));
            f.setFontUnderline(true);
        }
        // Images are shown as their name in brackets, in italics.
        if (!p.Image.empty()) {
            f.setFontItalic(true);
            cursor.insertText(QStringLiteral("[%1]").arg(fromStd(p.Image)), f);
        } else {
            cursor.insertText(fromStd(p.Text), f);
        }
        if (p.LineEnd)
            cursor.insertBlock();
    }
}

void TPlayPane::showChoices()
{
    // The buttons are recreated from the state each time, and the old ones are deleted.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_inventoryMenu->clear();
    const TPlayState* s = m_player && !m_busy ? &m_player->State() : nullptr;
    // At a breakpoint the buttons are shown but disabled, and during a load none are shown.
    const bool choosing = s && (s->Stop == TPlayStop::Choice || s->Stop == TPlayStop::Pause) && !s->GameOver;
    const bool stopped = s && s->Stop == TPlayStop::Break;
    if (s && (choosing || stopped)) {
        for (size_t k = 0; k < s->Buttons.size(); ++k) {
            const TPlayButton& b = s->Buttons[k];
            auto* button = new QPushButton(
                k < 9 ? QStringLiteral("%1. %2").arg(k + 1).arg(fromStd(b.Caption)) : fromStd(b.Caption), m_buttonsBox);
            button->setObjectName(QStringLiteral("PlayButton%1").arg(k + 1));
            button->setEnabled(choosing);
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            const TPlaySource pos = b.Pos;
            connect(button, &QPushButton::clicked, this, [this, k] {
                // Ctrl+click shows where the button was made instead.
                if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
                    // The position is looked up in the current state by index, and a button past
                    // the current count does nothing.
                    if (m_player && k < m_player->State().Buttons.size())
                        showSource(m_player->State().Buttons[k].Pos);
                    return;
                }
                ClickButton(static_cast<int>(k));
            });
            // The context menu uses the position captured when the button was made.
            connect(button, &QPushButton::customContextMenuRequested, this, [this, pos, button](const QPoint& at) {
                auto* menu = new QMenu(this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->addAction(PlayText(2447, "Show where it was made"), this, [this, pos] { showSource(pos); });
                menu->popup(button->mapToGlobal(at));
            });
            m_buttonsLayout->addWidget(button);
            m_buttons.append(button);
        }
    }
    // The inventory: each item with its actions as a menu.
    bool anyItem = false;
    if (s) {
        // Actions are offered only while choosing, so otherwise the items are listed with disabled
        // submenus.
        const auto actions = choosing ? m_player->Actions() : std::vector<TPlayAction>{};
        for (const TPlayItem& item : s->Items) {
            anyItem = true;
            QString shown = fromStd(item.Name).replace(QLatin1Char('_'), QLatin1Char(' '));
            if (item.Count > 1)
                shown += QStringLiteral(" (%1)").arg(item.Count);
            QMenu* sub = m_inventoryMenu->addMenu(shown);
            const QString prefix = fromStd(item.Name).replace(QLatin1Char('_'), QLatin1Char(' '));
            for (size_t k = 0; k < actions.size(); ++k) {
                const QString caption = fromStd(actions[k].Caption);
                // An action belongs to an item when its caption equals the item's name with
                // underscores shown as spaces, or starts with that name and " > ". For example,
                // item "old_key" takes "old key > use".
                if (caption == prefix || caption.startsWith(prefix + QStringLiteral(" > ")))
                    sub->addAction(caption, this, [this, k] { UseAction(static_cast<int>(k)); });
            }
            sub->setEnabled(!sub->isEmpty());
        }
        for (size_t k = 0; k < actions.size(); ++k) {
            // Actions whose location starts with use_inv_ go at the menu's top level, and they
            // show the inventory button even with no items.
            if (actions[k].Location.starts_with("use_inv_")) {
                anyItem = true;
                m_inventoryMenu->addAction(fromStd(actions[k].Caption), this, [this, k] { UseAction(static_cast<int>(k)); });
            }
        }
    }
    m_inventory->setVisible(anyItem);
    m_inputRow->setVisible(s && s->Stop == TPlayStop::Input);
    m_anykey->setVisible(s && s->Stop == TPlayStop::Anykey);
    // The answer field takes the focus only while the pane is visible.
    if (s && s->Stop == TPlayStop::Input && isVisible())
        m_input->setFocus();
    m_warnings->clear();
    if (m_player) {
        for (const TPlayWarning& w : m_player->Warnings()) {
            const QString path = pathOf(w.Pos.File);
            auto* item = new QListWidgetItem(
                QStringLiteral("%1:%2: %3").arg(QFileInfo(path).fileName()).arg(w.Pos.Line + 1).arg(fromStd(w.Message)),
                m_warnings);
            // Stored as text, [path, line, column], and read back by the warnings' click handler.
            item->setData(Qt::UserRole, QStringList{path, QString::number(w.Pos.Line), QString::number(w.Pos.Column)});
        }
    }
    m_warnings->setVisible(m_warnings->count() > 0);
}

void TPlayPane::showVariables()
{
    // Set while the table is filled, so itemChanged ignores these changes.
    m_filling = true;
    m_vars->setRowCount(0);
    if (m_player) {
        const bool stopped = m_player->State().Stop == TPlayStop::Break;
        // Rows come filtered by the filter text and compared with m_previous to tell which
        // variables changed.
        const auto rows = PlayVariableRows(m_player->State(), &m_previous, m_filter->text().toStdString());
        m_vars->setRowCount(static_cast<int>(rows.size()));
        const QString kinds[] = {PlayText(2421, "number"), PlayText(2422, "text"), PlayText(2423, "counter"),
                                 PlayText(2424, "item")};
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const TPlayVariableRow& row = rows[static_cast<size_t>(r)];
            auto* name = new QTableWidgetItem(fromStd(row.Name));
            name->setData(Qt::UserRole, fromStd(row.Name));
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            // Text values are shown in quotes to tell them apart from numbers.
            const QString value = row.Value.IsText ? QStringLiteral("\"%1\"").arg(fromStd(row.Value.Text))
                                                   : fromStd(row.Value.ToText());
            auto* valueItem = new QTableWidgetItem(value);
            // Values can be edited only at a breakpoint, matching EditVariable.
            if (!stopped)
                valueItem->setFlags(valueItem->flags() & ~Qt::ItemIsEditable);
            auto* kind = new QTableWidgetItem(kinds[row.Kind]);
            kind->setFlags(kind->flags() & ~Qt::ItemIsEditable);
            if (row.Changed) {
                QFont bold = name->font();
                bold.setBold(true);
                for (QTableWidgetItem* item : {name, valueItem, kind}) {
                    item->setFont(bold);
                    // UserRole + 1 flags a changed row apart from its bold font.
                    item->setData(Qt::UserRole + 1, true);
                }
            }
            m_vars->setItem(r, 0, name);
            m_vars->setItem(r, 1, valueItem);
            m_vars->setItem(r, 2, kind);
        }
    }
    m_filling = false;
}

// ---- Random test and walkthroughs ----

void TPlayPane::RandomTest(int runs, int steps, std::uint32_t seed)
{
    const std::vector<TPlayQuestText> texts = m_host.QuestTexts ? m_host.QuestTexts() : std::vector<TPlayQuestText>{};
    // A test already running holds m_progress, so a second one is not started.
    if (texts.empty() || m_progress)
        return;
    const TQuestSource source = questSource(texts, m_host.Editors ? m_host.Editors() : std::vector<TPlayEditor>{});
    // The flags are shared with the worker, so they outlive the pane if it goes first.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_done = std::make_shared<std::atomic<int>>(0);
    struct TResult {
        TRandomReport Report;
        QHash<QString, QList<int>> NeverRun;
        QStringList NeverReached;
        QStringList Paths;
    };
    auto job = [source, runs, steps, seed, cancel = m_cancel, done = m_done] {
        auto result = std::make_shared<TResult>();
        TPlayer player;
        TPlayOptions options;
        options.Seed = seed;
        loadSource(player, source, options);
        // The worker stores each finished walk count in done, and the progress poll reads it.
        result->Report = RandomWalks(player, runs, steps, seed, [done](int n) { done->store(n); }, cancel.get());
        result->Paths = absolutePaths(player);
        // Lines never run are grouped by absolute path, the form showMarks looks up.
        for (const TPlaySource& line : player.LinesNeverRun())
            result->NeverRun[result->Paths.value(line.File)].append(line.Line);
        for (const auto& l : player.Locations())
            if (!l.Reached)
                result->NeverReached.append(fromStd(l.Name));
        return result;
    };
    // Runs on the GUI thread when the walks end, including after a cancel, and closes the dialog.
    auto apply = [this](const std::shared_ptr<TResult>& result) {
        m_random = result->Report;
        m_neverRun = result->NeverRun;
        m_neverReached = result->NeverReached;
        if (m_progress) {
            m_progress->deleteLater();
            m_progress = nullptr;
        }
        std::vector<TPlayProblem> problems;
        for (const TPlayWarning& w : m_random.Warnings)
            problems.push_back({result->Paths.value(w.Pos.File), w.Pos.Line, w.Pos.Column, fromStd(w.Message), w.EndedPlay});
        if (m_host.ShowProblems)
            m_host.ShowProblems(problems);
        if (m_host.MarkNeverReached)
            m_host.MarkNeverReached(m_neverReached);
        int lines = 0;
        // Total lines never run across all files.
        for (const auto& l : m_neverRun)
            lines += static_cast<int>(l.size());
        // Each count in words with its plural form in the interface language.
        const auto count = [](int number, const char* english, long long n) {
            return QString::fromStdString(PluralTextOr(number, english, n));
        };
        m_message = fill(PlayText(2441, "Random play: %s, %s, %s, %s"),
                         {count(3206, "%s walk|%s walks", m_random.RunsDone),
                          count(3207, "%s warning|%s warnings", static_cast<long long>(m_random.Warnings.size())),
                          count(3208, "%s location never reached|%s locations never reached",
                                static_cast<long long>(m_neverReached.size())),
                          count(3209, "%s line never run|%s lines never run", lines)});
        refresh();
        emit randomTestFinished();
    };
    if (m_synchronous) {
        apply(job());
        return;
    }
    // Window-modal, so the main window is blocked while the dialog stays responsive. A minimum
    // duration of 0 shows it at once.
    m_progress = new QProgressDialog(this);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setRange(0, runs);
    m_progress->setLabelText(fill(PlayText(2440, "Walk %s of %s"), {QString::number(0), QString::number(runs)}));
    m_progress->setMinimumDuration(0);
    // Cancel only sets the flag. The worker stops at its next check, and apply still runs and
    // closes the dialog.
    connect(m_progress, &QProgressDialog::canceled, this, [cancel = m_cancel] { cancel->store(true); });
    // The poll is a child of the dialog and goes with it; it reads the shared counter every 100
    // ms.
    auto* poll = new QTimer(m_progress);
    connect(poll, &QTimer::timeout, m_progress, [this, runs, done = m_done] {
        if (!m_progress)
            return;
        m_progress->setValue(done->load());
        m_progress->setLabelText(fill(PlayText(2440, "Walk %s of %s"), {QString::number(done->load()), QString::number(runs)}));
    });
    poll->start(100);
    m_progress->show();
    QPointer<TPlayPane> self(this);
    // apply holds this, so the queued call runs only when the QPointer says the pane still exists.
    QThreadPool::globalInstance()->start([job, self, apply] {
        auto result = job();
        QMetaObject::invokeMethod(qApp, [self, result, apply] {
            if (self)
                apply(result);
        }, Qt::QueuedConnection);
    });
}

std::vector<TPlayChoice> TPlayPane::walkChoices() const
{
    // A walkthrough is played with pauses not stopping: going on after one is no choice there.
    std::vector<TPlayChoice> out;
    // Drops the "c" codes that end pauses, because a walkthrough plays pauses without stopping.
    for (const TPlayChoice& c : m_choices)
        if (c.Code != "c")
            out.push_back(c);
    return out;
}

bool TPlayPane::SaveWalkthrough(const QString& path)
{
    if (!m_player || m_questPaths.isEmpty())
        return false;
    const std::vector<TPlayQuestText> texts = m_host.QuestTexts ? m_host.QuestTexts() : std::vector<TPlayQuestText>{};
    TPlayer player;
    // A fresh player with default options, separate from the one shown, plays the choices to make
    // the transcript.
    loadSource(player, questSource(texts, m_host.Editors ? m_host.Editors() : std::vector<TPlayEditor>{}), TPlayOptions{});
    TPlayWalk walk;
    for (const TPlayChoice& c : walkChoices())
        walk.Choices.push_back(c.Code);
    const TPlayRun run = PlayTranscript(player, walk);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QByteArray::fromStdString(run.Transcript)) != static_cast<qint64>(run.Transcript.size())) {
        m_message = fill(PlayText(2444, "The file %s cannot be written"), {path});
        refresh();
        return false;
    }
    return true;
}

bool TPlayPane::ReplayWalkthrough(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_message = fill(PlayText(2445, "The file %s cannot be read"), {path});
        refresh();
        return false;
    }
    const std::string saved = file.readAll().toStdString();
    const std::vector<TPlayQuestText> texts = m_host.QuestTexts ? m_host.QuestTexts() : std::vector<TPlayQuestText>{};
    if (texts.empty())
        return false;
    TPlayer check;
    loadSource(check, questSource(texts, m_host.Editors ? m_host.Editors() : std::vector<TPlayEditor>{}), TPlayOptions{});
    std::string report;
    // Checks the saved transcript against the current quest text and, when they differ, fills in
    // the report.
    const bool same = CheckTranscript(check, saved, false, report);
    // The pane plays the choices up to the stop where the play differs.
    std::vector<std::string> codes = TranscriptChoices(saved);
    if (!same) {
        const size_t at = report.find("stop ");
        // The number after "stop " in the report is the first differing stop, and only the choices
        // before it are kept. For example, "stop 5" keeps four codes, and a report without "stop "
        // keeps none.
        const int stop = at == std::string::npos ? 1 : std::atoi(report.c_str() + at + 5);
        codes.resize(std::min(codes.size(), static_cast<size_t>(std::max(0, stop - 1))));
    }
    m_choices.clear();
    m_before.clear();
    for (const std::string& c : codes)
        m_choices.push_back({c, {}});
    m_lostMessage = false;
    m_message = same ? PlayText(2442, "The walkthrough agrees") : fromStd(report).trimmed();
    // The recorded choices are kept and pauses are played through, as when the transcript was
    // made.
    startPlay(QString(), true, true);
    // Returns whether the walkthrough agreed; the pane plays the kept choices either way.
    return same;
}

// ---- The dock ----

TPlayDock::TPlayDock(QMainWindow& window, TPlayHost host)
    : QObject(&window), m_dock(new QDockWidget(&window)), m_pane(new TPlayPane(std::move(host), m_dock))
{
    m_dock->setObjectName(QStringLiteral("PlayDock"));
    m_dock->setWidget(m_pane);
    m_dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    window.addDockWidget(Qt::RightDockWidgetArea, m_dock);
    m_dock->hide();
    // Added to the window, so the pane's shortcuts work while the dock is hidden.
    for (QAction* a : m_pane->Commands())
        window.addAction(a);
    QAction* toggle = m_dock->toggleViewAction();
    toggle->setObjectName(QStringLiteral("actViewPlay"));
    // Open or closed is remembered from one session to the next, however it
    // changed: the menu, the dock's close button, or a play that shows it. The
    // action follows explicit shows and hides; the ones a closing window
    // makes while it takes its docks down are not the author's choice.
    connect(toggle, &QAction::toggled, this, [&window](bool shown) {
        // While the window is hidden, as during closing, the change is not saved.
        if (!window.isVisible())
            return;
        TIniFile ini(SettingsFileName());
        (void)ini.WriteBool("Play", "Visible", shown);
    });
    const TIniFile ini(SettingsFileName());
    // Shown once the event loop runs, after the window has been set up and shown.
    if (ini.ReadBool("Play", "Visible", false))
        QTimer::singleShot(0, m_dock, [dock = m_dock] { dock->show(); });
    // Playing shows the pane.
    connect(m_pane->actPlay, &QAction::triggered, m_dock, [dock = m_dock] { dock->show(); });
    // Both play commands show the dock before the play starts.
    connect(m_pane->actPlayHere, &QAction::triggered, m_dock, [dock = m_dock] { dock->show(); });
    ApplyLanguage();
}

QAction* TPlayDock::ToggleAction() const { return m_dock->toggleViewAction(); }

void TPlayDock::ApplyLanguage()
{
    const QString caption = PlayText(2415, "Play");
    m_dock->setWindowTitle(caption);
    m_dock->toggleViewAction()->setText(PlayText(2448, "Play &pane"));
    m_pane->ApplyLanguage();
}
