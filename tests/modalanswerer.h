#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the modal boxes and dialogs that the code under test opens, in order, and records
// what each one said. Every answer is a function that receives the modal widget.
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QWidget *)>;

    explicit ModalAnswerer(QObject *parent = nullptr) : QObject(parent)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start();
    }

    void expect(const Answer &answer) { answers.append(answer); }

    // Clicks the standard button of the next message box.
    void expectButton(QMessageBox::StandardButton button)
    {
        expect([button](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->button(button))
                box->button(button)->click();
            else if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
        });
    }

    // The answer given once the expected ones are used up (otherwise such boxes are rejected
    // and counted as unexpected).
    void setFallback(const Answer &answer) { fallback = answer; }

    int pending() const { return answers.size(); }

    // Title and text of every message box seen, as "title|text".
    QStringList seen;
    // Modal widgets seen when no answer was left (they are rejected).
    int unexpected = 0;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == last)
            return;
        last = modal;
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            seen << box->windowTitle() + QLatin1Char('|') + box->text();
        else
            seen << modal->windowTitle();
        if (answers.isEmpty() && fallback) {
            fallback(modal);
            return;
        }
        if (answers.isEmpty()) {
            ++unexpected;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            return;
        }
        const Answer answer = answers.takeFirst();
        answer(modal);
    }

    QTimer timer;
    QList<Answer> answers;
    Answer fallback;
    QPointer<QWidget> last;
};

// The answer, after which a modal window that is still open is closed: an answer that found
// another window than it expected ends the test with a failed check instead of leaving it
// waiting on that window.
inline ModalAnswerer::Answer closing(const ModalAnswerer::Answer &answer)
{
    return [answer](QWidget *w) {
        QPointer<QWidget> modal(w);
        answer(w);
        if (modal && modal->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal.data()))
                dialog->reject();
        }
    };
}
