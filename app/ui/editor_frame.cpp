/*
 * Runs the parts of a record editor that outlast a single call: deleting with a question before
 * and an undo after, and the first focus once the card is on screen. The delete path is a
 * coroutine that can resume after the card has closed or been destroyed, so it checks for that
 * after each wait. Failures travel as values from failureOf, which lets that check come before any
 * message.
 */
#include "editor_frame.h"

#include <app/ui/confirm_dialog.h>
#include <app/ui/emoji/emoji_name_row.h>
#include <app/ui/snackbar_helper.h>
#include <app/utils/errors.h>

#include <QLineEdit>
#include <QTimer>

EditorFrame::EditorFrame(QWidget* parent)
    : EditorCard(Style::width, Style::radius, parent) {}

QCoro::Task<> EditorFrame::confirmDelete(DeleteTexts texts,
                                         std::function<QCoro::Task<Undo>()> remove) {
    // Turns null if the card is destroyed during a wait; no member may be touched after one until
    // this is checked.
    QPointer self(this);
    auto ask = ConfirmDialog::ask(this, texts.title, texts.question, QStringLiteral("Cancel"),
                                  QStringLiteral("Delete"));
    const bool confirmed = co_await ask;
    if (!self || !confirmed)
        co_return;
    Undo undo;
    // The references stay valid because this coroutine's frame holds both variables and waits for
    // the task to end.
    auto run = failureOf([&remove, &undo]() -> QCoro::Task<> {
        auto removal = remove();
        undo = co_await removal;
    });
    const Failure failure = co_await run;
    // The removal has run by now; with the card gone, neither its failure nor the undo notice is
    // shown.
    if (!self || !isOpen())
        co_return;
    if (failure.error) {
        showFailure(texts.failure, failure);
        co_return;
    }
    showUndoSnackBar(this, texts.done, std::move(undo));
    closeDialog();
}

// The call to `work` is inside the try as well, so an exception thrown before it returns a task is
// also caught.
QCoro::Task<EditorFrame::Failure> EditorFrame::failureOf(std::function<QCoro::Task<>()> work) {
    try {
        auto running = work();
        co_await running;
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}

void EditorFrame::showFailure(const QString& prefix, const Failure& failure) {
    showErrorSnackBar(this, prefix + errorText(failure.error));
}

void EditorFrame::bindCloseAndDeleteKeys(std::function<void()> remove) {
    if (remove)
        for (QKeyCombination keys :
             {QKeyCombination(Qt::Key_Backspace), QKeyCombination(Qt::Key_Delete),
              Qt::CTRL | Qt::Key_Backspace, Qt::META | Qt::Key_Backspace})
            bindKey(keys, remove);
    bindKey(Qt::Key_Escape, [this] { closeDialog(); });
}

void EditorFrame::showStored(EmojiNameRow* row, const QString& stored, int maxLength) {
    // With maxLength 50 and a stored text of 60 the limit becomes 60, and it is raised before the
    // text goes in.
    row->limitLength(qMax(maxLength, int(stored.size())));
    row->field()->setText(stored);
}

void EditorFrame::focusAfterFirstFrame(QWidget* field) {
    m_firstField = field;
}

void EditorFrame::orderTabStops(std::initializer_list<QWidget*> stops) {
    QWidget* previous = nullptr;
    for (QWidget* stop : stops) {
        if (!stop)
            continue;
        // A missing stop does not break the chain: for A, nullptr, C the order is set from A to C.
        if (previous)
            setTabOrder(previous, stop);
        previous = stop;
    }
}

void EditorFrame::showEvent(QShowEvent* event) {
    EditorCard::showEvent(event);
    // Without a first field the flag stays unset, so a later show can still do this.
    if (m_firstFrameDone || !m_firstField)
        return;
    m_firstFrameDone = true;
    // After the first frame: the stores may have filled in by then.
    QTimer::singleShot(0, this, [this] {
        if (!isOpen())
            return;
        onFirstFrame();
        // Checked again because onFirstFrame may have closed the card or deleted the field.
        if (m_firstField && isOpen())
            m_firstField->setFocus(Qt::OtherFocusReason);
    });
}
