/*
 * Lets the user pick a page title by typing part of it. Each change of the text rebuilds the list
 * in search(), while eventFilter() passes the movement keys from the text field to the list, so
 * the focus can stay in the field. Accepting the dialog leaves the current row as the answer,
 * which chosenTitle() turns back into a title.
 */
#include "app/gotopagedialog.h"

#include "core/titles.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

GoToPageDialog::GoToPageDialog(const QStringList &titles, QWidget *parent)
    : QDialog(parent), finder(titles), existing(titles.begin(), titles.end()),
      edit(new QLineEdit(this)), list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Aller à la page"));
    edit->setObjectName(QStringLiteral("titleEdit"));
    list->setObjectName(QStringLiteral("titleList"));
    auto *label = new QLabel(QStringLiteral("Partie du &titre :"), this);
    label->setBuddy(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Open)->setText(QStringLiteral("Ouvrir"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(list);
    layout->addWidget(buttons);
    resize(420, 360);

    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, &GoToPageDialog::search);
    connect(edit, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString GoToPageDialog::createText(const QString &title)
{
    return QStringLiteral("Créer la page « ") + title + QStringLiteral(" »");
}

void GoToPageDialog::search(const QString &typed)
{
    list->clear();
    list->addItems(finder.find(typed, shownTitles));
    const QString title = typed.trimmed();
    // The comparison is exact, so a title that differs from an existing one by case alone counts
    // as new here.
    if (!title.isEmpty() && !existing.contains(title) && newPageTitleRefusal(title).isEmpty()) {
        // Built with the list as parent, the entry is appended after the matches. Its text is a
        // sentence, so the bare title travels in UserRole for chosenTitle().
        auto *create = new QListWidgetItem(createText(title), list);
        create->setData(Qt::UserRole, title);
    }
    // Enter acts on the current row: the best match, or the creation entry when nothing matched.
    if (list->count() > 0)
        list->setCurrentRow(0);
}

QString GoToPageDialog::chosenTitle() const
{
    const QListWidgetItem *item = list->currentItem();
    if (!item)
        return QString();
    // Rows added from the finder have no UserRole data and read as empty here, so their text is
    // the title. The row « Créer la page « Recettes » » gives "Recettes".
    const QString created = item->data(Qt::UserRole).toString();
    return created.isEmpty() ? item->text() : created;
}

// Up, Down, Page Up and Page Down in the typed text move in the list.
bool GoToPageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown) {
            // A fresh event without modifiers, so Shift+Down moves the selection just as Down
            // does. Returning true keeps the key from the text field.
            QKeyEvent copy(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &copy);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString GoToPageDialog::choose(QWidget *parent, const QStringList &titles)
{
    GoToPageDialog dialog(titles, parent);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.chosenTitle();
}
