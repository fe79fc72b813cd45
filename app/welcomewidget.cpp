/*
 * Manages two welcomes around one tab widget. installAround() replaces the tabs by a stack holding
 * both the tabs and this widget, and setShown() picks which one is in front. The second welcome is
 * a child laid over the tabs themselves, and placeWikiWelcome() shows it while a wiki is open with
 * no page. That method runs again whenever the open state, the current tab or the size of the tabs
 * changes. Button clicks only leave as signals.
 */
#include "app/welcomewidget.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>

WelcomeWidget::WelcomeWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("welcome"));
    auto *title = new QLabel(QStringLiteral("Bienvenue dans Pluvo"), this);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    QFont big = title->font();
    // The title follows the size of the inherited font: 10 points become 16.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    auto *text = new QLabel(
        QStringLiteral("Un wiki est un simple dossier : chaque fichier qu'il contient est une "
                       "page, et le nom du fichier en est le titre.\nOuvrez un wiki existant, "
                       "créez-en un nouveau, ou découvrez l'exemple pour voir comment les pages "
                       "se lient entre elles."),
        this);
    text->setObjectName(QStringLiteral("welcomeText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);

    const auto button = [this](const QString &label, const char *name) {
        auto *b = new QPushButton(label, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(220);
        return b;
    };
    QPushButton *open = button(QStringLiteral("&Ouvrir un wiki…"), "welcomeOpen");
    QPushButton *create = button(QStringLiteral("&Créer un wiki…"), "welcomeCreate");
    QPushButton *example = button(QStringLiteral("&Découvrir l'exemple"), "welcomeExample");
    connect(open, &QPushButton::clicked, this, &WelcomeWidget::openRequested);
    connect(create, &QPushButton::clicked, this, &WelcomeWidget::createRequested);
    connect(example, &QPushButton::clicked, this, &WelcomeWidget::exampleRequested);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {open, create, example})
        buttons->addWidget(b, 0, Qt::AlignHCenter);

    auto *column = new QVBoxLayout;
    // The stretches of 1 above and 2 below share the spare height: of 300 spare pixels, 100 go
    // above the text and 200 below the buttons, so the block sits a little above the middle.
    column->addStretch(1);
    column->addWidget(title);
    column->addSpacing(12);
    column->addWidget(text);
    column->addSpacing(18);
    column->addLayout(buttons);
    column->addStretch(2);

    auto *row = new QHBoxLayout(this);
    row->addStretch(1);
    row->addLayout(column, 4);
    row->addStretch(1);
}

WelcomeWidget *WelcomeWidget::installAround(QTabWidget *tabs)
{
    // The parent must be read before the swap, because adding the tabs to the stack later gives
    // them another parent.
    QWidget *parent = tabs->parentWidget();
    auto *stack = new QStackedWidget; // placed, and so parented, below
    stack->setObjectName(QStringLiteral("tabArea"));
    stack->setSizePolicy(tabs->sizePolicy());
    if (auto *splitter = qobject_cast<QSplitter *>(parent)) {
        const int index = splitter->indexOf(tabs);
        // Read while the tabs still hold this index, then given to the stack that takes their
        // place, so that the splitter's handle behaves as before.
        const bool collapsible = splitter->isCollapsible(index);
        splitter->replaceWidget(index, stack);
        splitter->setCollapsible(index, collapsible);
    } else if (parent && parent->layout()) {
        // replaceWidget() hands back the layout item that held the tabs, and the caller owns it.
        // Deleting it frees the item, not the tab widget.
        delete parent->layout()->replaceWidget(tabs, stack);
    } else {
        stack->setParent(parent);
    }
    stack->show(); // a widget given a parent stays hidden until shown
    auto *welcome = new WelcomeWidget(stack);
    stack->addWidget(tabs);
    stack->addWidget(welcome);
    welcome->stack = stack;
    welcome->tabs = tabs;

    // The welcome of an open wiki lies over the empty tabs, so that the tabs stay what the tab
    // area shows.
    auto *inside = new QWidget(tabs);
    inside->setObjectName(QStringLiteral("wikiWelcome"));
    auto *hint = new QLabel(QStringLiteral("Aucune page n'est ouverte : choisissez-en une dans la "
                                           "liste des pages, ou commencez celle du jour."),
                            inside);
    hint->setObjectName(QStringLiteral("wikiWelcomeText"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    auto *journal = new QPushButton(QStringLiteral("&Journal du jour"), inside);
    journal->setObjectName(QStringLiteral("welcomeJournal"));
    journal->setMinimumWidth(220);
    connect(journal, &QPushButton::clicked, welcome, &WelcomeWidget::journalRequested);
    auto *column = new QVBoxLayout(inside);
    column->addStretch(1);
    column->addWidget(hint);
    column->addSpacing(12);
    column->addWidget(journal, 0, Qt::AlignHCenter);
    column->addStretch(2);
    welcome->wikiWelcome = inside;
    tabs->installEventFilter(welcome);
    // This signal also comes when the first tab is added and when the last one goes (index -1),
    // the two moments at which this welcome must hide or appear.
    connect(tabs, &QTabWidget::currentChanged, welcome, &WelcomeWidget::placeWikiWelcome);
    welcome->placeWikiWelcome();

    welcome->setShown(true);
    return welcome;
}

void WelcomeWidget::setWikiOpen(bool open)
{
    wikiOpen = open;
    placeWikiWelcome();
}

bool WelcomeWidget::eventFilter(QObject *watched, QEvent *event)
{
    // No layout manages the overlay, so it has to be fitted again each time the tabs are resized
    // or shown. The event itself still goes on to the tabs.
    if (watched == tabs && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeWikiWelcome();
    return QWidget::eventFilter(watched, event);
}

// Shown over the whole tab widget while a wiki is open without a page.
void WelcomeWidget::placeWikiWelcome()
{
    // Both pointers are null until installAround() sets them; before that, setWikiOpen() only
    // records its flag.
    if (!wikiWelcome || !tabs)
        return;
    const bool shown = wikiOpen && tabs->count() == 0;
    if (shown) {
        wikiWelcome->setGeometry(tabs->rect());
        // Raised above the tab widget's own children, which could otherwise cover it.
        wikiWelcome->raise();
    }
    wikiWelcome->setVisible(shown);
}

void WelcomeWidget::setShown(bool shown)
{
    // The cast gives both branches one type, as the two widget classes do not convert to each
    // other. Without a stack there is nothing to switch.
    if (stack)
        stack->setCurrentWidget(shown ? static_cast<QWidget *>(this) : tabs);
}
